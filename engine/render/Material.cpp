/*
 * Stores materials by name and reads them, and property blocks, from JSON. Lookups go through
 * findMaterial(), which loads materials.json from the asset root when needed and searches it
 * before the materials registered in code. parseMaterial() and the property block codec both hand
 * their entries to readProperty(), so the two accept the same property syntax. The registry is
 * shared state without a lock, so calls from several threads need outside ordering.
 */
#include "engine/render/Material.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine::render {

Vec4 PropertySet::colour(std::string_view name, const Vec4& fallback) const {
    auto it = colours_.find(name);
    return it == colours_.end() ? fallback : it->second;
}

TextureRef PropertySet::texture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

float PropertySet::getFloat(std::string_view name, float fallback) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? fallback : it->second;
}

void PropertySet::clear() {
    colours_.clear();
    textures_.clear();
    floats_.clear();
}

// Every material starts with these two properties, so JSON that omits them still yields a white
// base colour and a smoothness of 0.3.
Material::Material(std::string name) : name_(std::move(name)) {
    props_.setColour(prop::kBaseColour, Vec4(1.f));
    props_.setFloat(prop::kSmoothness, 0.3f);
}

namespace {

// The two maps are kept apart so that a change of asset root can empty data without losing what
// was registered in code.
struct Registry {
    std::map<std::string, MaterialRef, std::less<>> code;
    std::map<std::string, MaterialRef, std::less<>> data;
    std::filesystem::path dataRoot;
    bool dataLoaded = false;
    MaterialRef fallback;
};

// Built on the first call, so it is ready even when another static's initialiser registers a
// material.
Registry& registry() {
    static Registry r;
    return r;
}

int loadInto(const std::filesystem::path& file, std::vector<std::string>& errors,
             std::map<std::string, MaterialRef, std::less<>>& into);

void ensureData() {
    auto& r = registry();
    const auto& root = assets::root();
    if (r.dataLoaded && r.dataRoot == root) return;
    // Marked before the file is read, so a missing or broken file is tried once per root and not
    // again on each lookup.
    r.dataLoaded = true;
    r.dataRoot = root;
    // Cleared before the early returns, so materials of the previous root do not outlive the
    // switch.
    r.data.clear();
    if (root.empty()) return;
    auto file = root / "materials.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::vector<std::string> errors;
    loadInto(file, errors, r.data);
    for (auto& e : errors) log::error("{}", e);
}

// Separates the two meanings of a string: one starting with '#' is a colour, any other is taken as
// a texture name. An array is always a colour.
bool isColourJson(const Json& v) {
    if (v.is_string()) {
        auto s = v.get<std::string>();
        return !s.empty() && s[0] == '#';
    }
    return v.is_array();
}

}  // namespace

// The JSON type, not the key, decides which map receives the value: a number goes to the floats, a
// colour to the colours, a texture name or null to the textures. A smoothness of 1.4 is stored as
// 1.
void readProperty(const std::string& key, const Json& value, PropertySet& into, LoadContext& where) {
    std::string prop = key;
    // The local prop does not hide the namespace here, because name lookup before :: ignores
    // variables.
    if (key == "colour" || key == "color") prop = prop::kBaseColour;
    if (key == "emission") prop = prop::kEmission;
    if (key == "smoothness") prop = prop::kSmoothness;
    if (value.is_number()) {
        float f = 0.f;
        Codec<float>::read(value, f, where);
        if (prop == prop::kSmoothness) f = std::clamp(f, 0.f, 1.f);
        into.setFloat(prop, f);
    } else if (isColourJson(value)) {
        Vec4 c;
        Codec<Vec4>::read(value, c, where);
        into.setColour(prop, c);
    } else if (value.is_string()) {
        TextureRef t;
        Codec<TextureRef>::read(value, t, where);
        into.setTexture(prop, t);
    } else if (value.is_null()) {
        into.setTexture(prop, nullptr);
    } else {
        where.fail(std::string("expected a colour, a number or a texture name, found ") + value.type_name());
    }
}

MaterialRef parseMaterial(const std::string& name, const Json& j, LoadContext& where) {
    if (!j.is_object()) where.fail(std::string("expected an object, found ") + j.type_name());
    auto m = std::make_shared<Material>(name);
    const std::string base = where.field;
    for (auto& [key, value] : j.items()) {
        where.field = base.empty() ? key : base + "." + key;
        // A flag of the material itself, not a property, so it is taken out here; readProperty()
        // would reject a boolean.
        if (key == "transparent") {
            bool on = false;
            Codec<bool>::read(value, on, where);
            m->setTransparent(on);
            continue;
        }
        readProperty(key, value, m->properties(), where);
    }
    where.field = base;
    return m;
}

namespace {
int loadInto(const std::filesystem::path& file, std::vector<std::string>& errors,
             std::map<std::string, MaterialRef, std::less<>>& into) {
    std::ifstream in(file);
    if (!in) {
        errors.push_back(file.string() + ": cannot be read");
        return 0;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
    Json doc = Json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        errors.push_back(file.string() + ": not valid JSON");
        return 0;
    }
    if (!doc.is_object()) {
        errors.push_back(file.string() + ": expected an object of materials by name");
        return 0;
    }
    int added = 0;
    for (auto& [name, entry] : doc.items()) {
        LoadContext where;
        where.file = file.string();
        where.object = name;
        // Caught per entry, so one bad material is reported while the rest still load.
        try {
            // The right side is evaluated before into[name], so a throw adds no null entry and
            // leaves an earlier material of that name in place.
            into[name] = parseMaterial(name, entry, where);
            ++added;
        } catch (const LoadError& e) {
            errors.push_back(e.what());
        }
    }
    return added;
}
}  // namespace

// Fills the code map, so an entry of the same name in materials.json still wins in findMaterial().
int loadMaterials(const std::filesystem::path& file, std::vector<std::string>& errors) {
    return loadInto(file, errors, registry().code);
}

// Created on first use and shared by all callers: changing its properties changes it for each of
// them. A "Default" from data or code is seen by findMaterial() but not here.
MaterialRef defaultMaterial() {
    auto& r = registry();
    if (!r.fallback) {
        r.fallback = std::make_shared<Material>("Default");
        r.fallback->setColour(Vec4(0.92f, 0.92f, 0.92f, 1.f));
    }
    return r.fallback;
}

MaterialRef findMaterial(const std::string& name) {
    auto& r = registry();
    if (name.empty()) return nullptr;
    // The data file wins: whoever edits a material there sees the change.
    ensureData();
    if (auto it = r.data.find(name); it != r.data.end()) return it->second;
    if (auto it = r.code.find(name); it != r.code.end()) return it->second;
    if (name == "Default") return defaultMaterial();
    return nullptr;
}

void registerMaterial(const MaterialRef& m) {
    if (!m || m->name().empty()) {
        log::warn("registerMaterial: a null or unnamed material was ignored");
        return;
    }
    // Replaces an earlier entry of that name; references already handed out keep pointing to the
    // old material.
    registry().code[m->name()] = m;
}

std::vector<std::string> materialNames() {
    ensureData();
    auto& r = registry();
    // The set sorts the names and drops those present in both maps. "Default" is seeded because
    // findMaterial() answers to it even when nothing is registered.
    std::set<std::string> names{"Default"};
    for (auto& [n, m] : r.code) names.insert(n);
    for (auto& [n, m] : r.data) names.insert(n);
    return {names.begin(), names.end()};
}

}  // namespace engine::render

namespace engine {
void Codec<render::MaterialRef>::read(const Json& j, render::MaterialRef& v, LoadContext& c) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) c.fail(std::string("expected a material name, found ") + j.type_name());
    auto m = render::findMaterial(j.get<std::string>());
    if (!m) c.fail("unknown material '" + j.get<std::string>() + "' (not in code nor in materials.json)");
    v = m;
}

void Codec<render::PropertyBlock>::read(const Json& j, render::PropertyBlock& v, LoadContext& c) {
    if (!j.is_object()) c.fail(std::string("expected an object of properties, found ") + j.type_name());
    // Emptied first, so the block ends up with what the JSON lists and no leftovers.
    v.clear();
    const std::string base = c.field;
    for (auto& [key, value] : j.items()) {
        c.field = base + "." + key;
        render::readProperty(key, value, v, c);
    }
    c.field = base;
}

// Merges the three maps into one flat object with no note of kind, since readProperty() picks the
// map from each value's JSON type.
Json Codec<render::PropertyBlock>::write(const render::PropertyBlock& v) {
    Json out = Json::object();
    for (auto& [n, col] : v.colours()) out[n] = Codec<Vec4>::write(col);
    for (auto& [n, f] : v.floats()) out[n] = Codec<float>::write(f);
    for (auto& [n, t] : v.textures()) out[n] = Codec<render::TextureRef>::write(t);
    return out;
}
}  // namespace engine
