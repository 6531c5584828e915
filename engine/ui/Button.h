// A pressable button. A press that starts and ends on the button (it is the topmost thing under
// the pointer both times) fires onClick; its target graphic is tinted for the normal, pressed and
// disabled looks. "Click" by name presses it from code or a script. Every press also sends the
// message kPressedMessage up from the button's object, so one component on a canvas can answer
// for all the buttons below it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

class Button : public Component {
    TUMBRELIX_COMPONENT(Button)
  public:
    static constexpr const char* kPressedMessage = "OnButtonPressed";

    bool interactable = true;
    Ref<Graphic> targetGraphic;  // unset: the Image (or else any graphic) on this object
    Vec4 normalColour{1.f};
    Vec4 pressedColour{0.78f, 0.78f, 0.78f, 1.f};
    Vec4 disabledColour{0.78f, 0.78f, 0.78f, 0.5f};
    Event onClick;

    // Fires onClick when the button can be pressed; returns false (and logs why) when not.
    bool press();
    void click() { press(); }
    // Interactable, active and enabled, and no CanvasGroup above says otherwise.
    bool isInteractable() const;
    // Held down by the pointer right now.
    bool isPressed() const { return pressedLook_; }

    Graphic* graphic() const;
    void lateUpdate() override;
    void onDisable() override;

  private:
    friend struct PointerDispatch;
    bool pressedLook_ = false;
};

// The button (if any) that would take a press at the point: found from the topmost graphic up.
Button* buttonAt(Vec2 screenPoint);

}  // namespace engine::ui
