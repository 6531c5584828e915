// The desktop's share sheet: a panel in the game with the picture, the message, and the two
// actions (copy the message, open the picture's folder). It sits on an object that stays active;
// `view` is the animated panel it opens.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace platform {

class SharePanel : public engine::Component {
    TUMBRELIX_COMPONENT(SharePanel)
  public:
    engine::Ref<engine::ui::AnimatedView> view;
    engine::Ref<engine::ui::Image> picture;
    engine::Ref<engine::ui::Text> messageText;
    engine::ObjectRef copiedNote, noPictureNote;
    // Hidden where the device has no folders to open (a browser).
    engine::ObjectRef folderButton;

    void CopyMessage();
    void OpenFolder();
    void Close();

    void onEnable() override;
    void onDisable() override;

  private:
    int listener_ = 0;
    std::string message_;
};

}  // namespace platform
