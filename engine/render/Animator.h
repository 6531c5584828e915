// Short keyframed moves of an object, switched by state name: a cannon's recoil, a button's bounce.
//
//   {"type": "Animator", "states": [
//     {"name": "Recoil", "keys": [{"time": 0, "position": [0, 0, 0]},
//                                 {"time": 0.06, "position": [0, 0, 0.35]},
//                                 {"time": 0.3, "position": [0, 0, 0]}]},
//     {"name": "Pulse", "loop": true, "keys": [{"time": 0, "scale": [1, 1, 1]},
//                                               {"time": 0.4, "scale": [1.1, 1.1, 1.1]},
//                                               {"time": 0.8, "scale": [1, 1, 1]}]}]}
//
// Keys hold offsets from where the object is: a position along the object's own axes, a rotation
// in Euler degrees and a scale factor. Offsets are added on top of the transform, so code may move
// or turn the object while a state plays. Between keys the motion eases in and out. A state that
// does not loop ends on its last key and the object is left with no offset. "Recoil" is built in
// (a quick kick back along local +Z and a slower return) unless `states` has its own.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine::render {

struct AnimationKey {
    float time = 0.f;
    Vec3 position{0.f};
    Vec3 rotation{0.f};  // Euler degrees
    Vec3 scale{1.f};
};

struct AnimationState {
    std::string name;
    bool loop = false;
    std::vector<AnimationKey> keys;  // sorted by time when read from data
    float length() const { return keys.empty() ? 0.f : keys.back().time; }
    // The offset at time t (clamped, or wrapped when looping).
    AnimationKey sample(float t) const;
};

class Animator : public Component {
    TUMBRELIX_COMPONENT(Animator)
  public:
    std::vector<AnimationState> states;
    float speed = 1.f;
    float recoilDistance = 0.35f;  // of the built-in "Recoil"

    // Starts the state from its beginning (again, if it is playing). An unknown name warns.
    void play(const std::string& state);
    void stop();  // removes the offset at once
    bool isPlaying() const { return !current_.empty(); }
    const std::string& currentState() const { return current_; }
    // A state by name, the built-in ones included; null when unknown.
    const AnimationState* findState(const std::string& name) const;

    // Moves the playing state on by dt seconds (update() calls it with the frame's scaled time).
    void advance(float dt);

    void update() override;
    void onDisable() override { stop(); }

  private:
    void apply(const AnimationKey& offset);

    mutable AnimationState builtin_;  // "Recoil", built on first use
    std::string current_;
    float time_ = 0.f;
    AnimationKey applied_;  // the offset on the transform now
};

}  // namespace engine::render

namespace engine {
template <>
struct Codec<render::AnimationKey> {
    static void read(const Json& j, render::AnimationKey& v, LoadContext& c);
    static Json write(const render::AnimationKey& v);
};
template <>
struct Codec<render::AnimationState> {
    static void read(const Json& j, render::AnimationState& v, LoadContext& c);
    static Json write(const render::AnimationState& v);
};
}  // namespace engine
