// Every game test finds the pictures and sounds as the game does: the source assets' files first,
// then the ones the build wrote.
#include <gtest/gtest.h>

#include "game/presentation/GameLook.h"

namespace {
struct GameMedia : ::testing::Environment {
    void SetUp() override { game::useGameMedia(TUMBRELIX_ASSET_DIR, TUMBRELIX_GENERATED_DIR); }
};
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new GameMedia);
}  // namespace
