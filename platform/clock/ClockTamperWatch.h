// Runs the device's clock-tamper check each time the application regains focus: the moment a
// player comes back from the settings where he changed the clock. The platform puts one on an
// object of its own that survives scene loads; scenes need not carry it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace platform {

class ClockTamperWatch : public engine::Component {
    TUMBRELIX_COMPONENT(ClockTamperWatch)
  public:
    static constexpr const char* kObjectName = "ClockTamperWatch";

    // Adds the watching object to the world (once), kept across scene loads.
    static ClockTamperWatch& install(engine::World& world);

    void onApplicationFocus(bool focused) override;
};

}  // namespace platform
