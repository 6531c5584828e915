// Painting helpers for textures made in code: lattice noise and a few general surfaces and
// sprites. Each is deterministic for its arguments. The pictures a game ships are painted with
// these at build time (tools/assetgen) and loaded as files.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine::render::gen {

// Colours here are 0..1 as they appear on screen.
// A 0..1 channel as a byte, rounded to the nearest (values outside are clamped).
uint8_t toByte(float v);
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

}  // namespace engine::render::gen
