/*
 * Describes the image type with the plain image as its base.
 */
#include "game/presentation/InvertedMaskImage.h"

namespace game {

TUMBRELIX_DESCRIBE(InvertedMaskImage) {
    t.base(engine::ui::Image::staticType());
}

}  // namespace game
