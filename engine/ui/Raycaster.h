// Finding what is under the pointer. Each canvas that takes touches carries a GraphicRaycaster;
// it lists the raycast-target graphics under a screen point, topmost first. The raycasters also
// drive button presses once per frame (see Button).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

class Button;

class GraphicRaycaster : public Component {
    TUMBRELIX_COMPONENT(GraphicRaycaster)
  public:
    // Raycast-target graphics of active, visible objects under the point (pixels from the bottom
    // left), the one drawn last first. Objects under a CanvasGroup with alpha 0 or blocksRaycasts
    // off are left out.
    std::vector<Graphic*> raycast(Vec2 screenPoint) const;

    // The topmost graphic under the point over every root canvas with a raycaster (higher
    // sortOrder first), or null.
    static Graphic* topmostAt(Vec2 screenPoint);
    // Whether the point, or the primary pointer, is over any interface graphic.
    static bool isPointerOverUI(Vec2 screenPoint);
    static bool isPointerOverUI();

    void update() override;
};

}  // namespace engine::ui
