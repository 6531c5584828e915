// Pictures written out as PNG files: screenshots and the build's generated textures.
#pragma once

#include <filesystem>
#include <string>

#include "engine/render/Texture.h"

namespace engine::render {

// Writes rows-from-the-bottom pixels as a PNG, replacing the file only once it is complete.
bool writePng(const std::filesystem::path& file, const Image& image, std::string& error);

}  // namespace engine::render
