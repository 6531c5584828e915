// The bot's hands and eyes on one running app: taps the screen as a person does, finds its way
// through the menus and plays a sub-level to its end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/bot/Aimer.h"
#include "game/bot/Hand.h"
#include "game/bot/Profile.h"

namespace engine {
class World;
}
namespace engine::app {
class App;
}
namespace engine::ui {
class Button;
}

namespace game::bot {

// Where the bot's lines go (standard output unless a test catches them).
using LineSink = std::function<void(const std::string&)>;

struct SubLevelOutcome {
    enum Kind { Cleared, Lost, Stalled } kind = Stalled;
    int level = 0, subLevel = 0;
    int allowance = 0;  // balls in the cannon when the sub-level started
    int balls = 0;      // shots fired
    int obstaclesLeft = 0;
    int score = 0;
    bool levelWon = false;
    std::string why;  // for a stalled one
};

// One progress line for a played sub-level.
std::string describe(const SubLevelOutcome& r);

class Player {
  public:
    Player(engine::app::App& app, uint64_t seed, LineSink out, Profile profile = {});

    // From the main menu: presses Play and waits for the first sub-level.
    bool startFromMenu(std::string& why);
    // Plays the sub-level in play until it is cleared or lost.
    SubLevelOutcome playSubLevel();
    // After a cleared sub-level: waits for the next one (or the level-won view).
    bool waitForNextSubLevel(engine::ObjectRef previous);
    bool nextLevel(std::string& why);
    // Through the loss view's retry button: the scene reloads at the main menu of the same level.
    bool retry(std::string& why);

    void print(const std::string& line);

  private:
    engine::World& world();
    engine::Vec2 screen();
    bool alive() const;
    double gameTime();
    double realTime();

    void frame();
    // Runs frames until `done` holds or `seconds` of real frame time have passed; says which.
    template <class F>
    bool waitFor(double seconds, F done);
    // A person's tap: the press and the release land in separate frames.
    void tap(engine::Vec2 p);
    // Taps the button where it is on the screen, once its view has finished appearing.
    bool pressButton(engine::ui::Button* b, const char* what);
    // Closes a panel that stands between the player and the game (the welcome bonus, a reward,
    // the rate prompt, answered "later" as a person in a hurry would). Says whether it did.
    bool dismissPanels();
    bool inPlay();
    // After a shot: until the balls have slowed and the blocks are still, within limits.
    template <class F>
    void settle(F& ended);
    bool still();

    engine::app::App& app_;
    Profile profile_;
    Aimer aimer_;
    LineSink out_;
    Hand hand_;
    double lastShot_ = -1e9;  // game time
};

}  // namespace game::bot
