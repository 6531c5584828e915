/*
 * Loads ability records and ability lists from JSON, checks them strictly and hands out shared
 * pointers to the results. A load looks in the cache first, then checks the name, reads the file,
 * parses it and stores the outcome only if everything passed, so a failed load goes back to the
 * file next time. A list gets its records through the ability codec, which calls loadAbility here,
 * so lists and single lookups share the same objects. The load functions throw, while the find
 * functions turn a LoadError into null and a message.
 */
#include "game/abilities/AbilityAssets.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

#include "engine/core/JsonFile.h"
#include "engine/core/Scene.h"
#include "game/shared/NoOfBalls.h"

namespace game::abilities {

namespace {

using engine::Json;
using engine::LoadContext;
using engine::LoadError;

// Records of one asset root: a test or a tool that points the root elsewhere reads afresh.
struct Cache {
    std::filesystem::path root;
    // Records and lists have separate maps although their files share one folder: the function
    // called, not the file, decides which kind a name is read as.
    std::map<std::string, AbilityRef, std::less<>> records;
    std::map<std::string, AbilityListRef, std::less<>> lists;
};

// Returns the cache for the current asset root, emptying it first when the root has changed since
// the last call. A record still held elsewhere stays alive through that holder's own shared
// pointer.
Cache& cache() {
    static Cache c;
    if (c.root != engine::assets::root()) {
        c = Cache{};
        c.root = engine::assets::root();
    }
    return c;
}

// Asset names are plain file names: nothing that reaches out of the abilities folder.
bool validName(std::string_view n) {
    // Dots are allowed characters, so ".." would pass the loop below and has to be refused by
    // itself; "a/b" fails there on its slash.
    if (n.empty() || n == "." || n == "..") return false;
    for (char ch : n)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.'))
            return false;
    return true;
}

std::string shownAs(const std::string& name) {
    return "abilities/" + name + ".json";
}

Json readAsset(const std::string& name) {
    const std::string shown = shownAs(name);
    if (!validName(name)) throw LoadError(shown + ": not a valid ability asset name");
    const auto file = engine::assets::root() / "abilities" / (name + ".json");
    if (!std::filesystem::exists(file)) throw LoadError(shown + ": no such file");
    return engine::readJsonFile(file, shown);
}

// Sets the field name before reading, so a codec that fails reports the right field. The name
// stays set afterwards, and the range checks in parseAbility rely on that when they call
// where.fail without naming a field.
template <class T>
void readField(const Json& j, const char* key, T& into, LoadContext& where) {
    where.field = key;
    engine::Codec<T>::read(j, into, where);
}

}  // namespace

// Reads and checks each key by itself first, then the fields that depend on each other, then the
// required ones. The later checks wait for the end of the loop so that they do not depend on the
// order of the keys. A required field whose null gets through its codec still counts as missing.
Ability parseAbility(const std::string& assetName, const Json& j, const std::string& shown) {
    LoadContext where;
    where.file = shown;
    where.object = assetName;
    // A record names no other object of its file; templates and textures come from their folders.
    where.deferRef = [&where](const std::string&, const std::function<void(engine::GameObject*)>&) {
        where.fail("a record cannot refer to scene objects");
    };
    where.afterBuild = [](const std::function<void()>& f) { f(); };
    if (!j.is_object())
        where.fail("expected a record {\"Name\": ..., \"Uses\": ...}, found " + engine::describeJsonValue(j));
    Ability a;
    a.assetName = assetName;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "Name") {
            readField(v, "Name", a.Name, where);
        } else if (key == "Icon") {
            readField(v, "Icon", a.Icon, where);
        } else if (key == "GlowColor") {
            readField(v, "GlowColor", a.GlowColor, where);
        } else if (key == "Rarity") {
            readField(v, "Rarity", a.Rarity, where);
        } else if (key == "Uses") {
            readField(v, "Uses", a.Uses, where);
            if (a.Uses < 1) where.fail("expected at least 1 use, found " + std::to_string(a.Uses));
        } else if (key == "AlternativeProjectile") {
            readField(v, "AlternativeProjectile", a.AlternativeProjectile, where);
        } else if (key == "OnlyShootAlternative") {
            readField(v, "OnlyShootAlternative", a.OnlyShootAlternative, where);
        } else if (key == "ShouldSpawnMultiple") {
            readField(v, "ShouldSpawnMultiple", a.ShouldSpawnMultiple, where);
        } else if (key == "NumberOfProjectiles") {
            readField(v, "NumberOfProjectiles", a.NumberOfProjectiles, where);
            // A typo of 1000 would fill the screen with balls and stall the physics.
            if (a.NumberOfProjectiles < 1 || a.NumberOfProjectiles > 12)
                where.fail("expected a whole number from 1 to 12, found " +
                           std::to_string(a.NumberOfProjectiles));
        } else if (key == "spreadOffset") {
            readField(v, "spreadOffset", a.spreadOffset, where);
        } else if (key == "ExtraForce") {
            readField(v, "ExtraForce", a.ExtraForce, where);
        } else {
            where.field = key;
            where.fail("an ability record has no such field");
        }
    }
    if (a.AlternativeProjectile && engine::scene::rootHas(a.AlternativeProjectile, NoOfBalls::staticType())) {
        // A level or boss template: each armed shot would drop a whole level's obstacles.
        where.field = "AlternativeProjectile";
        where.fail(
            "'" + a.AlternativeProjectile.name +
            "' is a level template (it has NoOfBalls); expected a projectile such as abilities/heavyBall");
    }
    if (a.OnlyShootAlternative && !a.AlternativeProjectile) {
        where.field = "OnlyShootAlternative";
        where.fail("set without an AlternativeProjectile: the shot would fire nothing");
    }
    // Without these the ability shows no name or icon on its badge and glow, and its shot count is
    // a guess; the other fields have a default that means "no change to the shot".
    for (const char* key : {"Name", "Icon", "Uses"})
        if (!j.contains(key) || j[key].is_null()) {
            where.field = key;
            where.fail("missing: every ability record sets Name, Icon and Uses");
        }
    return a;
}

AbilityRef loadAbility(const std::string& name) {
    auto& c = cache();
    if (auto it = c.records.find(name); it != c.records.end()) return it->second;
    Json j = readAsset(name);
    auto record = std::make_shared<const Ability>(parseAbility(name, j, shownAs(name)));
    cache().records.emplace(name, record);
    return record;
}

// Keeps the order of the file, which matters: AbilityManager takes the first entry whose Rarity is
// at most its roll of 0 to 99. With rarities 40 then 0, a roll of 55 picks the first and a roll of
// 20 the second; with the 0 entry in front, it would win every roll.
AbilityListRef loadAbilityList(const std::string& name) {
    auto& c = cache();
    if (auto it = c.lists.find(name); it != c.lists.end()) return it->second;
    const std::string shown = shownAs(name);
    Json j = readAsset(name);
    LoadContext where;
    where.file = shown;
    where.object = name;
    if (!j.is_object()) where.fail("expected {\"Abilities\": [...]}, found " + engine::describeJsonValue(j));
    // Comes before the lookup below so that a misspelt key such as "abilities" is reported by name
    // and not as a missing list.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "Abilities") {
            where.field = it.key();
            where.fail("an ability list has no such field");
        }
    auto list = std::make_shared<AllGameplayAbilities>();
    list->assetName = name;
    where.field = "Abilities";
    auto entries = j.find("Abilities");
    if (entries == j.end()) where.fail("missing: the list of ability asset names");
    // An empty array passes and gives a list from which nothing is ever picked.
    if (!entries->is_array())
        where.fail("expected an array of ability asset names, found " + engine::describeJsonValue(*entries));
    for (size_t i = 0; i < entries->size(); ++i) {
        where.field = "Abilities[" + std::to_string(i) + "]";
        AbilityRef record;
        // Reads the record's file unless it is cached. A bad record is reported against the list's
        // file and index, "Abilities[2]" for the third entry.
        engine::Codec<AbilityRef>::read((*entries)[i], record, where);
        // The codec accepts null as "no ability", which a list entry may not be.
        if (!record) where.fail("expected an ability asset name, found null");
        list->Abilities.push_back(std::move(record));
    }
    cache().lists.emplace(name, list);
    return list;
}

// `error` is left untouched on success, so callers must test the returned pointer and not the
// string. Exceptions other than LoadError pass through.
AbilityRef findAbility(const std::string& name, std::string& error) {
    try {
        return loadAbility(name);
    } catch (const LoadError& e) {
        error = e.what();
        return nullptr;
    }
}

AbilityListRef findAbilityList(const std::string& name, std::string& error) {
    try {
        return loadAbilityList(name);
    } catch (const LoadError& e) {
        error = e.what();
        return nullptr;
    }
}

void clearCache() {
    cache() = Cache{};
}

}  // namespace game::abilities
