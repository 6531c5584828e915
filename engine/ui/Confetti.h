// A shower of paper confetti over an interface rectangle: small coloured strips that drop from
// above its top edge, tumble, sway and fall out at the bottom. Each time the object becomes active
// a new shower starts; it runs on real time and draws nothing once the last strip has fallen.
// Its own random source keeps the game's seeded one untouched.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine::ui {

class Confetti : public Graphic {
    TUMBRELIX_COMPONENT(Confetti)
  public:
    Confetti() { raycastTarget = false; }

    int count = 90;
    float duration = 3.f;     // seconds over which the strips are let go
    float fallSpeed = 420.f;  // canvas units a second, on average
    Vec2 pieceSize{22.f, 38.f};
    std::vector<Vec4> colours{{1.f, 0.79f, 0.21f, 1.f},
                              {1.f, 0.38f, 0.34f, 1.f},
                              {0.31f, 0.7f, 1.f, 1.f},
                              {0.44f, 0.83f, 0.32f, 1.f},
                              {0.69f, 0.52f, 1.f, 1.f}};

    void onEnable() override;
    void update() override;
    void draw(DrawContext& ctx, const UiNode& node) override;

    // Strips still to fall or falling (0 once the shower is over).
    int piecesLeft() const;

  private:
    struct Piece {
        Vec2 at{0.f};  // 0..1 across, canvas units above the top edge (negative) or below it
        float delay = 0.f, speed = 0.f, sway = 0.f, phase = 0.f, spin = 0.f;
        Vec4 colour{1.f};
    };
    std::vector<Piece> pieces_;
    float clock_ = 0.f;
    float height_ = 1920.f;  // the rectangle's height at the last draw
    std::minstd_rand random_{20261226u};
};

}  // namespace engine::ui
