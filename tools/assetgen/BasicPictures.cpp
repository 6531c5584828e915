// The general-purpose textures, painted with the engine's texture helpers (TextureGen.h):
//   "white"      1 x 1 white (the texture of an untextured material)
//   "wood"       warm planks with grain and rings
//   "woodGrain"  the same grain in light greys, for tinting by a material colour
//   "stone"      soft grey cobbles
//   "checker"    two-tone checker board (drawn without filtering)
//   "sky"        vertical gradient, pale horizon to clear blue, for a camera background sprite
//   "skyWarm", "skyMint", "skyLavender"  the same in other moods, for colour themes
//   "gradient"   light grey at the bottom to white at the top, for tinting by a sprite colour
//   "particle"   soft round dot for particles
//   "smoke"      lumpy, noisy puff for smoke and fireballs (spin it so puffs differ)
//   "flash"      hot round core with a glow and faint rays, for the flash of a blast or a shot
#include <algorithm>
#include <cmath>

#include "engine/render/TextureGen.h"
#include "tools/assetgen/Pictures.h"

namespace assetgen {

namespace {

using engine::Vec3;
using engine::Vec4;
using engine::render::Image;
using namespace engine::render::gen;

float smooth(float t) {
    return t * t * (3.f - 2.f * t);
}
using engine::render::gen::toByte;
Vec3 mix(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
Vec3 hex(uint32_t rgb) {
    return Vec3(float((rgb >> 16) & 255), float((rgb >> 8) & 255), float(rgb & 255)) / 255.f;
}

// Four colours up the screen, bottom first, blended smoothly.
Image skyOf(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
    const Vec3 stops[] = {hex(c0), hex(c1), hex(c2), hex(c3)};
    const float at[] = {0.f, 0.3f, 0.62f, 1.f};
    Image img(4, 256);
    for (int y = 0; y < img.height; ++y) {
        float t = float(y) / float(img.height - 1);
        int k = 0;
        while (k < 2 && t > at[k + 1]) ++k;
        float s = smooth((t - at[k]) / (at[k + 1] - at[k]));
        Vec3 c = mix(stops[k], stops[k + 1], s);
        for (int x = 0; x < img.width; ++x) img.set(x, y, toByte(c.r), toByte(c.g), toByte(c.b));
    }
    return img;
}
}  // namespace

std::vector<Picture> basicPictures() {
    auto sky = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return [=] { return skyOf(a, b, c, d); };
    };
    return {
        {"white", [] { return Image(1, 1); }},
        {"wood", [] { return woodGrain(256, hex(0xe8bb86), hex(0x9a6238)); }},
        {"woodGrain", [] { return woodGrain(256, hex(0xffffff), hex(0xbdb6ae), 3); }},
        {"stone", [] { return stone(256, hex(0xe9e4dc), hex(0x8f8a84)); }},
        {"checker", [] { return checker(64, 8, hex(0xf2f2f2), hex(0xc8c8c8)); }, false},
        // Warm pale horizon, soft blue up high.
        {"sky", sky(0xfdf0dc, 0xd8ecf6, 0x9fd2f2, 0x5ea9e6)},
        {"skyWarm", sky(0xffe2c4, 0xffd0b0, 0xf7b7a8, 0xb89ad8)},
        {"skyMint", sky(0xf4fbe8, 0xd4f3e4, 0xa6e3d8, 0x6cc3c9)},
        {"skyLavender", sky(0xfbeffa, 0xe9def7, 0xc9c2f0, 0x9a9be0)},
        {"gradient", [] { return verticalGradient(4, 256, Vec4(0.78f, 0.78f, 0.78f, 1.f), Vec4(1.f)); }},
        {"particle", [] { return softDot(64); }},
        {"smoke", [] { return smokePuff(128, 5); }},
        {"flash", [] { return flare(128); }},
    };
}

}  // namespace assetgen
