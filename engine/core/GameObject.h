// Scene objects: a name, a tag, an active flag, a transform, a parent, children and components.
// The world owns objects; an object owns its components. Hold ObjectRef / Ref<T> across frames.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Arg.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

enum class Space { Self, World };

// Position, rotation and scale relative to the parent. World values are derived through the parents.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) { localPosition_ = p; }
    void setLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q); }
    void setLocalScale(const Vec3& s) { localScale_ = s; }
    Vec3 localEulerAngles() const { return toEulerDegrees(localRotation_); }
    void setLocalEulerAngles(const Vec3& deg) { localRotation_ = eulerDegrees(deg); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;  // product of the scales up the chain (ignores shear)
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    void setPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 eulerAngles() const { return toEulerDegrees(rotation()); }
    void setEulerAngles(const Vec3& deg) { setRotation(eulerDegrees(deg)); }

    Vec3 forward() const;  // world-space local -Z
    Vec3 right() const;    // world-space local +X
    Vec3 up() const;       // world-space local +Y

    // Rotates about the object's own axes (Space::Self) or the world axes, by Euler degrees.
    void rotate(const Vec3& eulerDeg, Space space = Space::Self);
    void rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    // Rotates about the world-space line through `point` along `axis`; position and rotation change.
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    // Turns so that forward points at the target, keeping `up` as near to the object's up as it can.
    void lookAt(const Vec3& target, const Vec3& worldUp = kWorldUp);

    Mat4 localMatrix() const;
    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const;
    Vec3 inverseTransformDirection(const Vec3& d) const;

    Transform* parent() const;
    // Reparents; with keepWorld the world pose stays as it was. nullptr moves to the scene root.
    void setParent(Transform* parent, bool keepWorld = true);
    size_t childCount() const;
    Transform& child(size_t i) const;
    // Finds a descendant by a path of names separated by '/', e.g. "HUD/Score".
    Transform* find(std::string_view path) const;

  private:
    GameObject* owner_;
    Vec3 localPosition_{0.f};
    Quat localRotation_{1.f, 0.f, 0.f, 0.f};
    Vec3 localScale_{1.f};
};

class GameObject {
  public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    World& world() const { return *world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Handle handle() const { return handle_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);  // "Untagged" is the tag of an object without one
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    // Marks the object (with its subtree) to survive scene loads; it must be at the scene root.
    void dontDestroyOnLoad();
    bool survivesSceneLoad() const { return survives_; }
    bool destroyPending() const { return destroyPending_; }

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // Path of names from the scene root, e.g. "Canvas/HUD/Score".
    std::string path() const;

    template <class T, class... A>
    T& addComponent(A&&... a) {
        auto c = std::make_unique<T>(std::forward<A>(a)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    Component& addComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first. Inactive objects are skipped unless asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    Component* getComponent(std::string_view typeName) const;

    // Calls the named method on every component of this object that has it. No receiver is fine.
    // Returns the number of components that received it.
    int sendMessage(std::string_view method, const Arg& arg = {});
    // This object, then each ancestor.
    int sendMessageUpwards(std::string_view method, const Arg& arg = {});
    // This object and all its descendants.
    int broadcastMessage(std::string_view method, const Arg& arg = {});

  private:
    friend class World;
    friend class Transform;
    friend class Component;
    explicit GameObject(World& world) : world_(&world), transform_(*this) {}

    Component& attach(std::unique_ptr<Component> c);
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto* ch : children_) ch->collectInChildren<T>(out, includeInactive);
    }

    World* world_;
    Handle handle_;
    Transform transform_;
    std::string name_ = "GameObject";
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool survives_ = false;
    bool destroyPending_ = false;
    bool building_ = false;      // being built by the scene loader: hooks wait until activation
    size_t tagSlot_ = SIZE_MAX;  // position in the tag index bucket while indexed
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
