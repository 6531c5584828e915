// The physics module's one entry point for start-up: its component types.
#pragma once

namespace engine::physics {

// Registers RigidBody and the colliders for scene files and the console. Safe to call more than
// once.
void registerModule();

}  // namespace engine::physics
