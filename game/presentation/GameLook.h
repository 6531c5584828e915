// The game's generated look: theme textures (backgrounds, blocks, balls), cannon pictures and the
// shared materials, registered by name for the scene and templates to use.
#pragma once

namespace game {

// Safe to call more than once.
void registerGameLook();

}  // namespace game
