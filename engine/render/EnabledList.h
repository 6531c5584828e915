// The enabled components of one kind, kept as they switch on and off, so the renderer walks only
// what it draws instead of every component of the world. T keeps its place in `enabledSlot_` and
// befriends EnabledList<T>.
#pragma once

#include <cstddef>
#include <vector>

namespace engine::render {

template <class T>
class EnabledList {
  public:
    static constexpr size_t kNone = size_t(-1);

    static void add(T* c) {
        if (c->enabledSlot_ != kNone) return;
        c->enabledSlot_ = items().size();
        items().push_back(c);
    }
    static void remove(T* c) {
        size_t slot = c->enabledSlot_;
        if (slot == kNone) return;
        auto& v = items();
        if (slot < v.size() && v[slot] == c) {
            v[slot] = v.back();
            v[slot]->enabledSlot_ = slot;
            v.pop_back();
        }
        c->enabledSlot_ = kNone;
    }
    // Every enabled one in every world; filter by world.
    static const std::vector<T*>& all() { return items(); }

  private:
    // Never freed: components of a world torn down at exit may still leave it.
    static std::vector<T*>& items() {
        static auto* v = new std::vector<T*>();
        return *v;
    }
};

}  // namespace engine::render
