// The one list of stored keys: the README's list says the same, and the game spells no key itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "game/shared/StoredKeys.h"

namespace keys = game::keys;

namespace {

const std::filesystem::path kRoot = std::filesystem::path(TUMBRELIX_ASSET_DIR).parent_path();

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names in backquotes in the README's item about a store's file, from its "- `FILE`" line to
// the next item; a numbered family is given by its first members ("LevelStars1", ...).
std::set<std::string> readmeKeys(const std::string& readme, const std::string& file) {
    const size_t from = readme.find("- `" + file + "`");
    if (from == std::string::npos) return {};
    const size_t to = readme.find("\n- ", from + 1);
    const std::string item = readme.substr(from, to - from);
    std::set<std::string> out;
    const std::regex quoted("`([A-Za-z]+)[0-9]*`");
    for (std::sregex_iterator i(item.begin(), item.end(), quoted), end; i != end; ++i) out.insert((*i)[1]);
    return out;
}

std::set<std::string> headerKeys(keys::Store store) {
    std::set<std::string> out;
    for (const keys::StoredKey& k : keys::kAll)
        if (k.store == store) out.insert(std::string(k.name));
    return out;
}

}  // namespace

TEST(StoredKeys, TheReadmeListsEveryKeyOfEachStoreAndNoOther) {
    const std::string readme = readAll(kRoot / "README.md");
    ASSERT_FALSE(readme.empty());
    std::set<std::string> plain = readmeKeys(readme, "prefs.db");
    std::set<std::string> secure = readmeKeys(readme, "secure.db");
    plain.erase("prefs");  // the file's own name
    secure.erase("secure");
    EXPECT_EQ(plain, headerKeys(keys::Store::Plain));
    EXPECT_EQ(secure, headerKeys(keys::Store::Protected));
}

TEST(StoredKeys, NamesAreUniqueAndNoneStartsAnother) {
    // A numbered family ("LevelStars" + n) must not catch a key of its own name's start.
    for (const keys::StoredKey& a : keys::kAll)
        for (const keys::StoredKey& b : keys::kAll) {
            if (&a == &b) continue;
            EXPECT_NE(a.name, b.name);
            if (a.numbered) {
                EXPECT_FALSE(b.name.starts_with(a.name)) << a.name << " / " << b.name;
            }
        }
}

TEST(StoredKeys, TheGameSpellsNoKeyInAStoreCall) {
    // A key written as a literal at a store call is one the list above does not know of. (The
    // command line's options are read with get, has and getLong, which stay out of the pattern.)
    const std::regex literal(R"(\b(getInt|setInt|getBool|setBool|setLong|hasKey|deleteKey)\(")");
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kRoot / "game")) {
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (std::regex_search(line, literal))
                found.push_back(std::filesystem::relative(e.path(), kRoot).string() + ":" +
                                std::to_string(n));
    }
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}
