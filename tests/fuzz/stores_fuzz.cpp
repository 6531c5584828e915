// The stores reading files somebody else wrote: a real pair of stores is made once, then each input
// damages a copy of it (a whole file replaced, or the bytes of stored rows rewritten) and the stores
// open it and read everything back. They must warn and carry on, never crash.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/core/Log.h"
#include "engine/storage/Database.h"
#include "engine/storage/SecureSchema.h"
#include "engine/storage/Stores.h"

namespace {
namespace fs = std::filesystem;
using namespace engine::storage;

constexpr detail::Column kPrefsColumns[] = {{"name", "TEXT", true, 1}, {"value", "", true, 0}};
constexpr detail::TableShape kPrefsShape{
    "prefs", kPrefsColumns,
    "CREATE TABLE prefs (name TEXT NOT NULL PRIMARY KEY, value NOT NULL) WITHOUT ROWID"};

const fs::path& pristine() {
    static const fs::path dir = [] {
        fs::path d = fuzz::scratch() / "pristine";
        fs::remove_all(d);
        Stores s(d);
        s.plain().setInt("TimesLaunched", 3);
        s.plain().setString("LocalizationLanguage", "German");
        s.secure().setInt("LevelSet", 4);
        s.secure().setInt("Score", 120);
        s.secure().setBool("RatePromptDone", true);
        s.secure().setLong("NextReward", 1234567890123);
        s.keepLastGoodCopy();
        return d;
    }();
    return dir;
}

std::string hex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Rewrites one column of every row with the input's bytes, as a blob.
void rewriteRows(const fs::path& file, const detail::TableShape& shape, const char* column,
                 const uint8_t* data, size_t size) {
    detail::Database db;
    std::string why;
    if (db.openFile(file, shape, "fuzz", why) != detail::OpenResult::Ok) return;
    db.exec(std::string("UPDATE OR IGNORE ") + std::string(shape.name) + " SET " + column + " = X'" +
                hex(data, size) + "'",
            why);
    db.close();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::log::setStderrLevel(engine::LogLevel::Error);
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const fs::path work = fuzz::scratch() / "work";
    fs::remove_all(work);
    fs::copy(pristine(), work, fs::copy_options::recursive);
    const uint8_t mode = data[0] % 8;
    ++data, --size;
    switch (mode) {
        case 0:
            fuzz::writeFile(work / "secure.db", data, size);
            break;
        case 1:
            fuzz::writeFile(work / "prefs.db", data, size);
            break;
        case 2:
            fuzz::writeFile(work / "secure.key", data, size);
            break;
        case 3:
            rewriteRows(work / "secure.db", detail::secure_schema::kShape, "value", data, size);
            break;
        case 4:
            rewriteRows(work / "secure.db", detail::secure_schema::kShape, "name", data, size);
            break;
        case 5:
            rewriteRows(work / "prefs.db", kPrefsShape, "value", data, size);
            break;
        case 6:
            fuzz::writeFile(work / "secure.db.lastgood", data, size), fs::remove(work / "secure.db");
            break;
        default:
            fuzz::writeFile(work / "prefs.db.lastgood", data, size), fs::remove(work / "prefs.db");
            break;
    }
    Stores s(work);
    for (const auto& e : s.secure().entries()) s.secure().hasKey(e.key);
    for (const auto& [k, v] : s.plain().entries()) s.plain().getInt(k, 0);
    s.secure().getInt("LevelSet", 0);
    s.secure().getLong("NextReward", 0);
    s.plain().getString("LocalizationLanguage", "");
    s.secure().setInt("Score", 121);  // writing after damage must work too
    return 0;
}
