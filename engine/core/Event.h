// Events bound in data files: a list of listeners, each a target object, a method name and an
// optional argument, e.g. a button's press:
//   "onClick": [{"target": {"ref": "Canvas"}, "method": "Play"},
//               {"target": {"ref": "Canvas"}, "component": "Menu", "method": "Open", "arg": "main"}]
// Code can add plain callbacks too.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Arg.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

namespace engine {

class Event {
  public:
    struct Listener {
        ObjectRef target;
        std::string component;  // optional: only components of this type receive the call
        std::string method;
        Arg arg;
    };

    void addListener(Listener l) { listeners_.push_back(std::move(l)); }
    void addCallback(std::function<void()> f) { callbacks_.push_back(std::move(f)); }
    void clear() {
        listeners_.clear();
        callbacks_.clear();
    }
    const std::vector<Listener>& listeners() const { return listeners_; }
    size_t size() const { return listeners_.size() + callbacks_.size(); }

    // Calls every listener in order; a listener whose target is gone is skipped.
    void invoke() const;

  private:
    std::vector<Listener> listeners_;
    std::vector<std::function<void()>> callbacks_;
};

template <>
struct Codec<Event> {
    static void read(const Json& j, Event& v, LoadContext& c);
    static Json write(const Event& v);
};

}  // namespace engine
