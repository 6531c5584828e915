// The game's look: where its pictures and sounds are found, and the shared materials over them,
// registered by name for the scene and templates to use.
#pragma once

#include <filesystem>

namespace game {

// The folder the build wrote its generated pictures and sounds to: $TUMBRELIX_GENERATED_ASSETS
// when set, else the build's own.
std::filesystem::path generatedAssetsDir();
// Pictures from <assets>/textures and sounds from <assets>/sounds (an artist's file), else from
// the generated folder's textures/ and sounds/.
void useGameMedia(const std::filesystem::path& assetRoot, const std::filesystem::path& generated);

// Registers the materials. Without useGameMedia called first, the media come from the current
// assets root and generatedAssetsDir(). Safe to call more than once.
void registerGameLook();

}  // namespace game
