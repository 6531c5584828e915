// The world: every scene object, the frame loop, time, delayed calls, routines and scene loading.
//
// One frame, in order: fixed steps of 0.02 s of scaled time (fixedUpdate, then each system's
// fixed step, which is where physics reports contacts and triggers), every-frame updates, late
// updates, delayed calls and routines that are due, end-of-frame removals, then a pending scene
// load. Input is read before and rendering happens after, by the application around frame().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Arg.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace engine {

struct Template;

// A service stepped by the world (physics, audio, rendering preparation).
class System {
  public:
    virtual ~System() = default;
    virtual void fixedStep(float /*dt*/) {}
    // After the frame's updates, routines and removals.
    virtual void frameEnd() {}
    // The removal of `o` (and its subtree) was asked for. It stays allocated until the end of the
    // frame, but a system that must not let it act again (physics) takes it out of its work now.
    virtual void objectLeaving(GameObject& /*o*/) {}
};

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world handles resolve against: the most recently constructed one still alive.
    static World& current();
    static World* currentOrNull();

    // ---- Objects
    GameObject& createObject(std::string name = "GameObject", GameObject* parent = nullptr);
    // Removes at the end of this frame, or after `delay` seconds of scaled time.
    void destroy(GameObject& o, float delay = 0.f);
    void destroy(Component& c, float delay = 0.f);
    // Removes at once, hooks included; for tools and tests, never from inside a hook of the object.
    void destroyImmediate(GameObject& o);

    GameObject* resolve(Handle h) const;
    Component* resolveComponent(Handle h) const;
    size_t objectCount() const { return liveObjects_; }
    std::vector<GameObject*> roots() const;

    // ---- Finding (tag and name lookups see only objects active in the hierarchy)
    GameObject* findWithTag(std::string_view tag) const;
    const std::vector<GameObject*>& findAllWithTag(std::string_view tag) const;
    size_t countWithTag(std::string_view tag) const { return findAllWithTag(tag).size(); }
    // A name, or a path of names from a root such as "Canvas/HUD/Score".
    GameObject* find(std::string_view nameOrPath) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (auto* c : components_)
            if (!c->destroyed_ && (includeInactive || c->isActiveAndEnabled()))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto* c : components_)
            if (!c->destroyed_ && (includeInactive || c->isActiveAndEnabled()))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    // The same by the type's registered name (a base's name finds its subtypes), for code that
    // reaches a component without including its class.
    Component* findObjectOfType(std::string_view typeName, bool includeInactive = false) const;
    void forEachComponent(const std::function<void(Component&)>& f) const;

    // ---- Time
    const Time& time() const { return time_; }
    void setTimeScale(float s) { time_.timeScale = s < 0.f ? 0.f : s; }
    // Runs one frame of `dt` seconds of real time.
    void frame(float dt);

    // ---- Systems
    template <class T, class... A>
    T& addSystem(A&&... a) {
        auto s = std::make_unique<T>(std::forward<A>(a)...);
        T& ref = *s;
        systems_.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T* system() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // ---- Templates and scenes
    GameObject& instantiate(const Template& t, GameObject* parent = nullptr);
    GameObject& instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                            GameObject* parent = nullptr);
    // Loads a scene file (a name under scenes/ without .json, or a path) at once: everything not
    // marked to survive scene loads is removed first. Throws LoadError for a bad file.
    void loadScene(const std::string& nameOrPath);
    // The same, at the end of the current frame.
    void requestSceneLoad(const std::string& nameOrPath);
    void reloadActiveScene() { requestSceneLoad(activeScene_); }
    const std::string& activeScene() const { return activeScene_; }
    // Called with the scene's name after each load; dies with `owner` when one is given.
    void addSceneLoadedListener(std::function<void(const std::string&)> f, Component* owner = nullptr);

    // The one way focus changes arrive (the window, the console). The filter sees each first: a
    // recording keeps it, a replay holds live ones back (false drops it).
    void setApplicationFocus(bool focused);
    void setFocusFilter(std::function<bool(bool focused)> filter) { focusFilter_ = std::move(filter); }

    // ---- Used by components and the loader
    void invoke(Component& c, std::string_view method, float delay, float repeat, Arg arg);
    void cancelInvoke(Component& c, std::string_view method);
    bool isInvoking(const Component& c, std::string_view method) const;
    void startRoutine(Component& c, Routine r);
    void stopRoutines(Component& c);
    // Runs hooks for objects the loader built inactive-in-waiting (see GameObject::building_).
    void finishBuilding(GameObject& root);
    GameObject& createBuildingObject(std::string name, GameObject* parent);
    // While hooks run because code switched an object on with setActive(true), that object, as
    // opposed to one coming to life with its scene, its template or addComponent (null then). A
    // view that starts hidden uses it to tell "appear now" (it was the object switched on) from
    // "hide yourself at start" (it only came along with a parent that was).
    const GameObject* switchedOnByHand() const { return switchedOnByHand_; }

  private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    struct ObjectSlot {
        std::unique_ptr<GameObject> object;
        uint32_t generation = 1;
    };
    struct ComponentSlot {
        Component* component = nullptr;
        uint32_t generation = 1;
    };
    struct InvokeEntry {
        Component* owner;
        Handle ownerHandle;
        std::string method;
        double due;
        float repeat;
        Arg arg;
        bool cancelled = false;
    };
    struct RoutineEntry {
        Component* owner;
        Handle ownerHandle;
        Routine::Handle coro;
        double wakeAt = 0.0;
        bool frameWait = false;
        bool dead = false;
    };
    struct TimedDestroy {
        Handle object;
        Handle component;  // generation 0 when the whole object goes
        double due;
    };

    // The components that may be visited in one phase: at least every one that is active and
    // enabled and either has the phase's hook or has not started yet (a start comes before the
    // first update or fixed update). In creation order; `edits` tells a loop the list moved.
    struct PhaseList {
        std::vector<Component*> members;
        uint64_t edits = 0;
    };
    enum Phase { FixedPhase, UpdatePhase, LatePhase, PhaseCount };

    static bool takesPart(const Component& c, int phase);
    // Called whenever a component may have come on (created, enabled, its object activated) or
    // gone off.
    void listComponent(Component& c);
    void unlistComponent(Component& c);
    void eraseFromPhase(PhaseList& list, int phase, size_t at);
    template <class F>
    void visitPhase(int phase, F&& visit);

    Handle registerObject(std::unique_ptr<GameObject> o);
    void registerComponent(Component& c);
    void componentAttached(Component& c);
    void refreshActive(GameObject& o, bool parentActive);
    void indexTag(GameObject& o);
    void unindexTag(GameObject& o);
    void stopRoutinesOf(GameObject& o);
    void ensureStarted(Component& c);
    void runStartQueue();
    void runDelayedCalls();
    void runRoutines();
    void scheduleRoutine(RoutineEntry e);
    void endOfFrameRemovals();
    void destroyNow(GameObject& o);
    void destroyComponentNow(Component& c);
    void releaseObject(GameObject& o);
    void doLoadScene(const std::string& nameOrPath);

    std::vector<ObjectSlot> objectSlots_;
    std::vector<uint32_t> freeObjectSlots_;
    std::vector<ComponentSlot> componentSlots_;
    std::vector<uint32_t> freeComponentSlots_;
    size_t liveObjects_ = 0;
    std::vector<GameObject*> rootObjects_;
    std::vector<Component*> components_;  // creation order; compacted at the end of a frame
    std::vector<Component*> startQueue_;
    PhaseList phaseLists_[PhaseCount];
    uint64_t nextOrder_ = 1;
    bool componentsDirty_ = false;

    std::unordered_map<std::string, std::vector<GameObject*>> tagIndex_;

    std::vector<GameObject*> pendingObjectRemovals_;
    std::vector<Component*> pendingComponentRemovals_;
    std::vector<TimedDestroy> timedDestroys_;
    // Storage of what was removed this frame, freed after the frame's loops are done with it.
    std::vector<std::unique_ptr<Component>> graveyardComponents_;
    std::vector<std::unique_ptr<GameObject>> graveyardObjects_;

    std::vector<InvokeEntry> invokes_;
    std::vector<RoutineEntry> routines_;
    struct SceneListener {
        std::function<void(const std::string&)> f;
        Handle owner;
        bool owned;
    };
    std::vector<SceneListener> sceneListeners_;

    std::vector<std::unique_ptr<System>> systems_;
    Time time_;
    double fixedAccumulator_ = 0.0;
    std::string activeScene_;
    std::string pendingScene_;
    bool scenePending_ = false;
    const GameObject* switchedOnByHand_ = nullptr;
    std::function<bool(bool)> focusFilter_;
    World* previous_ = nullptr;
};

}  // namespace engine
