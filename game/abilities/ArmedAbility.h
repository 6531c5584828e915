// The ability the cannon fires with: a record and the shots it has left. A ball that hits an
// obstacle carrying a holder arms it (AbilityHolder::onBallHit); each press takes one shot
// (takeShot), and after the record's Uses shots the cannon fires plain balls again.
//
// In data and in the console's dump: null, or {"ability": "HeavyBall", "shotsLeft": 2}; a file may
// also give just the asset name, which arms it with all its uses.
#pragma once

#include "engine/core/Reflect.h"
#include "game/abilities/Ability.h"

namespace game {

class ArmedAbility {
  public:
    // Arms `record` for its Uses shots, replacing what was armed; null disarms.
    void arm(const AbilityRef& record);
    void clear() { arm(nullptr); }

    bool armed() const { return record_ != nullptr; }
    const AbilityRef& record() const { return record_; }
    int shotsLeft() const { return shotsLeft_; }

    // The record this press fires with (null when none is armed), counting the shot; the last one
    // disarms.
    AbilityRef takeShot();

    // For saved states and tests: a record with a given number of shots left (none disarms).
    void restore(AbilityRef record, int shotsLeft);

  private:
    AbilityRef record_;
    int shotsLeft_ = 0;
};

}  // namespace game

namespace engine {
template <>
struct Codec<game::ArmedAbility> {
    static void read(const Json& j, game::ArmedAbility& v, LoadContext& c);
    static Json write(const game::ArmedAbility& v);
};
}  // namespace engine
