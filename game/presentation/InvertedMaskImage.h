// An interface image the scene places where a mask is cut out of a picture; it is made and drawn
// exactly as a plain image.
#pragma once

#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"

namespace game {

class InvertedMaskImage : public engine::ui::Image {
    TUMBRELIX_COMPONENT(InvertedMaskImage)
};

}  // namespace game
