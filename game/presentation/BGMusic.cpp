#include "game/presentation/BGMusic.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

engine::Ref<BGMusic> BGMusic::instance;

TUMBRELIX_DESCRIBE(BGMusic) {}

void BGMusic::start() {
    if (instance && instance.get() != this) {
        world().destroy(gameObject());
        return;
    }
    instance = this;
    gameObject().dontDestroyOnLoad();
    const auto& tagged = world().findAllWithTag("BGMusic");
    // A second music object in the same scene; never this one, which is the keeper now.
    if (tagged.size() >= 2) {
        engine::GameObject* second = tagged[1] != &gameObject() ? tagged[1] : tagged[0];
        world().destroy(*second);
    }
}

void BGMusic::onDestroy() {
    // Also when the whole world goes: a handle kept past its world would name whatever comes next.
    if (instance.get() == this) instance = {};
}

}  // namespace game
