// Puts the stored music and sound levels on the mixer as the game starts. The mute buttons do it
// too when they first start, but they live in the settings view, which may stay closed all game:
// a player who muted the music last time must not hear it on the next launch.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class SavedAudioLevels : public engine::Component {
    TUMBRELIX_COMPONENT(SavedAudioLevels)
  public:
    void awake() override;
};

}  // namespace game
