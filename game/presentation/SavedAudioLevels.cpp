/*
 * Needs no button object: the static helper reads each channel's stored level and sets the mixer.
 */
#include "game/presentation/SavedAudioLevels.h"

#include "game/presentation/SoundControlButton.h"

namespace game {

TUMBRELIX_DESCRIBE(SavedAudioLevels) {}

void SavedAudioLevels::awake() {
    for (auto type : {AudioControlTypes::Music, AudioControlTypes::Sound})
        SoundControlButton::applyStoredLevel(world(), SoundControlButton::labelOf(type));
}

}  // namespace game
