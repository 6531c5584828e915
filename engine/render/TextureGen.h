// Textures made in code, so blocks, platforms and skies look good without image files.
//
// Each generator is deterministic for its arguments. These names are generated on first lookup
// through findTexture():
//   "white"      1 x 1 white (the texture of an untextured material)
//   "wood"       warm planks with grain and rings
//   "woodGrain"  the same grain in light greys, for tinting by a material colour
//   "stone"      soft grey cobbles
//   "checker"    two-tone checker board
//   "sky"        vertical gradient, pale horizon to clear blue, for a camera background sprite
//   "skyWarm", "skyMint", "skyLavender"  the same in other moods, for colour themes
//   "gradient"   light grey at the bottom to white at the top, for tinting by a sprite colour
//   "particle"   soft round dot for particles
//   "smoke"      lumpy, noisy puff for smoke and fireballs (spin it so puffs differ)
//   "flash"      hot round core with a glow and faint rays, for the flash of a blast or a shot
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine::render::gen {

// Colours here are 0..1 as they appear on screen.
// Lattice noise shared by every texture painter: a hash in [0, 1], value noise that repeats every
// `periodX` by `periodY` cells (so textures tile), and octaves of it over u, v in 0..1.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed);
float hash01(uint32_t x, uint32_t y, uint32_t seed);
float tiledNoise(float x, float y, int periodX, int periodY, uint32_t seed);
float fbm(float u, float v, int px, int py, int octaves, uint32_t seed);

Image woodGrain(int size, Vec3 light, Vec3 dark, uint32_t seed = 1);
Image stone(int size, Vec3 light, Vec3 dark, uint32_t seed = 2);
Image checker(int size, int cells, Vec3 a, Vec3 b);
// Bottom row is `bottom`, top row is `top`; smooth in between.
Image verticalGradient(int width, int height, Vec4 bottom, Vec4 top);
// A white disc whose alpha falls off smoothly from the centre.
Image softDot(int size);
// A cloud of soft lumps with noise in its density, light grey, fading out well inside its edge.
Image smokePuff(int size, uint32_t seed);
// Opaque at the centre, a glow falling off towards the edge, a few thin rays.
Image flare(int size);

// The generated texture with this name, or null when the name is not one of the list above.
TextureRef builtin(const std::string& name);
bool isBuiltin(const std::string& name);
const char* const* builtinNames();  // null-terminated

}  // namespace engine::render::gen
