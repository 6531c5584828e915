#include "game/stage/RisingLabel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace game {

TUMBRELIX_DESCRIBE(RisingLabel) {
    t.field("rise", &RisingLabel::rise);
    t.field("life", &RisingLabel::life);
    t.field("popDuration", &RisingLabel::popDuration);
}

void RisingLabel::update() {
    const float dt = world().time().deltaTime;
    age_ += dt;
    if (age_ >= life) {
        world().destroy(gameObject());
        return;
    }
    if (auto* rt = gameObject().getComponent<engine::ui::RectTransform>())
        rt->anchoredPosition.y += rise * dt;
    // Overshoots a little as it pops in, then settles at its size.
    const float p = popDuration > 0.f ? std::clamp(age_ / popDuration, 0.f, 1.f) : 1.f;
    const float k =
        p < 1.f ? 0.5f + 0.8f * p : 1.3f - 0.3f * std::clamp((age_ - popDuration) / 0.1f, 0.f, 1.f);
    transform().setLocalScale({k, k, 1.f});
    // Fades over the last half of its life, its shadow with it.
    const float fade = std::clamp(2.f * (life - age_) / life, 0.f, 1.f);
    for (auto* text : gameObject().getComponentsInChildren<engine::ui::Text>()) text->colour.w = fade;
}

}  // namespace game
