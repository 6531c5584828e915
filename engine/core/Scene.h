// Data files: scenes (assets/scenes/<name>.json) and templates (assets/templates/<path>.json).
//
// An object entry:
//   {"name": "Tower", "tag": "Obstacles", "active": true, "layer": 0, "dontDestroyOnLoad": false,
//    "position": [0, 1, 0], "rotation": [0, 45, 0], "scale": [1, 1, 1],
//    "components": [{"type": "Spinner", "speed": 90}],
//    "children": [ ...object entries... ]}
// An entry may instead start from a template and override it:
//   {"template": "blocks/wood", "position": [0, 1, 0], "components": [{"type": "Spinner", "speed": 5}]}
// Overrides replace the template root's name, tag, active flag, layer and pose; a component entry
// whose type the template root already has sets fields on it, another type is added; children
// are appended. A scene file is {"objects": [ ...entries... ]}; a template file is one entry.
// References between objects, {"ref": "Tower/Top"}, are paths of names inside the same file (a
// template's paths start at its root's name).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {

class GameObject;
class World;

// A loaded template, ready to be copied into the world.
struct Template {
    std::string name;                  // e.g. "blocks/wood"
    std::shared_ptr<const Json> tree;  // the template's root entry
    explicit operator bool() const { return tree != nullptr; }
};

template <>
struct Codec<Template> {
    static void read(const Json& j, Template& v, LoadContext& c);
    static Json write(const Template& v) { return v.tree ? Json(v.name) : Json(nullptr); }
};

namespace assets {
// The folder holding scenes/, templates/ and the other data files.
void setRoot(const std::filesystem::path& root);
const std::filesystem::path& root();
// Loads and caches a template file; throws LoadError when it is missing or not valid JSON. What
// it builds is checked by scene::check (a scene file naming a template in a field does that).
Template loadTemplate(const std::string& name);
std::filesystem::path scenePath(const std::string& nameOrPath);
void clearCache();
// While on, each scene file is parsed once and its tree reused by later loads of the same path,
// for tools that build one scene many times over; off (the default), every load reads the file,
// so an edited scene shows on its next load. Returns the previous setting.
bool keepSceneFiles(bool on);

// Reading ahead, on another thread while the window opens: the files are read and parsed there,
// and the trees handed in here on the loading thread afterwards.
// Every template file under templates/ whose name is a template name, by name; a file that cannot
// be read or parsed is left out, so that its first load reports it as it always does. Reads only
// the files and the root (which must not change meanwhile).
std::map<std::string, std::shared_ptr<const Json>, std::less<>> readTemplateFiles();
// A template's tree read ahead: its first load takes it rather than the file. A name already
// loaded keeps what it has.
void primeTemplate(const std::string& name, std::shared_ptr<const Json> tree);
// A scene file's tree read ahead: the next load of that path builds from it rather than reading
// the file again (once: a later load reads the file, so an edited scene shows).
void primeSceneFile(const std::filesystem::path& file, std::shared_ptr<const Json> tree);
}  // namespace assets

// Builds scene and template files into a world.
namespace scene {
// Adds every object of a scene file to the world; returns the roots it made. Throws LoadError.
std::vector<GameObject*> load(World& world, const std::filesystem::path& file);
// Adds a copy of a template; its stored pose is kept unless a pose is given. Throws LoadError.
GameObject& instantiate(World& world, const Template& t, GameObject* parent, const Vec3* position,
                        const Quat* rotation);
// The same, for play: a bad template leaves `error` naming its file, object and field, and builds
// nothing.
GameObject* tryInstantiate(World& world, const Template& t, GameObject* parent, std::string& error);
// Builds a template aside, once per template, and throws the LoadError it would give when spawned.
void check(const Template& t);
// Whether the template's root object carries a component of `type` (or of a type derived from it),
// counting the template its root starts from.
bool rootHas(const Template& t, const TypeInfo& type);
// Builds a scene file in a scratch world and throws its LoadError, if any; the world is untouched.
void validate(const std::filesystem::path& file);
}  // namespace scene

}  // namespace engine
