/*
 * Draws falling paper strips whose whole motion is fixed at the start: onEnable rolls each strip's
 * delay, speed, sway and spin, update only advances the clock, and draw works out positions from
 * that clock. Nothing is integrated from frame to frame, so a skipped draw loses no motion. draw
 * also records the rectangle's height, which piecesLeft needs to tell when a strip is out.
 */
#include "engine/ui/Confetti.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/render/DrawList2D.h"

namespace engine::ui {

TUMBRELIX_DESCRIBE(Confetti) {
    t.base(Graphic::staticType());
    t.field("count", &Confetti::count);
    t.field("duration", &Confetti::duration);
    t.field("fallSpeed", &Confetti::fallSpeed);
    t.field("pieceSize", &Confetti::pieceSize);
    t.field("colours", &Confetti::colours);
}

void Confetti::onEnable() {
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    // A negative count gives an empty shower; cast to size_t unclamped, it would ask for a huge
    // array.
    pieces_.assign(size_t(std::max(count, 0)), {});
    for (size_t i = 0; i < pieces_.size(); ++i) {
        Piece& p = pieces_[i];
        p.at = {unit(random_), -unit(random_) * 200.f};
        // A first burst, then a steady trickle over the rest of the duration.
        p.delay = i < pieces_.size() / 3 ? unit(random_) * 0.2f : unit(random_) * duration;
        // Speeds run from 0.7 to 1.3 times fallSpeed: 294 to 546 units a second at the default
        // 420.
        p.speed = fallSpeed * (0.7f + 0.6f * unit(random_));
        p.sway = 0.02f + 0.04f * unit(random_);
        p.phase = unit(random_) * 6.2832f;
        p.spin = (unit(random_) - 0.5f) * 12.f;
        p.colour = colours.empty() ? Vec4(1.f) : colours[i % colours.size()];
    }
    clock_ = 0.f;
}

void Confetti::update() {
    clock_ += world().time().unscaledDeltaTime;
}

int Confetti::piecesLeft() const {
    return int(std::count_if(pieces_.begin(), pieces_.end(), [this](const Piece& p) {
        // Clamping the elapsed time holds a strip still waiting at its start height, so it counts
        // as left.
        return p.at.y + std::max(clock_ - p.delay, 0.f) * p.speed < height_ + 200.f;
    }));
}

void Confetti::draw(DrawContext& ctx, const UiNode& node) {
    Vec2 size = node.size();
    height_ = size.y;
    for (const Piece& p : pieces_) {
        float t = clock_ - p.delay;
        if (t <= 0.f) continue;
        float fallen = p.at.y + t * p.speed;  // below the top edge
        if (fallen > size.y + 200.f) continue;
        Vec2 centre{node.rectMin.x + size.x * (p.at.x + p.sway * std::sin(p.phase + 3.f * t)),
                    node.rectMax.y - fallen};
        // A strip turning about its long axis as it tumbles: its width swells and shrinks.
        float angle = p.phase + p.spin * t;
        float flip = std::abs(std::cos(p.phase * 2.f + 5.f * t));
        Vec2 ax{std::cos(angle), std::sin(angle)}, ay{-ax.y, ax.x};
        // The floor of 0.15 keeps an edge-on strip visible: 22 units of width shrink to 3.3, not
        // to nothing.
        Vec2 hx = ax * (0.5f * pieceSize.x * std::max(flip, 0.15f)), hy = ay * (0.5f * pieceSize.y);
        const Vec2 local[4] = {centre - hx - hy, centre + hx - hy, centre + hx + hy, centre - hx + hy};
        Vec2 corners[4];
        for (int k = 0; k < 4; ++k) corners[k] = node.toScreen.apply(local[k]);
        Vec4 c = p.colour * colour * tint;
        c.w *= ctx.alpha;
        // The face turned away is a shade darker.
        float shade = 0.75f + 0.25f * flip;
        ctx.list.quad(corners, {c.x * shade, c.y * shade, c.z * shade, c.w});
    }
}

}  // namespace engine::ui
