// Keeps one music object alive across scene loads, so the music does not start again from the
// top when the stage reloads its scene. The copy each reload brings removes itself when it starts.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

namespace game {

class BGMusic : public engine::Component {
    TUMBRELIX_COMPONENT(BGMusic)
  public:
    // The surviving music object; a removed one counts as absent.
    static engine::Ref<BGMusic> instance;

    void start() override;
    void onDestroy() override;
};

}  // namespace game
