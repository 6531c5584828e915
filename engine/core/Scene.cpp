/*
 * Turns JSON scene and template files into game objects, with caches of parsed trees in front of
 * the disk. A Builder walks the entries recursively: it creates an object, or builds the template
 * the entry starts from, then lays the entry's own fields over it. References are queued during
 * the walk and resolved file by file once that file's objects exist; after-build callbacks follow,
 * and finishBuilding comes last. An error before that last step discards the new objects and is
 * rethrown. The caches, the check records and the depth counter are plain globals without locks,
 * so calls that touch them belong on one thread.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {

std::filesystem::path g_root;
// Keyed by template name relative to the root, so the entries mean nothing once the root changes;
// setRoot clears them.
std::map<std::string, Template, std::less<>> g_templates;
bool g_keepScenes = false;
std::map<std::string, std::shared_ptr<const Json>, std::less<>> g_scenes;        // by path, while kept
std::map<std::string, std::shared_ptr<const Json>, std::less<>> g_primedScenes;  // read ahead, by path

std::set<std::string, std::less<>> g_checked;   // templates built once without a fault
std::set<std::string, std::less<>> g_checking;  // being checked now: a template may name itself

// Objects nest through children and through templates that contain templates; building recurses
// over both, so the depth is counted across files and nested loads.
constexpr int kMaxObjectDepth = 256;
// A global rather than a Builder member, because reading a template field can start a check with a
// Builder of its own inside a running build.
int g_buildDepth = 0;

// Held for the length of one build call, so the counter rises and falls with the recursion, also
// when an exception unwinds it.
struct DepthGuard {
    explicit DepthGuard(const LoadContext& c) {
        if (++g_buildDepth > kMaxObjectDepth) {
            // A constructor that throws gets no destructor call, so the count is taken back here;
            // otherwise one failure would lower the limit for later loads.
            --g_buildDepth;
            c.fail("objects nested more than " + std::to_string(kMaxObjectDepth) +
                   " deep (counting the templates they contain)");
        }
    }
    ~DepthGuard() { --g_buildDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// A path hundreds of names long helps no one: keep its ends.
std::string shortPath(const std::string& path) {
    std::vector<size_t> slashes;
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] == '/') slashes.push_back(i);
    // With 8 or more slashes the first two and last two names stay: "a/b/c/d/e/f/g/h/i" becomes
    // "a/b/.../h/i".
    if (slashes.size() < 8) return path;
    return path.substr(0, slashes[1]) + "/.../" + path.substr(slashes[slashes.size() - 2] + 1);
}

bool templateFileExists(const std::string& name) {
    // The error_code overload keeps a file system error from throwing while a message is being put
    // together; such an error counts as not existing.
    std::error_code ec;
    return std::filesystem::exists(g_root / "templates" / (name + ".json"), ec);
}

// Why a template named by a file cannot be used, as the naming file's message ends.
std::string templateProblem(const std::string& name, const LoadError& e) {
    return (templateFileExists(name) ? "bad template '" : "missing template '") + name + "' (" + e.what() +
           ")";
}

// Template names are asset paths such as "blocks/wood": letters, digits, '_', '-', '.', and '/'
// between parts; nothing that climbs out of the templates folder.
bool validAssetName(std::string_view n) {
    if (n.empty() || n.front() == '/' || n.back() == '/') return false;
    size_t start = 0;
    // For "blocks/wood" the parts run 0 to 6 and 7 to 11; start then becomes 12, past the size of
    // 11, and the loop ends. A doubled slash gives an empty part and is refused.
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string_view::npos) end = n.size();
        std::string_view part = n.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char ch : part)
            if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.'))
                return false;
        start = end + 1;
    }
    return true;
}

const char* const kEntryKeys[] = {"name",     "tag",      "active", "layer",      "dontDestroyOnLoad",
                                  "position", "rotation", "scale",  "components", "children",
                                  "template"};

// A reference read before its target may exist. set stores the object once it is found, and where
// tells an error which field asked for it.
struct PendingRef {
    std::string path;
    std::function<void(GameObject*)> set;
    LoadContext where;
};

// The objects of one file: references resolve against them.
struct Scope {
    std::string file;
    std::vector<std::pair<std::string, GameObject*>> roots;  // by the name the file gives them
    std::vector<PendingRef> refs;
};

// Serves one load: it collects the objects made, the templates being entered and the callbacks to
// run. The caller builds, resolves, runs the callbacks and then finishes the objects, or calls
// discard if something threw.
class Builder {
  public:
    // Objects are built under `base` (nullptr: the scene root).
    Builder(World& w, GameObject* base) : world_(w), base_(base) {}

    // Builds one entry and, through applyProperties, its children. fileRoot marks the top entries
    // of a file, whose names can begin a reference path; prefix is the path of the parent within
    // that file.
    GameObject& build(const Json& entry, GameObject* parent, Scope& scope, const std::string& prefix,
                      bool fileRoot) {
        LoadContext ctx = context(scope, prefix);
        ctx.object = shortPath(objectPath(prefix, entry));
        DepthGuard deeper(ctx);
        ctx.object = prefix;
        if (!entry.is_object()) ctx.fail("an object entry must be a JSON object");
        for (auto& [key, value] : entry.items()) {
            (void)value;
            // Keys are checked before anything is created, so a misspelt field stops the load
            // instead of being ignored.
            if (std::find(std::begin(kEntryKeys), std::end(kEntryKeys), key) == std::end(kEntryKeys)) {
                ctx.object = objectPath(prefix, entry);
                ctx.field = key;
                ctx.fail("unknown field");
            }
        }
        GameObject* o = nullptr;
        std::string shownName;
        if (entry.contains("template")) {
            // The template is built whole, children included, before this entry's fields are
            // applied, which is what lets them override it.
            o = &fromTemplate(entry, parent, scope, prefix);
            shownName = entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>()
                                                                            : o->name();
        } else {
            // A name of the wrong type is passed over here and reaches the string codec in
            // applyProperties, where the error can name the field.
            shownName = entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>()
                                                                            : "GameObject";
            o = &world_.createBuildingObject(shownName, parent);
            // Objects directly under the base are recorded where they are created. A template root
            // goes through this same line in its nested build, so it is listed once.
            if (parent == base_) created_.push_back(o);
        }
        // Registered under the name this file gives it: an entry that renames its template's root
        // is referred to by the new name here, while the template's own references still use the
        // old one.
        if (fileRoot) scope.roots.emplace_back(shownName, o);
        std::string path = prefix.empty() ? shownName : prefix + "/" + shownName;
        applyProperties(entry, *o, scope, path);
        return *o;
    }

    // Runs after all of a file's objects are built, so a reference may point forward to an object
    // written later in the file.
    void resolve(Scope& scope) {
        for (auto& r : scope.refs) {
            GameObject* target = lookup(scope, r.path);
            if (!target)
                r.where.fail("dangling reference '" + r.path + "': no object has that path in this file");
            r.set(target);
        }
        scope.refs.clear();
    }

    // Called once per load, after references are set, and also covers callbacks queued by nested
    // templates, since they share this Builder.
    void runAfterBuild() {
        for (auto& f : afterBuild_) f();
        afterBuild_.clear();
    }

    // Undoes a failed load: every root object it made goes, hooks never having run.
    void discard() {
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
            if (world_.resolve((*it)->handle()) == *it) world_.destroyImmediate(**it);
        created_.clear();
    }

    const std::vector<GameObject*>& created() const { return created_; }

    static std::string objectPath(const std::string& prefix, const Json& entry) {
        std::string n = "GameObject";
        if (entry.is_object() && entry.contains("name") && entry["name"].is_string())
            n = entry["name"].get<std::string>();
        else if (entry.is_object() && entry.contains("template") && entry["template"].is_string())
            n = entry["template"].get<std::string>();
        return prefix.empty() ? n : prefix + "/" + n;
    }

    // The callbacks hold pointers to the scope and to this Builder, so a context must not be used
    // after either is gone.
    LoadContext context(Scope& scope, const std::string& object) {
        LoadContext c;
        c.file = scope.file;
        c.object = object;
        Scope* s = &scope;
        c.deferRef = [s](const std::string& path, std::function<void(GameObject*)> set) {
            // The context is filled in by the caller before a field is read; keep a copy for errors.
            s->refs.push_back(PendingRef{path, std::move(set), {}});
        };
        c.afterBuild = [this](std::function<void()> f) { afterBuild_.push_back(std::move(f)); };
        return c;
    }

    // Reads one field through a context that records where any reference it makes came from.
    void readField(const FieldInfo& f, Component& comp, const Json& value, LoadContext& ctx, Scope& scope) {
        // Reading a field may queue several references, as a list can. With 2 waiting before and 3
        // added, entries 2 to 4 get this field's context.
        size_t before = scope.refs.size();
        f.read(comp, value, ctx);
        for (size_t i = before; i < scope.refs.size(); ++i) {
            scope.refs[i].where = ctx;
            // The stored copy serves error messages alone, so it drops the callbacks and with them
            // the pointers they carry.
            scope.refs[i].where.deferRef = nullptr;
            scope.refs[i].where.afterBuild = nullptr;
        }
    }

    // Builds a whole template file; its references resolve inside it.
    GameObject& buildTemplate(const Template& t, GameObject* parent) {
        // Names the templates now being built, outermost first; fromTemplate searches it. The name
        // comes off afterwards, so siblings may use the same template.
        stack_.push_back(t.name);
        Scope inner;
        inner.file = "templates/" + t.name + ".json";
        GameObject& o = build(*t.tree, parent, inner, "", true);
        // Must happen while inner still exists, and before the outer entry applies its overrides:
        // a renamed root could not confuse paths written inside the template.
        resolve(inner);
        stack_.pop_back();
        return o;
    }

  private:
    GameObject& fromTemplate(const Json& entry, GameObject* parent, Scope& outer, const std::string& prefix) {
        LoadContext ctx = context(outer, objectPath(prefix, entry));
        ctx.field = "template";
        if (!entry["template"].is_string()) ctx.fail("expected a template name");
        std::string name = entry["template"].get<std::string>();
        // Catches direct and indirect cycles: if "a" starts from "b" and "b" has a child made from
        // "a", the stack holds both names when "a" comes up again.
        if (std::find(stack_.begin(), stack_.end(), name) != stack_.end())
            ctx.fail("template '" + name + "' contains itself");
        Template t;
        try {
            t = assets::loadTemplate(name);
        } catch (const LoadError& e) {
            // Reported again through the context of the entry that names the template, so the
            // message gives the place to edit as well as the cause.
            ctx.fail(templateProblem(name, e));
        }
        return buildTemplate(t, parent);
    }

    // Applies the keys that are present and leaves the rest alone, so an object from a template
    // keeps what the entry doesn't mention. The order is fixed by this code, not by the file:
    // components, then children, then the active flag.
    void applyProperties(const Json& entry, GameObject& o, Scope& scope, const std::string& path) {
        LoadContext ctx = context(scope, path);
        auto field = [&](const char* key) -> const Json* {
            // Set before the lookup, so that any failure while reading the value names this key.
            ctx.field = key;
            auto it = entry.find(key);
            return it == entry.end() ? nullptr : &*it;
        };
        if (auto* j = field("name")) {
            std::string v;
            Codec<std::string>::read(*j, v, ctx);
            o.setName(v);
        }
        if (auto* j = field("tag")) {
            std::string v;
            Codec<std::string>::read(*j, v, ctx);
            o.setTag(v);
        }
        if (auto* j = field("layer")) {
            int v = 0;
            Codec<int>::read(*j, v, ctx);
            if (v < 0 || v > 31) ctx.fail("a layer is a number from 0 to 31");
            o.setLayer(v);
        }
        if (auto* j = field("position")) {
            Vec3 v;
            Codec<Vec3>::read(*j, v, ctx);
            o.transform().setLocalPosition(v);
        }
        if (auto* j = field("rotation")) {
            Quat v;
            Codec<Quat>::read(*j, v, ctx);
            o.transform().setLocalRotation(v);
        }
        if (auto* j = field("scale")) {
            Vec3 v;
            Codec<Vec3>::read(*j, v, ctx);
            o.transform().setLocalScale(v);
        }
        if (auto* j = field("components")) {
            if (!j->is_array()) ctx.fail("expected an array of components");
            for (auto& ce : *j) addComponentEntry(ce, o, scope, path);
        }
        if (auto* j = field("children")) {
            if (!j->is_array()) ctx.fail("expected an array of object entries");
            for (auto& child : *j) build(child, &o, scope, path, false);
        }
        if (auto* j = field("active")) {
            bool v = true;
            Codec<bool>::read(*j, v, ctx);
            o.setActive(v);
        }
        if (auto* j = field("dontDestroyOnLoad")) {
            bool v = false;
            Codec<bool>::read(*j, v, ctx);
            if (v) {
                // This also refuses a template whose root sets the flag when it is used as a child
                // or spawned under a parent.
                if (o.parent()) ctx.fail("only an object at the scene root can survive scene loads");
                o.dontDestroyOnLoad();
            }
        }
    }

    void addComponentEntry(const Json& ce, GameObject& o, Scope& scope, const std::string& path) {
        LoadContext ctx = context(scope, path);
        ctx.field = "components";
        if (!ce.is_object()) ctx.fail("a component entry must be a JSON object with a \"type\"");
        auto typeIt = ce.find("type");
        if (typeIt == ce.end() || !typeIt->is_string()) ctx.fail("a component entry needs a \"type\" name");
        std::string typeName = typeIt->get<std::string>();
        ctx.field.clear();
        ctx.component = typeName;
        const TypeInfo* type = reflect::find(typeName);
        if (!type) ctx.fail("unknown component type");
        if (!type->create) ctx.fail("this type cannot be added to an object");
        // An override of a template names a component the object already has: set its fields.
        Component* comp = nullptr;
        // The match is on the exact type, not a derived one, and the first live component wins.
        // Two entries of one type on the same object therefore end up on one component, the later
        // values replacing the earlier.
        for (auto& c : o.components())
            if (!c->destroyed() && &c->typeInfo() == type) {
                comp = c.get();
                break;
            }
        if (!comp) comp = &o.addComponent(type->create());
        for (auto& [key, value] : ce.items()) {
            if (key == "type") continue;
            ctx.field = key;
            // Handled ahead of the type's own fields, so a reflected field called "enabled" would
            // not be reached from a file.
            if (key == "enabled") {
                bool on = true;
                Codec<bool>::read(value, on, ctx);
                comp->setEnabled(on);
                continue;
            }
            const FieldInfo* f = type->field(key);
            if (!f) ctx.fail("unknown field");
            readField(*f, *comp, value, ctx, scope);
        }
    }

    // For "Tower/Top" the slash is at 5: "Tower" picks a root and "Top" is searched below it.
    // Where roots share a name, a bare name gives the first, while a longer path moves on to the
    // next root if the first lacks the rest.
    static GameObject* lookup(Scope& scope, const std::string& path) {
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
        for (auto& [name, root] : scope.roots) {
            if (name != first) continue;
            if (slash == std::string::npos) return root;
            Transform* t = root->transform().find(std::string_view(path).substr(slash + 1));
            if (t) return &t->gameObject();
        }
        return nullptr;
    }

    World& world_;
    GameObject* base_;
    std::vector<GameObject*> created_;
    std::vector<std::string> stack_;
    std::vector<std::function<void()>> afterBuild_;
};

}  // namespace

void Codec<Template>::read(const Json& j, Template& v, LoadContext& c) {
    if (j.is_null()) {
        // Null is a valid value and leaves the field with an empty template, which instantiate
        // refuses.
        v = Template{};
        return;
    }
    if (!j.is_string()) c.fail("expected a template name");
    std::string name = j.get<std::string>();
    // Checked now, with the file that names it, rather than when play first spawns it.
    try {
        v = assets::loadTemplate(name);
        // The check may read further template fields and come back here; the record of checks in
        // progress ends such a circle.
        scene::check(v);
    } catch (const LoadError& e) {
        c.fail(templateProblem(name, e));
    }
}

namespace assets {

void setRoot(const std::filesystem::path& root) {
    g_root = root;
    clearCache();
}

const std::filesystem::path& root() {
    return g_root;
}

// A cached template is returned before the name or the disk is looked at. Copies share one parsed
// tree. Failures are not cached, so a corrupted file can be mended and loaded again.
Template loadTemplate(const std::string& name) {
    if (auto it = g_templates.find(name); it != g_templates.end()) return it->second;
    std::string shown = "templates/" + name + ".json";
    if (!validAssetName(name)) throw LoadError(shown + ": not a valid template name");
    auto file = g_root / "templates" / (name + ".json");
    if (!std::filesystem::exists(file)) throw LoadError(shown + ": no such template");
    Json tree = readJsonFile(file, shown);
    if (!tree.is_object()) throw LoadError(shown + ": a template is one object entry");
    Template t{name, std::make_shared<const Json>(std::move(tree))};
    g_templates.emplace(name, t);
    return t;
}

std::filesystem::path scenePath(const std::string& nameOrPath) {
    std::filesystem::path p(nameOrPath);
    // A slash or a .json ending marks a path, used as it stands. A bare name such as "menu"
    // becomes scenes/menu.json under the root.
    if (nameOrPath.find('/') != std::string::npos || p.extension() == ".json") return p;
    return g_root / "scenes" / (nameOrPath + ".json");
}

void clearCache() {
    g_templates.clear();
    // Checks are forgotten with the trees, since the files may differ when read again. Templates
    // already handed out keep their trees alive through the shared pointer.
    g_checked.clear();
    g_scenes.clear();
    g_primedScenes.clear();
}

std::map<std::string, std::shared_ptr<const Json>, std::less<>> readTemplateFiles() {
    std::map<std::string, std::shared_ptr<const Json>, std::less<>> out;
    const auto folder = g_root / "templates";
    std::error_code ec;
    // A missing folder or a failed step sets ec and ends the walk; what was read so far is still
    // returned.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto& file = it->path();
        if (file.extension() != ".json" || !it->is_regular_file(ec)) continue;
        // templates/blocks/wood.json gives "blocks/wood", with forward slashes on every platform,
        // matching the names used in files.
        std::string name = std::filesystem::relative(file, folder, ec).replace_extension().generic_string();
        if (ec || !validAssetName(name)) continue;
        try {
            out.emplace(name,
                        std::make_shared<const Json>(readJsonFile(file, "templates/" + name + ".json")));
        } catch (const LoadError&) {
            // Left for its first load, which names the file and the place.
        }
    }
    return out;
}

void primeTemplate(const std::string& name, std::shared_ptr<const Json> tree) {
    // Unusable input is dropped without an error, so the ordinary load meets the problem and
    // reports it.
    if (!tree || !tree->is_object() || !validAssetName(name)) return;
    g_templates.emplace(name, Template{name, std::move(tree)});
}

void primeSceneFile(const std::filesystem::path& file, std::shared_ptr<const Json> tree) {
    // Assignment replaces an earlier tree that was never used, unlike primeTemplate, which keeps
    // the first. The key is the path's text, so the load must spell the path the same way.
    if (tree) g_primedScenes[file.string()] = std::move(tree);
}

bool keepSceneFiles(bool on) {
    bool was = g_keepScenes;
    g_keepScenes = on;
    // Turning it off drops the kept trees, so the next load sees the disk. The old setting is
    // returned so that a caller can put it back.
    if (!on) g_scenes.clear();
    return was;
}

}  // namespace assets

namespace scene {

namespace {
std::string shownName(const std::filesystem::path& file) {
    std::error_code ec;
    auto rel = std::filesystem::relative(file, assets::root(), ec);
    // A file under the root is shown relative to it, as in scenes/menu.json; one outside would
    // start with ".." and is shown as it was given.
    if (!ec && !rel.empty() && rel.native().rfind("..", 0) != 0) return rel.generic_string();
    return file.generic_string();
}
}  // namespace

std::vector<GameObject*> load(World& world, const std::filesystem::path& file) {
    std::string shown = shownName(file);
    // Owning the tree here keeps it valid through the whole build, even if the caches are cleared
    // meanwhile.
    std::shared_ptr<const Json> kept;
    if (g_keepScenes)
        if (auto it = g_scenes.find(file.string()); it != g_scenes.end()) kept = it->second;
    if (!kept) {
        if (auto it = g_primedScenes.find(file.string()); it != g_primedScenes.end()) {
            // Taken out of the map, so a tree read ahead serves one load. While scenes are being
            // kept, it moves on to that cache instead of being lost.
            kept = std::move(it->second);
            g_primedScenes.erase(it);
        } else {
            kept = std::make_shared<const Json>(readJsonFile(file, shown));
        }
        if (g_keepScenes) g_scenes.emplace(file.string(), kept);
    }
    const Json& doc = *kept;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        throw LoadError(shown + ": a scene file is {\"objects\": [ ... ]}");
    for (auto& [key, value] : doc.items()) {
        (void)value;
        if (key != "objects") throw LoadError(shown + ": field '" + key + "': unknown field");
    }
    Builder b(world, nullptr);
    Scope scope;
    scope.file = shown;
    std::vector<GameObject*> roots;
    try {
        for (auto& entry : doc["objects"]) roots.push_back(&b.build(entry, nullptr, scope, "", true));
        b.resolve(scope);
        b.runAfterBuild();
    } catch (...) {
        b.discard();
        throw;
    }
    // Comes after all roots are built and linked, because discard relies on no hook having run.
    // From here on a failure is no longer undone by this function.
    for (auto* r : roots) world.finishBuilding(*r);
    return roots;
}

GameObject& instantiate(World& world, const Template& t, GameObject* parent, const Vec3* position,
                        const Quat* rotation) {
    if (!t.tree) throw LoadError("instantiate: the template is empty");
    // The parent is the Builder's base, so the new root is recorded and a failed spawn can be
    // removed. With a null base, a root made under a parent would not be listed.
    Builder b(world, parent);
    GameObject* o = nullptr;
    try {
        o = &b.buildTemplate(t, parent);
        b.runAfterBuild();
    } catch (...) {
        b.discard();
        throw;
    }
    // The pose is set before finishBuilding, so the object is already in place when building ends.
    // A null pointer keeps the pose stored in the template.
    if (position) o->transform().setPosition(*position);
    if (rotation) o->transform().setRotation(*rotation);
    world.finishBuilding(*o);
    return *o;
}

GameObject* tryInstantiate(World& world, const Template& t, GameObject* parent, std::string& error) {
    try {
        return &instantiate(world, t, parent, nullptr, nullptr);
    } catch (const LoadError& e) {
        error = e.what();
        return nullptr;
    }
}

void check(const Template& t) {
    // A template already being checked counts as fine here, because the outer check of the same
    // name is still running and will report its faults. Without this, a template with a field
    // naming itself would recurse.
    if (!t.tree || g_checked.count(t.name) || g_checking.count(t.name)) return;
    g_checking.insert(t.name);
    try {
        // Built aside and never woken: no hook runs, nothing reaches the caller's world.
        World scratch;
        Builder b(scratch, nullptr);
        try {
            b.buildTemplate(t, nullptr);
            b.runAfterBuild();
        } catch (...) {
            b.discard();
            throw;
        }
        b.discard();
    } catch (...) {
        // A failed template is not marked as checked, so the next check builds it again and throws
        // again.
        g_checking.erase(t.name);
        throw;
    }
    g_checking.erase(t.name);
    g_checked.insert(t.name);
}

// Reads the trees without building anything. Each hop looks at one entry's components, then moves
// to the template it starts from; children are not searched.
bool rootHas(const Template& t, const TypeInfo& type) {
    std::shared_ptr<const Json> entry = t.tree;
    // The hop limit ends a chain that loops, such as "a" from "b" from "a", since no build stack
    // guards this walk.
    for (int hops = 0; entry && entry->is_object() && hops < kMaxObjectDepth; ++hops) {
        if (auto cs = entry->find("components"); cs != entry->end() && cs->is_array())
            for (auto& ce : *cs)
                if (ce.is_object() && ce.contains("type") && ce["type"].is_string())
                    if (auto* found = reflect::find(ce["type"].get<std::string>()); found && found->isA(type))
                        return true;
        auto base = entry->find("template");
        if (base == entry->end() || !base->is_string()) break;
        try {
            entry = assets::loadTemplate(base->get<std::string>()).tree;
        } catch (const LoadError&) {
            // A base that cannot be loaded ends the search with false rather than an error.
            break;
        }
    }
    return false;
}

void validate(const std::filesystem::path& file) {
    World scratch;
    // Goes through load in full, so unlike check it also finishes the objects, and it uses up a
    // tree read ahead for this path.
    load(scratch, file);
}

}  // namespace scene

}  // namespace engine
