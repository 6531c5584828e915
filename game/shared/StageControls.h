// What the stage's neighbours ask of the stage controller (the sub-level banner, the level map, the
// pause menu, the pause on a lost focus), without the controller's whole header: the controller
// implements these. The neighbours name the controller's object in the scene; controlsOf finds the
// controller on it.
#pragma once

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

class StageControls {
  public:
    // The sub-level in play, 1 to 5; past 5 once the level is won.
    virtual int subLevelInPlay() const = 0;
    // Whether the heads-up display of play, or the loss card, is up.
    virtual bool hudShown() const = 0;
    virtual bool lossShown() const = 0;
    // From the level map: a won level again, or the current one.
    virtual void playLevel(int level) = 0;
    // From the pause menu: back to the menu with the score of the level's start, or the sub-level
    // in play again from its start (a next sub-level still due by a delayed call is called off).
    virtual void backToMenuFromLevelStart() = 0;
    virtual void restartSubLevel() = 0;

  protected:
    StageControls() = default;
    StageControls(const StageControls&) = default;
    StageControls& operator=(const StageControls&) = default;
    ~StageControls() = default;
};

// The controller on `stageObject`, or the one on the object tagged "ButtonCanvas" in a world
// (nullptr for none); defined beside the controller.
StageControls* controlsOf(engine::GameObject* stageObject);
StageControls* stageControlsIn(engine::World& world);
// Logs an error when `stageObject`, set, carries no stage controller: a scene that names the wrong
// object for `owner`'s `field` is told at start, not when the player first needs it.
void checkNamesAStage(engine::GameObject* stageObject, const char* owner, const char* field);

}  // namespace game
