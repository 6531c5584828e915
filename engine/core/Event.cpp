/*
 * Delivers events to their listeners and converts listener lists to and from JSON. Reading takes
 * two passes: the first checks each entry and stores a listener without a target, the second
 * queues a deferred lookup that fills in the target and checks the method and argument against the
 * object found. Invoking resolves each target handle afresh. Plain callbacks live only in code:
 * reading clears them and writing leaves them out.
 */
#include "engine/core/Event.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

void Event::invoke() const {
    // Copies: a listener may change this event (a button rebinding itself, say).
    auto listeners = listeners_;
    auto callbacks = callbacks_;
    for (auto& l : listeners) {
        GameObject* o = l.target.get();
        if (!o) continue;
        if (l.component.empty()) {
            if (o->sendMessage(l.method, l.arg) == 0)
                log::warn("no component of '{}' has a method '{}'", o->name(), l.method);
            continue;
        }
        // A base type's name matches derived components too, and only the first live match
        // receives the call.
        Component* c = o->getComponent(l.component);
        if (!c || !reflect::call(*c, l.method, l.arg))
            log::warn("'{}' has no {}.{} to call", o->name(), l.component, l.method);
    }
    for (auto& f : callbacks) f();
}

void Codec<Event>::read(const Json& j, Event& v, LoadContext& c) {
    if (!j.is_array()) c.fail("expected a list of listeners [{\"target\": {\"ref\": ...}, \"method\": ...}]");
    v.clear();
    // The index is appended for each entry so that messages point at it: "onClick" becomes
    // "onClick[1]" for the second listener.
    std::string base = c.field;
    for (size_t i = 0; i < j.size(); ++i) {
        c.field = base + "[" + std::to_string(i) + "]";
        const Json& e = j[i];
        if (!e.is_object()) c.fail("expected a listener object");
        for (auto& [k, val] : e.items())
            if (k != "target" && k != "method" && k != "component" && k != "arg")
                c.fail("unknown key '" + k + "'");
        if (!e.contains("method") || !e["method"].is_string()) c.fail("a listener needs a \"method\" name");
        if (!e.contains("target")) c.fail("a listener needs a \"target\"");
        Event::Listener l;
        l.method = e["method"].get<std::string>();
        if (e.contains("component")) {
            if (!e["component"].is_string()) c.fail("\"component\" must be a type name");
            l.component = e["component"].get<std::string>();
            // The deferred check below dereferences this same lookup, so an unknown type has to
            // stop here.
            if (!reflect::find(l.component)) c.fail("unknown component type '" + l.component + "'");
        }
        if (e.contains("arg")) {
            const Json& a = e["arg"];
            // A number written as 2.0 is floating point and is refused; null leaves the argument
            // unset, as if the key were absent.
            if (a.is_number_integer())
                l.arg = a.get<int>();
            else if (a.is_string())
                l.arg = a.get<std::string>();
            else if (!a.is_null())
                c.fail("\"arg\" must be a whole number or a string");
        }
        v.addListener(std::move(l));
    }
    // Targets resolve once the whole file is built; then the method must exist there.
    c.field = base;
    // A copy, because c.field may name something else by the time the deferred lookup reports an
    // error.
    LoadContext where = c;
    Event* ev = &v;
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& t = j[i]["target"];
        if (!t.is_object() || !t.contains("ref") || !t["ref"].is_string())
            c.fail("a listener's target must be {\"ref\": \"path\"}");
        // The lookup keeps the event's address and a listener index, so the event must stay in
        // place with its list unchanged until then. Index i fits both lists because the first pass
        // added one listener per entry, in order.
        c.deferRef(t["ref"].get<std::string>(), [ev, i, where](GameObject* o) mutable {
            auto& l = const_cast<Event::Listener&>(ev->listeners()[i]);
            l.target = ObjectRef(o);
            bool found = false;
            for (auto& comp : o->components()) {
                if (!l.component.empty() && !comp->typeInfo().isA(*reflect::find(l.component))) continue;
                if (const MethodInfo* m = comp->typeInfo().method(l.method)) {
                    found = true;
                    // A method without a parameter accepts any argument; the other kinds need an
                    // exact match on every component that has the method.
                    bool argOk = m->kind == ArgKind::None ||
                                 (m->kind == ArgKind::Int && std::holds_alternative<int>(l.arg)) ||
                                 (m->kind == ArgKind::String && std::holds_alternative<std::string>(l.arg));
                    if (!argOk) {
                        where.field += fmt::format("[{}]", i);
                        where.fail(fmt::format("method '{}' takes {} as \"arg\"", l.method,
                                               m->kind == ArgKind::Int ? "a whole number" : "a string"));
                    }
                }
            }
            if (!found) {
                where.field += fmt::format("[{}]", i);
                where.fail(fmt::format("no method '{}' on object '{}'", l.method, o->path()));
            }
        });
    }
}

Json Codec<Event>::write(const Event& v) {
    Json out = Json::array();
    for (auto& l : v.listeners()) {
        Json e{{"target", Codec<ObjectRef>::write(l.target)}, {"method", l.method}};
        if (!l.component.empty()) e["component"] = l.component;
        // An unset argument matches neither type, so the key is left out.
        if (auto* i = std::get_if<int>(&l.arg)) e["arg"] = *i;
        if (auto* s = std::get_if<std::string>(&l.arg)) e["arg"] = *s;
        out.push_back(e);
    }
    return out;
}

}  // namespace engine
