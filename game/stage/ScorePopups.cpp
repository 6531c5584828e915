/*
 * Shows a scored point in two separate ways. A caller reports the block's world position to
 * blockScored, which projects it to the screen and has popAt build a label that RisingLabel then
 * moves, fades and removes. The counter's swelling does not depend on that call: update compares
 * StageState::score with the value of the frame before and scales the counter when it has grown.
 */
#include "game/stage/ScorePopups.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "game/shared/StageState.h"
#include "game/stage/RisingLabel.h"

namespace game {

TUMBRELIX_DESCRIBE(ScorePopups) {
    t.field("scoreLabel", &ScorePopups::scoreLabel);
    t.field("layer", &ScorePopups::layer);
    t.field("text", &ScorePopups::text);
    t.field("fontSize", &ScorePopups::fontSize);
    t.field("colour", &ScorePopups::colour);
    t.field("shadowColour", &ScorePopups::shadowColour);
    t.field("bumpScale", &ScorePopups::bumpScale);
    t.field("bumpDuration", &ScorePopups::bumpDuration);
    t.field("margin", &ScorePopups::margin);
    t.field("topMargin", &ScorePopups::topMargin);
}

// Without a display, an enabled component or a main camera, the point simply gets no label.
void ScorePopups::blockScored(engine::World& world, const engine::Vec3& at) {
    auto* popups = world.findObjectOfType<ScorePopups>();
    auto* camera = engine::render::Camera::main(world);
    if (!popups || !popups->isActiveAndEnabled() || !camera) return;
    const engine::Vec3 screen = camera->worldToScreenPoint(at);
    if (screen.z <= 0.f) return;  // behind the camera: nowhere to show it
    popups->popAt({screen.x, screen.y});
}

namespace {

// The box follows the font size: 110 units give one 330 wide and 154 high.
engine::ui::Text& addLabel(engine::GameObject& o, const ScorePopups& p, engine::Vec4 colour) {
    auto& rt = o.addComponent<engine::ui::RectTransform>();
    rt.sizeDelta = {p.fontSize * 3.f, p.fontSize * 1.4f};
    auto& label = o.addComponent<engine::ui::Text>();
    label.text = p.text;
    label.fontSize = p.fontSize;
    label.bold = true;
    label.wrapping = false;
    label.richText = false;
    label.alignment = engine::ui::TextAnchor::MiddleCenter;
    label.colour = colour;
    return label;
}

}  // namespace

engine::GameObject* ScorePopups::popAt(engine::Vec2 screenPoint) {
    engine::GameObject& under = layer ? *layer : gameObject();
    auto* rt = under.getComponent<engine::ui::RectTransform>();
    if (!rt) return nullptr;
    const engine::ui::UiNode node = rt->node();
    engine::Vec2 local;
    // The point goes from pixels into the layer's own units, in which the margins are given. A
    // transform that cannot be inverted yields no label.
    if (!node.toScreen.invert(screenPoint, local)) return nullptr;
    // A block that falls out of sight still shows its point, at the nearest edge.
    // One thrown up high shows it below the bar at the top.
    const engine::Vec2 lo = node.rectMin + engine::Vec2(margin),
                       hi = node.rectMax - engine::Vec2(margin, std::max(margin, topMargin));
    // With the default margins, a layer spanning (0, 0) to (1080, 1920) keeps x within 60 to 1020
    // and y within 60 to 1500. A layer smaller than its margins skips the clamp, whose bounds
    // would be crossed.
    if (lo.x < hi.x && lo.y < hi.y) local = glm::clamp(local, lo, hi);

    // The shadow is the object itself; the bright label sits just above and to the left of it.
    auto& shadow = world().createObject(kPopupName, &under);
    addLabel(shadow, *this, shadowColour);
    auto* place = shadow.getComponent<engine::ui::RectTransform>();
    // Anchored to the layer's lower left corner, so the position is counted from rectMin, which is
    // why that is subtracted.
    place->anchorMin = place->anchorMax = {0.f, 0.f};
    place->anchoredPosition = local - node.rectMin + engine::Vec2(4.f, -5.f);
    auto& front = world().createObject("Label", &shadow);
    addLabel(front, *this, colour);
    front.getComponent<engine::ui::RectTransform>()->anchoredPosition = {-4.f, 5.f};
    // Sits on the parent, so the one component moves, scales and fades both texts.
    shadow.addComponent<RisingLabel>();
    return &shadow;
}

// Starts from the score as it stands, so points made while this was disabled cause no bump.
void ScorePopups::onEnable() {
    lastScore_ = StageState::score;
    bumpAge_ = -1.f;
}

void ScorePopups::update() {
    const int now = StageState::score;
    // A falling score, such as a reset to 0, is taken over without a bump. A point during a bump
    // starts it again.
    if (now > lastScore_) bumpAge_ = 0.f;
    lastScore_ = now;
    if (bumpAge_ < 0.f || !scoreLabel) return;
    bumpAge_ += world().time().deltaTime;
    const float p = bumpDuration > 0.f ? std::clamp(bumpAge_ / bumpDuration, 0.f, 1.f) : 1.f;
    // Eases out: with a bumpScale of 1.4 the counter is at 1.1 halfway through. At p = 1 it is
    // exactly 1, and that is written before the bump ends, so the counter is left at its own size.
    const float k = 1.f + (bumpScale - 1.f) * (1.f - p) * (1.f - p);
    scoreLabel->transform().setLocalScale({k, k, 1.f});
    if (p >= 1.f) bumpAge_ = -1.f;
}

}  // namespace game
