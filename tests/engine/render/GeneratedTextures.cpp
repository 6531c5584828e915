// Every render test finds the pictures the build wrote, as the game does.
#include <gtest/gtest.h>

#include "engine/render/Texture.h"

namespace {
struct GeneratedTextures : ::testing::Environment {
    void SetUp() override {
        engine::render::setTextureFolders({std::filesystem::path(TUMBRELIX_GENERATED_DIR) / "textures"});
    }
};
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new GeneratedTextures);
}  // namespace
