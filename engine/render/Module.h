// The render module's one entry point for start-up: its component types and its window backend.
#pragma once

namespace engine::render {

// Registers Camera, Light, MeshRenderer, SpriteRenderer, ParticleSystem and Animator for scene
// files and the console, and the SDL window as the app's window platform. Safe to call more than
// once.
void registerModule();

}  // namespace engine::render
