// The base of every behaviour attached to a scene object, with the lifecycle hooks the world calls.
//
// Order for one component: awake (when it is created on an active object, or when its object first
// becomes active), onEnable, start (once, before its first update or fixed update), then
// fixedUpdate / update / lateUpdate every frame while enabled and active; onDisable when it or its
// object is switched off; onDestroy last. Contact and trigger reports arrive during fixed steps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Arg.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

namespace physics {
class Collider;
class RigidBody;
}  // namespace physics

class GameObject;
class Transform;
class World;
struct TypeInfo;
class Routine;

// What a contact report carries: the other side of the touch.
struct Collision {
    physics::Collider* collider = nullptr;  // the other collider
    GameObject* gameObject = nullptr;       // the other collider's own object
    GameObject* body = nullptr;             // the object of the other collider's rigid body (or the
                                            // collider's object when it has no body)
    // The other collider's object's tag as it was when the contact began: both sides of a contact
    // are reported in turn, and the first may re-tag itself before the second hears of it.
    std::string tag;
    Vec3 point{0.f};   // a point of the contact, world space
    Vec3 normal{0.f};  // contact normal pointing towards this side
    Vec3 relativeVelocity{0.f};
};

class Component {
  public:
    // The per-frame hooks a type may override. The world keeps a list for each, so a component is
    // visited only in the phases its type takes part in.
    static constexpr uint8_t kFixedPhase = 1;
    static constexpr uint8_t kUpdatePhase = 2;
    static constexpr uint8_t kLatePhase = 4;
    static constexpr uint8_t kAllPhases = kFixedPhase | kUpdatePhase | kLatePhase;

    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual const TypeInfo& typeInfo() const = 0;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }
    Handle handle() const { return handle_; }

    // Calls a method by name after `delay` seconds of scaled game time, then every `repeat`
    // seconds when repeat > 0. Pending calls die with the component.
    void invoke(std::string_view method, float delay, float repeat = 0.f, Arg arg = {});
    void cancelInvoke(std::string_view method = {});
    bool isInvoking(std::string_view method = {}) const;

    // Starts a timed routine owned by this component; it runs at once up to its first wait.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    // Lifecycle hooks.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onTriggerEnter(physics::Collider&) {}
    virtual void onApplicationFocus(bool) {}
    virtual void onDestroy() {}

  private:
    friend class World;
    friend class GameObject;
    GameObject* object_ = nullptr;
    Handle handle_;
    uint64_t order_ = 0;           // creation order, the order of every phase
    uint8_t phases_ = kAllPhases;  // of its type
    uint8_t listed_ = 0;           // the phase lists it is in
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledCalled_ = false;  // onEnable delivered and onDisable not yet
    bool destroyed_ = false;
};

}  // namespace engine
