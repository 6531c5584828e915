// The pictures the build paints and writes as PNG files, by the name the game looks them up by.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace assetgen {

struct Picture {
    std::string name;
    std::function<engine::render::Image()> paint;
    bool smooth = true;  // false: drawn without filtering (sharp texels)
};

// General-purpose textures: "white", wood, stone, skies, particle sprites (BasicPictures.cpp).
std::vector<Picture> basicPictures();
// The game's own: theme skies, block faces, ball skins, cannon stickers, interface shapes and icons.
std::vector<Picture> gamePictures();
// The ability icons printed on the blocks that carry an ability (AbilityIcons.cpp).
std::vector<Picture> abilityPictures();
// The settings' icons: gear, music and sound (each also muted), restart (SettingsPictures.cpp). The
// game's list ends with them.
std::vector<Picture> settingsPictures();

}  // namespace assetgen
