/*
 * Keeps the registry of component types, calls their methods by name and turns JSON into field
 * values. The limit checks run on the raw JSON before a codec stores anything, and each failure
 * ends in LoadContext::fail, which throws. References are only recorded while reading; their
 * targets are filled in later through deferRef, when the objects exist.
 */
#include "engine/core/Reflect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

const FieldInfo* TypeInfo::field(std::string_view n) const {
    // Walks from the type towards its bases, so a derived field hides a base field of the same
    // name.
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

bool TypeInfo::isA(const TypeInfo& other) const {
    // Compares addresses, not names: each type has a single TypeInfo, and a type counts as its own
    // kind.
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

namespace reflect {
namespace {
std::map<std::string, TypeInfo*, std::less<>>& registry() {
    // Built on first use, so a type can register before this file's globals would have been
    // initialised.
    static std::map<std::string, TypeInfo*, std::less<>> r;
    return r;
}
}  // namespace

void add(TypeInfo* type) {
    // emplace keeps the first entry, so a second type of the same name is logged and stays
    // unregistered. Adding the same pointer again does nothing.
    auto [it, fresh] = registry().emplace(type->name, type);
    if (!fresh && it->second != type) log::error("two component types are named '{}'", type->name);
}

const TypeInfo* find(std::string_view name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> all() {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : registry()) out.push_back(t);
    return out;
}

bool call(Component& c, std::string_view method, const Arg& arg) {
    const MethodInfo* m = c.typeInfo().method(method);
    if (!m) return false;
    switch (m->kind) {
        case ArgKind::None:
            break;
        case ArgKind::Int:
            if (!std::holds_alternative<int>(arg)) {
                log::warn("'{}.{}' takes a whole number; the call was skipped", c.typeInfo().name, method);
                // True means the method exists, even though the call was skipped; false is kept
                // for an unknown name.
                return true;
            }
            break;
        case ArgKind::String:
            if (!std::holds_alternative<std::string>(arg)) {
                log::warn("'{}.{}' takes a string; the call was skipped", c.typeInfo().name, method);
                return true;
            }
            break;
    }
    m->call(c, arg);
    return true;
}
}  // namespace reflect

void LoadContext::fail(const std::string& what) const {
    // Empty parts are left out, so a message can read "a.json: object 'Ball': field 'speed':
    // expected a number, found ...".
    std::string msg = file.empty() ? std::string("data") : file;
    if (!object.empty()) msg += ": object '" + object + "'";
    if (!component.empty()) msg += ": component '" + component + "'";
    if (!field.empty()) msg += ": field '" + field + "'";
    msg += ": " + what;
    throw LoadError(msg);
}

namespace detail {

void failExpected(const LoadContext& c, const std::string& what, const Json& found) {
    c.fail("expected " + what + ", found " + describeJsonValue(found));
}

float toFloat(const Json& j, const LoadContext& c, const std::string& what) {
    if (!j.is_number()) failExpected(c, what, j);
    double d = j.get<double>();
    // Checked as a double before narrowing: 1e39 is refused here instead of overflowing the float.
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        failExpected(c, what + " no larger than " + fmt::format("{}", std::numeric_limits<float>::max()), j);
    return float(d);
}

void checkRange(const Json& j, double lo, double hi, bool whole, LoadContext& c) {
    bool ok = j.is_number();
    if (ok) {
        double d = j.get<double>();
        // Both ends are allowed. With whole set, 2.0 passes and 2.5 fails.
        ok = d >= lo && d <= hi && (!whole || std::floor(d) == d);
    }
    if (!ok)
        failExpected(c, fmt::format("{} from {} to {}", whole ? "a whole number" : "a number", lo, hi), j);
}

void checkLowerBound(const Json& j, double lo, bool strict, LoadContext& c) {
    bool ok = j.is_number();
    if (ok) {
        double d = j.get<double>();
        ok = strict ? d > lo : d >= lo;
    }
    if (!ok)
        failExpected(
            c, strict ? fmt::format("a number above {}", lo) : fmt::format("a number of {} or more", lo), j);
}

void checkEachAbove(const Json& j, size_t n, double lo, LoadContext& c) {
    bool ok = j.is_array() && j.size() == n;
    // Stops at the first bad entry; ok also guards j[i], since a wrong size never enters the loop.
    for (size_t i = 0; ok && i < n; ++i) ok = j[i].is_number() && j[i].get<double>() > lo;
    if (!ok) failExpected(c, fmt::format("{} numbers above {}", n == 3 ? "three" : std::to_string(n), lo), j);
}

void checkMinSize(const Json& j, size_t n, const std::string& what, LoadContext& c) {
    if (!j.is_array()) failExpected(c, fmt::format("a list of at least {} {}", n, what), j);
    if (j.size() < n) c.fail(fmt::format("expected at least {} {}, found {}", n, what, j.size()));
    std::string base = c.field;
    for (size_t i = 0; i < j.size(); ++i)
        if (j[i].is_null()) {
            // Names the entry in the message, such as "levels[2]". The field needn't be put back,
            // because fail() throws.
            c.field = base + "[" + std::to_string(i) + "]";
            c.fail("expected one of the " + what + ", found null");
        }
}

}  // namespace detail

namespace {
int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}
}  // namespace

void Codec<Vec4>::read(const Json& j, Vec4& v, LoadContext& c) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float out[4] = {0, 0, 0, 1};
            bool ok = true;
            for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
                int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
                if (hi < 0 || lo < 0) ok = false;
                // Two hex digits make one channel: "#ff8000" gives 255, 128 and 0, so about (1,
                // 0.502, 0), and alpha keeps its default 1. A bad digit leaves a wrong value in
                // out, but ok then stops it reaching v.
                out[k] = float(hi * 16 + lo) / 255.f;
            }
            if (ok) {
                v = Vec4(out[0], out[1], out[2], out[3]);
                return;
            }
        }
        c.fail("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
    }
    // Set first because three numbers are enough: readFloats writes only the entries present, so a
    // missing alpha stays 1.
    v.w = 1.f;
    detail::readFloats<4>(j, &v.x, c, 3);
}

namespace detail {
Component* componentOfType(GameObject* o, const TypeInfo& t) {
    if (!o) return nullptr;
    // Destroyed components may still be in the list and are passed over. The first match wins, and
    // a component of a derived type counts.
    for (auto& comp : o->components())
        if (!comp->destroyed() && comp->typeInfo().isA(t)) return comp.get();
    return nullptr;
}
std::string refPath(GameObject* o) {
    return o ? o->path() : std::string();
}
}  // namespace detail

void Codec<ObjectRef>::read(const Json& j, ObjectRef& v, LoadContext& c) {
    if (j.is_null()) {
        v = ObjectRef();
        return;
    }
    if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
        c.fail("expected a reference {\"ref\": \"path\"} or null");
    // The callback writes through this address later, so the field must not move before references
    // are resolved. The vector codec sizes its list before reading entries, which keeps their
    // addresses stable.
    ObjectRef* target = &v;
    c.deferRef(j["ref"].get<std::string>(), [target](GameObject* o) { *target = ObjectRef(o); });
}

Json Codec<ObjectRef>::write(const ObjectRef& v) {
    // Becomes JSON null, which read() turns back into an empty reference.
    if (!v) return nullptr;
    return Json{{"ref", v->path()}};
}

}  // namespace engine
