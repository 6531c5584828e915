#include "game/presentation/ScaleCanvas.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace game {

TUMBRELIX_DESCRIBE(ScaleCanvas) {}

float ScaleCanvas::matchFor(engine::Vec2 screen) {
    const int width = int(screen.x), height = int(screen.y);
    if (width <= 0) return 1.f;
    // Whole-number division: 1080 x 2160 counts as twice as tall, 1080 x 2150 does not.
    return height / width >= 2 ? 0.f : 1.f;
}

void ScaleCanvas::awake() {
    if (auto* scaler = gameObject().getComponent<engine::ui::CanvasScaler>())
        scaler->matchWidthOrHeight = matchFor(engine::ui::Canvas::screenSize());
}

}  // namespace game
