// Tweens: moving a scene object by a distance along one of its own axes, relative to where it
// stands, over legs of a set duration with an easing, once, a number of times or for ever,
// restarting or going back and forth. They run on the world's scaled time (time scale 0 holds
// them), end with their object, and can be stopped. Moves are applied as changes of position, so
// whatever else moves the object (a parent, physics, another tween) adds to them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "platform/tweening/Easing.h"

namespace platform {

enum class Loop {
    Restart,   // each leg starts again from where the first began
    PingPong,  // every other leg goes back the way it came
};

struct TweenPlan {
    static constexpr int kEndless = -1;
    int axis = 0;          // the object's own X (0), Y (1) or Z (2), as it points when the tween starts
    float distance = 0.f;  // along that axis, in the parent's units
    // A shorter leg than this runs at this length: the eye cannot follow it, and a frame would run
    // a leg for every sliver of its time (1e-30 s legs made one frame run 10^28 of them).
    static constexpr float kMinLegSeconds = 0.01f;
    float legSeconds = 1.f;  // one leg; 0 or less jumps to the leg's end at once
    Ease ease = Ease::Linear;
    Loop loop = Loop::Restart;
    int legs = 1;  // kEndless runs until stopped
};

using TweenId = uint64_t;  // 0 is no tween

class Tweens : public engine::System {
    struct Key {};

  public:
    Tweens(engine::World& world, Key) : world_(world) {}
    // The world's tweens, made on first use.
    static Tweens& of(engine::World& world);

    // Starts moving `object` at once; 0 (and nothing moves) for an axis outside 0..2 or a
    // distance or duration that is not finite.
    TweenId moveAlongOwnAxis(engine::GameObject& object, const TweenPlan& plan);
    // Stops a tween where it stands; false when it had already ended.
    bool kill(TweenId id);
    // Stops every tween of the object; how many there were.
    int killAllOf(const engine::GameObject& object);
    bool isRunning(TweenId id) const;
    size_t count() const { return tweens_.size(); }

    void frameEnd() override;

  private:
    struct Tween {
        TweenId id;
        engine::ObjectRef object;
        engine::Vec3 direction;  // unit, in the parent's space
        TweenPlan plan;
        double elapsed = 0.0;  // within the current leg
        int leg = 0;
        float travelled = 0.f;  // share of the distance applied so far
    };
    // Moves the tween's object to `share` of the way; false when the object is gone.
    static bool moveTo(Tween& t, float share);
    // One frame of a tween; false once it has ended.
    static bool advance(Tween& t, double dt);

    engine::World& world_;
    std::vector<Tween> tweens_;
    TweenId nextId_ = 1;
};

}  // namespace platform
