#include "game/presentation/GameLook.h"

namespace game {

void registerGameLook() {}

}  // namespace game
