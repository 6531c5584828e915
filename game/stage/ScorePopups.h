// Answers every point scored where the player sees it: a "+1" rises from the place on the screen
// where the block reached a removal zone, and the score counter swells for a moment. Sits on the
// heads-up display; the "+1" labels are made under `layer` (a full-screen object placed among the
// display's children so that the pause panel still covers them), else under the display itself.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"

namespace engine {
class World;
}

namespace game {

class ScorePopups : public engine::Component {
    TUMBRELIX_COMPONENT(ScorePopups)
  public:
    static constexpr const char* kPopupName = "PlusOne";

    engine::Ref<engine::ui::Text> scoreLabel;  // the counter that swells
    engine::ObjectRef layer;
    std::string text = "+1";
    float fontSize = 110.f;  // canvas units
    engine::Vec4 colour{1.f, 0.82f, 0.2f, 1.f};
    engine::Vec4 shadowColour{0.04f, 0.08f, 0.19f, 1.f};
    float bumpScale = 1.4f;      // the counter's size at the start of a bump
    float bumpDuration = 0.25f;  // seconds back to its own size
    float margin = 60.f;         // canvas units kept clear of the screen's edges
    float topMargin = 420.f;     // and of its top, where the score, the balls and the level bar are

    // A block scored at this world point: shows a "+1" there on the world's display, if it has one.
    static void blockScored(engine::World& world, const engine::Vec3& at);
    // Makes the "+1" over this point of the screen (pixels, origin bottom left).
    engine::GameObject* popAt(engine::Vec2 screenPoint);

    void onEnable() override;
    void update() override;

  private:
    int lastScore_ = 0;
    float bumpAge_ = -1.f;  // seconds since the last point; negative when no bump runs
};

}  // namespace game
