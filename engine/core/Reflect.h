// Reflection: each component type describes its fields and its methods callable by name, in one
// describe function next to the class:
//
//   class Spinner : public engine::Component {
//       TUMBRELIX_COMPONENT(Spinner)
//   public:
//       float speed = 90.f;
//       void reverse() { speed = -speed; }
//   };
//   TUMBRELIX_DESCRIBE(Spinner) {
//       t.field("speed", &Spinner::speed);
//       t.method("Reverse", &Spinner::reverse);
//   }
//
// A type is registered on first use of Spinner::staticType(). Each module lists its types in its
// register function (engine/<module>/Module.h, platform/Module.h, game/Module.h), and the program
// calls those at start-up, so scene files can name every type before any code has touched it.
#pragma once

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Arg.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Math.h"

namespace engine {

using Json = nlohmann::json;

// A rejected data file: the message names the file, the object, the component and the field.
class LoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class GameObject;
class LoadContext;

enum class ArgKind { None, Int, String };

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> read;
    std::function<Json(const Component&)> write;
};

struct MethodInfo {
    std::string name;
    ArgKind kind = ArgKind::None;
    std::function<void(Component&, const Arg&)> call;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // Component::k*Phase bits of the per-frame hooks the type overrides.
    uint8_t phases = Component::kAllPhases;

    const FieldInfo* field(std::string_view n) const;    // searches the bases too
    const MethodInfo* method(std::string_view n) const;  // searches the bases too
    bool isA(const TypeInfo& other) const;
};

namespace reflect {
void add(TypeInfo* type);
const TypeInfo* find(std::string_view name);
std::vector<const TypeInfo*> all();
// Calls a method by name on one component. Returns false when it has no such method. An argument
// of the wrong kind is reported in the log and the call is skipped; a method without a parameter
// takes any argument and ignores it.
bool call(Component& c, std::string_view method, const Arg& arg);
}  // namespace reflect

// ---- Reading and writing field values -------------------------------------------------------

// Context of a load: names where it is for error messages and collects references to resolve once
// every object of the file exists.
class LoadContext {
  public:
    std::string file;
    std::string object;
    std::string component;
    std::string field;

    [[noreturn]] void fail(const std::string& what) const;
    // A reference by path inside the file; resolved after the whole tree is built.
    std::function<void(const std::string& path, std::function<void(GameObject*)> set)> deferRef;
    // Asset lookups (templates, textures, clips) go through here so tests can point elsewhere.
    std::function<void(std::function<void()>)> afterBuild;
};

template <class T, class Enable = void>
struct Codec;  // read(const Json&, T&, LoadContext&) and write(const T&) -> Json

namespace detail {
inline const char* typeName(const Json& j) {
    return j.type_name();
}
// "expected <what>, found <the value>".
[[noreturn]] void failExpected(const LoadContext& c, const std::string& what, const Json& found);
// A number that fits a float; anything else fails saying `what` was expected.
float toFloat(const Json& j, const LoadContext& c, const std::string& what);
// The limits a describe function can put on a field (see TypeBuilder::range and minSize).
void checkRange(const Json& j, double lo, double hi, bool whole, LoadContext& c);
void checkLowerBound(const Json& j, double lo, bool strict, LoadContext& c);
void checkEachAbove(const Json& j, size_t n, double lo, LoadContext& c);
void checkMinSize(const Json& j, size_t n, const std::string& what, LoadContext& c);
}  // namespace detail

template <>
struct Codec<bool> {
    static void read(const Json& j, bool& v, LoadContext& c) {
        if (!j.is_boolean()) detail::failExpected(c, "true or false", j);
        v = j.get<bool>();
    }
    static Json write(bool v) { return v; }
};

// Whole numbers that fit the field's type; a value out of its range is refused, never wrapped.
template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void read(const Json& j, T& v, LoadContext& c) {
        using Limits = std::numeric_limits<T>;
        if (j.is_number_unsigned()) {
            if (std::in_range<T>(j.get<uint64_t>())) {
                v = T(j.get<uint64_t>());
                return;
            }
        } else if (j.is_number_integer()) {
            if (std::in_range<T>(j.get<int64_t>())) {
                v = T(j.get<int64_t>());
                return;
            }
        } else if (j.is_number_float()) {
            // 2^digits bounds the type exactly, where Limits::max() would round up as a double.
            double d = j.get<double>(), top = std::ldexp(1.0, Limits::digits);
            if (std::floor(d) == d && d < top && d >= (Limits::is_signed ? -top : 0.0)) {
                v = T(d);
                return;
            }
        }
        detail::failExpected(
            c,
            "a whole number from " + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max()),
            j);
    }
    static Json write(T v) { return v; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void read(const Json& j, T& v, LoadContext& c) {
        if constexpr (std::is_same_v<T, float>) {
            v = detail::toFloat(j, c, "a number");
        } else {
            if (!j.is_number()) detail::failExpected(c, "a number", j);
            v = j.get<T>();
        }
    }
    // Floats print as their shortest form (0.1, not 0.10000000149011612).
    static Json write(T v) {
        if constexpr (std::is_same_v<T, float>)
            return std::strtod(fmt::format("{}", v).c_str(), nullptr);
        else
            return v;
    }
};

template <>
struct Codec<std::string> {
    static void read(const Json& j, std::string& v, LoadContext& c) {
        if (!j.is_string()) detail::failExpected(c, "a string", j);
        v = j.get<std::string>();
    }
    static Json write(const std::string& v) { return v; }
};

namespace detail {
template <int N>
void readFloats(const Json& j, float* out, LoadContext& c, int minCount = N) {
    const std::string what = "an array of " + std::to_string(N) + " numbers";
    if (!j.is_array() || int(j.size()) < minCount || int(j.size()) > N) detail::failExpected(c, what, j);
    for (size_t i = 0; i < j.size(); ++i) out[i] = toFloat(j[i], c, what);
}
}  // namespace detail

template <>
struct Codec<Vec2> {
    static void read(const Json& j, Vec2& v, LoadContext& c) { detail::readFloats<2>(j, &v.x, c); }
    static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct Codec<Vec3> {
    static void read(const Json& j, Vec3& v, LoadContext& c) { detail::readFloats<3>(j, &v.x, c); }
    static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct Codec<Vec4> {
    static void read(const Json& j, Vec4& v, LoadContext& c);
    static Json write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations are Euler angles in degrees.
template <>
struct Codec<Quat> {
    static void read(const Json& j, Quat& v, LoadContext& c) {
        Vec3 e;
        detail::readFloats<3>(j, &e.x, c);
        v = eulerDegrees(e);
    }
    static Json write(const Quat& v) { return Codec<Vec3>::write(toEulerDegrees(v)); }
};

template <class T>
struct Codec<std::vector<T>> {
    static void read(const Json& j, std::vector<T>& v, LoadContext& c) {
        if (!j.is_array()) detail::failExpected(c, "an array", j);
        v.clear();
        v.resize(j.size());
        std::string base = c.field;
        for (size_t i = 0; i < j.size(); ++i) {
            c.field = base + "[" + std::to_string(i) + "]";
            Codec<T>::read(j[i], v[i], c);
        }
        c.field = base;
    }
    static Json write(const std::vector<T>& v) {
        Json out = Json::array();
        for (auto& e : v) out.push_back(Codec<T>::write(e));
        return out;
    }
};

// Object references: {"ref": "Path/To/Object"} (a path of names inside the file) or null.
template <>
struct Codec<ObjectRef> {
    static void read(const Json& j, ObjectRef& v, LoadContext& c);
    static Json write(const ObjectRef& v);
};

namespace detail {
Component* componentOfType(GameObject* o, const TypeInfo& t);
std::string refPath(GameObject* o);
}  // namespace detail

// Component references: the same {"ref": path}; the object there must carry a T.
template <class T>
struct Codec<Ref<T>> {
    static void read(const Json& j, Ref<T>& v, LoadContext& c) {
        if (j.is_null()) {
            v = Ref<T>();
            return;
        }
        if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
            c.fail("expected a reference {\"ref\": \"path\"} or null");
        LoadContext where = c;
        Ref<T>* target = &v;
        c.deferRef(j["ref"].get<std::string>(), [target, where](GameObject* obj) {
            auto* comp = detail::componentOfType(obj, T::staticType());
            if (!comp) where.fail("object '" + detail::refPath(obj) + "' has no " + T::staticType().name);
            *target = Ref<T>(static_cast<T*>(comp));
        });
    }
    static Json write(const Ref<T>& v) {
        if (!v) return nullptr;
        return Json{{"ref", detail::refPath(&v->gameObject())}};
    }
};

// Enumerations: describe the names once with TUMBRELIX_ENUM_NAMES.
template <class E>
struct EnumNames;  // static const std::vector<std::pair<E, const char*>>& names();

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(const Json& j, E& v, LoadContext& c) {
        if (j.is_string()) {
            for (auto& [val, n] : EnumNames<E>::names())
                if (j.get<std::string>() == n) {
                    v = val;
                    return;
                }
        }
        std::string allowed;
        for (auto& [val, n] : EnumNames<E>::names()) allowed += std::string(allowed.empty() ? "" : ", ") + n;
        c.fail("expected one of: " + allowed);
    }
    static Json write(E v) {
        for (auto& [val, n] : EnumNames<E>::names())
            if (val == v) return n;
        return int(v);
    }
};

// ---- Describing a type ------------------------------------------------------------------------

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F>
    TypeBuilder& field(const char* name, F T::*member) {
        lastNumber_ = std::is_arithmetic_v<F> && !std::is_same_v<F, bool>;
        lastWhole_ = std::is_integral_v<F>;
        info_.fields.push_back(FieldInfo{
            name,
            [member](Component& c, const Json& j, LoadContext& ctx) {
                Codec<F>::read(j, static_cast<T&>(c).*member, ctx);
            },
            [member](const Component& c) { return Codec<F>::write(static_cast<const T&>(c).*member); }});
        return *this;
    }
    // A field read through a getter and written through a setter: member functions, or callables
    // taking (const T&) and (T&, F).
    template <class F, class G, class S>
    TypeBuilder& property(const char* name, G getter, S setter) {
        lastNumber_ = std::is_arithmetic_v<F> && !std::is_same_v<F, bool>;
        lastWhole_ = std::is_integral_v<F>;
        info_.fields.push_back(FieldInfo{name,
                                         [setter](Component& c, const Json& j, LoadContext& ctx) {
                                             F v{};
                                             Codec<F>::read(j, v, ctx);
                                             std::invoke(setter, static_cast<T&>(c), v);
                                         },
                                         [getter](const Component& c) {
                                             return Codec<F>::write(
                                                 std::invoke(getter, static_cast<const T&>(c)));
                                         }});
        return *this;
    }
    // Limits on the field described just before, checked whenever a file sets it; the message says
    // what was expected ("a whole number from 1 to 1000"):
    //   t.field("noOfBalls", &NoOfBalls::noOfBalls).range(1, 1000);
    // A number field only; whole-number fields refuse fractions as before.
    TypeBuilder& range(double lo, double hi) {
        assert(lastNumber_ && "range() follows a number field");
        wrapLast([lo, hi, whole = lastWhole_](auto& inner, Component& c, const Json& j, LoadContext& ctx) {
            detail::checkRange(j, lo, hi, whole, ctx);
            inner(c, j, ctx);
        });
        return *this;
    }
    // A number field that must be above `lo` (a mass, a radius) or at least `lo` (drag, friction).
    TypeBuilder& above(double lo) { return lowerBound(lo, true); }
    TypeBuilder& atLeast(double lo) { return lowerBound(lo, false); }
    // A vector field (Vec3) every part of which must be above `lo` (a box's size).
    TypeBuilder& eachAbove(double lo) {
        wrapLast([lo](auto& inner, Component& c, const Json& j, LoadContext& ctx) {
            detail::checkEachAbove(j, 3, lo, ctx);
            inner(c, j, ctx);
        });
        return *this;
    }
    // A list field that needs at least `n` entries, none of them null; `what` names the entries in
    // the message ("expected at least 4 level templates, found 2").
    TypeBuilder& minSize(size_t n, std::string what = "entries") {
        wrapLast([n, what = std::move(what)](auto& inner, Component& c, const Json& j, LoadContext& ctx) {
            detail::checkMinSize(j, n, what, ctx);
            inner(c, j, ctx);
        });
        return *this;
    }
    // A check of the value once read, for what the data alone cannot say; it fails through
    // ctx.fail, which already names the file, the object, the component and the field.
    TypeBuilder& check(std::function<void(const T&, LoadContext&)> f) {
        wrapLast([f = std::move(f)](auto& inner, Component& c, const Json& j, LoadContext& ctx) {
            inner(c, j, ctx);
            f(static_cast<const T&>(c), ctx);
        });
        return *this;
    }
    TypeBuilder& method(const char* name, void (T::*m)()) {
        info_.methods.push_back(
            MethodInfo{name, ArgKind::None, [m](Component& c, const Arg&) { (static_cast<T&>(c).*m)(); }});
        return *this;
    }
    TypeBuilder& method(const char* name, void (T::*m)(int)) {
        info_.methods.push_back(MethodInfo{name, ArgKind::Int, [m](Component& c, const Arg& a) {
                                               (static_cast<T&>(c).*m)(std::get<int>(a));
                                           }});
        return *this;
    }
    TypeBuilder& method(const char* name, void (T::*m)(const std::string&)) {
        info_.methods.push_back(MethodInfo{name, ArgKind::String, [m](Component& c, const Arg& a) {
                                               (static_cast<T&>(c).*m)(std::get<std::string>(a));
                                           }});
        return *this;
    }
    TypeBuilder& method(const char* name, void (T::*m)(std::string)) {
        info_.methods.push_back(MethodInfo{name, ArgKind::String, [m](Component& c, const Arg& a) {
                                               (static_cast<T&>(c).*m)(std::get<std::string>(a));
                                           }});
        return *this;
    }
    TypeBuilder& base(const TypeInfo& b) {
        info_.base = &b;
        return *this;
    }

  private:
    TypeBuilder& lowerBound(double lo, bool strict) {
        assert(lastNumber_ && "above() and atLeast() follow a number field");
        wrapLast([lo, strict](auto& inner, Component& c, const Json& j, LoadContext& ctx) {
            detail::checkLowerBound(j, lo, strict, ctx);
            inner(c, j, ctx);
        });
        return *this;
    }
    template <class W>
    void wrapLast(W wrap) {
        assert(!info_.fields.empty() && "a field limit follows a field");
        FieldInfo& f = info_.fields.back();
        f.read = [inner = std::move(f.read), wrap](Component& c, const Json& j, LoadContext& ctx) {
            wrap(inner, c, j, ctx);
        };
    }

    TypeInfo& info_;
    bool lastNumber_ = false;
    bool lastWhole_ = false;
};

namespace detail {
template <class T>
std::function<std::unique_ptr<Component>()> factory() {
    if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
        return {};
    else
        return [] { return std::unique_ptr<Component>(new T()); };
}

// From the types of &T::fixedUpdate, &T::update and &T::lateUpdate: a hook the type leaves alone
// is still Component's own.
template <class Fixed, class Update, class Late>
constexpr uint8_t phasesOf() {
    using Inherited = void (Component::*)();
    return uint8_t((std::is_same_v<Fixed, Inherited> ? 0 : Component::kFixedPhase) |
                   (std::is_same_v<Update, Inherited> ? 0 : Component::kUpdatePhase) |
                   (std::is_same_v<Late, Inherited> ? 0 : Component::kLatePhase));
}
}  // namespace detail

}  // namespace engine

// Inside the class body: declares the type's reflection entry points.
#define TUMBRELIX_COMPONENT(Type)                         \
  public:                                                 \
    static const ::engine::TypeInfo& staticType();        \
    const ::engine::TypeInfo& typeInfo() const override { \
        return staticType();                              \
    }                                                     \
    static void describe(::engine::TypeBuilder<Type>& t); \
                                                          \
  private:

// In one .cpp file: the describe function body follows the macro; `t` is the builder. The type
// enters the registry on the first call of staticType() (a module's register function makes it).
#define TUMBRELIX_DESCRIBE(Type)                                                                          \
    const ::engine::TypeInfo& Type::staticType() {                                                        \
        static ::engine::TypeInfo* info = [] {                                                            \
            auto* i = new ::engine::TypeInfo();                                                           \
            i->name = #Type;                                                                              \
            i->create = ::engine::detail::factory<Type>();                                                \
            i->phases = ::engine::detail::phasesOf<decltype(&Type::fixedUpdate), decltype(&Type::update), \
                                                   decltype(&Type::lateUpdate)>();                        \
            ::engine::TypeBuilder<Type> b(*i);                                                            \
            Type::describe(b);                                                                            \
            ::engine::reflect::add(i);                                                                    \
            return i;                                                                                     \
        }();                                                                                              \
        return *info;                                                                                     \
    }                                                                                                     \
    void Type::describe([[maybe_unused]] ::engine::TypeBuilder<Type>& t)

#define TUMBRELIX_ENUM_NAMES(E, ...)                                            \
    template <>                                                                 \
    struct engine::EnumNames<E> {                                               \
        static const std::vector<std::pair<E, const char*>>& names() {          \
            static const std::vector<std::pair<E, const char*>> n{__VA_ARGS__}; \
            return n;                                                           \
        }                                                                       \
    };
