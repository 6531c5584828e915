// Registering the ui module's component types, in one call.
#include "engine/ui/Module.h"

#include "engine/ui/AnimatedView.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Confetti.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace engine::ui {

void registerModule() {
    // A type enters the registry on the first call of staticType(); later calls return it.
    RectTransform::staticType();
    CanvasScaler::staticType();
    Canvas::staticType();
    CanvasGroup::staticType();
    Graphic::staticType();
    Image::staticType();
    Text::staticType();
    Confetti::staticType();
    Button::staticType();
    AnimatedView::staticType();
    GraphicRaycaster::staticType();
    TextField::staticType();
}

}  // namespace engine::ui
