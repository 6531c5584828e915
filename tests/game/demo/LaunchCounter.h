// Counts the launches of the demo in the plain store and keeps a best spin count in the protected
// store, so a run shows both stores at work.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "tests/game/demo/Spinner.h"

namespace game {

class LaunchCounter : public engine::Component {
    TUMBRELIX_COMPONENT(LaunchCounter)
  public:
    engine::Ref<Spinner> spinner;
    int launches = 0;

    void start() override;
    void update() override;

  private:
    int best_ = 0;
};

}  // namespace game
