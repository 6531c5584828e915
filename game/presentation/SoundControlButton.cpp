/*
 * Keeps three things in step for one audio channel: the stored level, the mixer parameter and the
 * button's two pictures. The store is what counts: start and RefreshButton read it, and a toggle
 * writes it before it touches the mixer and the pictures.
 */
#include "game/presentation/SoundControlButton.h"

#include "engine/audio/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/Stores.h"
#include "game/shared/StoredKeys.h"

namespace game {

using engine::storage::stores;

TUMBRELIX_DESCRIBE(SoundControlButton) {
    t.field("controlType", &SoundControlButton::controlType);
    t.field("normalButtonSprite", &SoundControlButton::normalButtonSprite);
    t.field("mutedButtonSprite", &SoundControlButton::mutedButtonSprite);
    t.field("audioLabel", &SoundControlButton::audioLabel);
    t.method("ToggleAudio", &SoundControlButton::ToggleAudio);
    t.method("RefreshButton", &SoundControlButton::RefreshButton);
}

namespace {
void setMixer(engine::World& world, const std::string& label, int level) {
    if (auto* audio = world.system<engine::audio::Engine>()) audio->mixer().setFloat(label, float(level));
}
}  // namespace

const char* SoundControlButton::labelOf(AudioControlTypes type) {
    return type == AudioControlTypes::Sound ? keys::SoundsVolume.name.data() : keys::MusicVolume.name.data();
}

int SoundControlButton::applyStoredLevel(engine::World& world, const std::string& label) {
    // A channel with nothing stored plays at the normal level, 0.
    int level = stores().secure().getInt(label, kNormalLevel);
    setMixer(world, label, level);
    return level;
}

void SoundControlButton::start() {
    // Replaces any label the scene gave. ToggleAudio and RefreshButton use this label, so they
    // rely on start having run.
    audioLabel = labelOf(controlType);
    int level = applyStoredLevel(world(), audioLabel);
    ToggleSprites(IsMuted(level));
}

void SoundControlButton::ToggleAudio() {
    engine::log::info("** ToggleAudio: {}", audioLabel);
    ToggleAudioControl(audioLabel);
}

// Works from the stored level, not from the pictures: 0 becomes -80, while -80 or a level such as
// -20 becomes 0.
void SoundControlButton::ToggleAudioControl(const std::string& label) {
    auto& secure = stores().secure();
    int current = secure.getInt(label, _normalLevel);
    // Anything but the normal level (muted, or a level set some other way) comes back to normal.
    int next = current == _normalLevel ? _mutedLevel : _normalLevel;
    secure.setInt(label, next);
    setMixer(world(), label, next);
    ToggleSprites(IsMuted(next));
}

// Brings the pictures up to date with the store and leaves the mixer alone.
void SoundControlButton::RefreshButton() {
    ToggleSprites(IsMuted(stores().secure().getInt(audioLabel, _normalLevel)));
}

void SoundControlButton::ToggleSprites(bool muted) {
    // Both pictures are set on every call, so one is active at a time; either may be missing.
    if (mutedButtonSprite) mutedButtonSprite->setActive(muted);
    if (normalButtonSprite) normalButtonSprite->setActive(!muted);
}

}  // namespace game
