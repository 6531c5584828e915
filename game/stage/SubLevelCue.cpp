#include "game/stage/SubLevelCue.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/shared/StageControls.h"

namespace game {

TUMBRELIX_DESCRIBE(SubLevelCue) {
    t.field("banner", &SubLevelCue::banner);
    t.field("showFor", &SubLevelCue::showFor);
    t.field("popDuration", &SubLevelCue::popDuration);
    t.method("Show", &SubLevelCue::Show);
}

StageControls* SubLevelCue::stage() const {
    return stageControlsIn(world());
}

void SubLevelCue::onEnable() {
    if (auto* s = stage()) lastSubLevel_ = s->subLevelInPlay();
}

void SubLevelCue::Show() {
    if (!banner) return;
    banner->setActive(false);  // a banner still up starts again, sound and all
    banner->setActive(true);
    shownFor_ = 0.f;
}

void SubLevelCue::update() {
    if (auto* s = stage()) {
        const int now = s->subLevelInPlay();
        // One step up to sub-levels 2 to 5 is a sub-level cleared; past 5 the level is won, and
        // going back to 1 is a new level or a new attempt.
        if (now == lastSubLevel_ + 1 && now >= 2 && now <= 5) Show();
        lastSubLevel_ = now;
    }
    if (shownFor_ < 0.f || !banner) return;
    shownFor_ += world().time().deltaTime;
    const float p = popDuration > 0.f ? std::clamp(shownFor_ / popDuration, 0.f, 1.f) : 1.f;
    const float k = 0.4f + 0.75f * p - 0.15f * std::clamp((shownFor_ - popDuration) / 0.12f, 0.f, 1.f);
    banner->transform().setLocalScale({k, k, 1.f});
    if (shownFor_ >= showFor) {
        banner->setActive(false);
        shownFor_ = -1.f;
    }
}

}  // namespace game
