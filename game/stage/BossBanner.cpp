#include "game/stage/BossBanner.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace game {

TUMBRELIX_DESCRIBE(BossBanner) {
    t.field("popDuration", &BossBanner::popDuration);
    t.field("holdDuration", &BossBanner::holdDuration);
    t.field("settleDuration", &BossBanner::settleDuration);
    t.field("entranceAnchor", &BossBanner::entranceAnchor);
    t.field("entrancePosition", &BossBanner::entrancePosition);
    t.field("entranceSize", &BossBanner::entranceSize);
    t.field("entranceFontSize", &BossBanner::entranceFontSize);
    t.field("badgeAnchor", &BossBanner::badgeAnchor);
    t.field("badgePosition", &BossBanner::badgePosition);
    t.field("badgeSize", &BossBanner::badgeSize);
    t.field("badgeFontSize", &BossBanner::badgeFontSize);
}

namespace {

float smooth(float p) {
    p = std::clamp(p, 0.f, 1.f);
    return p * p * (3.f - 2.f * p);
}

float progress(float t, float duration) {
    return duration > 0.f ? t / duration : 1.f;
}

}  // namespace

void BossBanner::onEnable() {
    elapsed_ = 0.f;
    if (auto* text = gameObject().getComponent<engine::ui::Text>(); text && !havePadding_) {
        entrancePadding_ = text->padding;
        havePadding_ = true;
    }
    place();
}

void BossBanner::update() {
    // Game time: a paused game holds the banner where it is.
    elapsed_ += world().time().deltaTime;
    place();
}

void BossBanner::place() {
    auto* rt = gameObject().getComponent<engine::ui::RectTransform>();
    if (!rt) return;
    const float pop = smooth(progress(elapsed_, popDuration));
    const float move = smooth(progress(elapsed_ - popDuration - holdDuration, settleDuration));
    auto mix = [move](auto a, auto b) { return a + (b - a) * move; };

    const engine::Vec2 anchor = mix(entranceAnchor, badgeAnchor);
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = mix(entrancePosition, badgePosition);
    rt->sizeDelta = mix(entranceSize, badgeSize);
    // The entrance grows out of its middle; the size it settles at is laid out, not scaled, so
    // the badge's text is drawn sharp at its own size.
    const float k = 0.6f + 0.4f * pop;
    transform().setLocalScale({k, k, 1.f});
    if (auto* text = gameObject().getComponent<engine::ui::Text>()) {
        text->fontSize = mix(entranceFontSize, badgeFontSize);
        // The ribbon's ends shrink with it, and so does the room they take from the text.
        const engine::Vec2 size = rt->sizeDelta;
        if (entranceSize.x > 0.f && entranceSize.y > 0.f)
            text->padding = entrancePadding_ * size / entranceSize;
    }
}

}  // namespace game
