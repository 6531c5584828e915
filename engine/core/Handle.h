// Handles to scene objects and components: an index plus a generation, so a handle to something
// destroyed reads as absent instead of dangling.
#pragma once

#include <cstdint>

namespace engine {

class GameObject;
class Component;

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live slot
    bool operator==(const Handle&) const = default;
};

// Resolves handles against the current world (defined in World.cpp).
GameObject* resolveObject(Handle h);
Component* resolveComponent(Handle h);
Handle handleOf(const GameObject* o);
Handle handleOf(const Component* c);

// A scene object handle.
class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(const GameObject* o) : h_(o ? handleOf(o) : Handle{}) {}  // NOLINT: implicit on purpose
    GameObject* get() const { return h_.generation ? resolveObject(h_) : nullptr; }
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectRef& o) const { return h_ == o.h_; }
    Handle handle() const { return h_; }

  private:
    Handle h_;
};

// A typed component handle.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(const T* c) : h_(c ? handleOf(static_cast<const Component*>(c)) : Handle{}) {}  // NOLINT
    T* get() const { return h_.generation ? static_cast<T*>(resolveComponent(h_)) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return h_ == o.h_; }
    Handle handle() const { return h_; }

  private:
    Handle h_;
};

}  // namespace engine
