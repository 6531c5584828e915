// Shares a screenshot of the game with a line naming the player. One per scene: each scene load
// brings a fresh one, which takes over once the old one is gone.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/TextField.h"

namespace game {

class SocialManager : public engine::Component {
    TUMBRELIX_COMPONENT(SocialManager)
  public:
    static engine::Ref<SocialManager> _instance;
    static void resetStatics() { _instance = {}; }

    // Follows the player's name in the message, then the best score. A text that names a term is
    // translated, with the best score at its "{[score]}" mark.
    std::string SharingText = " got a new Highscore of ";
    std::string SHaringSubject;
    // Declared for the scene, read by nothing.
    engine::ObjectRef _SharingPanel;
    engine::Ref<engine::ui::TextField> _inputField;

    void Share();
    // The player's name, SharingText and the best score: "Ana got a new Highscore of 42".
    std::string sharingMessage() const;
    // "Tumbrelix " and the local date and time, without ".png".
    static std::string shareFileName();

    void awake() override;
};

}  // namespace game
