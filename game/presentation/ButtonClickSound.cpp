/*
 * Registers its handler under the button's pressed message, so each such message plays the clip at
 * `volume`. Without an audio source on the same object nothing is played.
 */
#include "game/presentation/ButtonClickSound.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"

namespace game {

TUMBRELIX_DESCRIBE(ButtonClickSound) {
    t.field("clip", &ButtonClickSound::clip);
    t.field("volume", &ButtonClickSound::volume);
    t.method(engine::ui::Button::kPressedMessage, &ButtonClickSound::OnButtonPressed);
}

void ButtonClickSound::OnButtonPressed() {
    if (auto* source = gameObject().getComponent<engine::audio::AudioSource>())
        source->playOneShot(clip, volume);
}

}  // namespace game
