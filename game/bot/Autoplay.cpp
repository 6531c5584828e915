#include "game/bot/Autoplay.h"

#include "engine/app/App.h"

namespace game::bot {

int runAutoplay(engine::app::App&, const AutoplayOptions&) { return 1; }

int runValidator(const engine::app::Options&, const ValidateOptions&) { return 1; }

}  // namespace game::bot
