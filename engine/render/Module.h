// The render module's one entry point for start-up: its component types.
#pragma once

namespace engine::render {

// Registers Camera, Light, MeshRenderer, SpriteRenderer, ParticleSystem and Animator for scene
// files and the console. Safe to call more than once.
void registerModule();

}  // namespace engine::render
