// Every audio test finds the sounds the build wrote, as the game does.
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"

namespace {
struct GeneratedSounds : ::testing::Environment {
    void SetUp() override {
        engine::audio::ClipRegistry::global().setFolders(
            {std::filesystem::path(TUMBRELIX_GENERATED_DIR) / "sounds"});
    }
};
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new GeneratedSounds);
}  // namespace
