// The protected store against someone editing secure.db by hand.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "StorageTestSupport.h"
#include "engine/storage/ProtectedStore.h"

using engine::LogLevel;
using engine::storage::ProtectedStore;
using namespace storage_test;

namespace {

// Ids of the rows in secure.db, read while the store is closed.
std::vector<std::string> rowIds(const fs::path& db) {
    // The temporary RawDb lives until the end of this statement, so the result is complete before
    // it is destroyed.
    return RawDb(db).column("SELECT id FROM secure");
}

// The ids in the file do not tell the test which key they belong to, so it finds a row by
// comparing the ids from before and after a single set.
std::string onlyNewId(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    for (const auto& id : after)
        if (std::find(before.begin(), before.end(), id) == before.end()) return id;
    // ADD_FAILURE records the failure and carries on. FAIL would not compile here, since it
    // returns without a value from a function that must return a string.
    ADD_FAILURE() << "no new row";
    return {};
}

}  // namespace

// One way of tampering with a closed store, together with the typed read that must then fall back
// to 99.
struct TamperCase {
    const char* name;
    // Edits the file given the ids of the "coins" row and of another row ("gems").
    std::function<void(RawDb&, const std::string& coins, const std::string& gems)> edit;
    // Reads "coins" back, expecting the default 99 (as the matching type).
    std::function<int64_t(ProtectedStore&)> read;
};

TEST(ProtectedStore, AValueEditedOutsideTheGameReadsAsAbsentWithOneWarning) {
    const TamperCase cases[] = {
        {"a byte of the value changed",
         [](RawDb& db, const std::string& coins, const std::string&) {
             auto ids = db.column("SELECT id FROM secure ORDER BY id");
             auto values = db.column("SELECT value FROM secure ORDER BY id");
             // Both columns are read in id order, so the position of the id is also the position
             // of its value. If coins were not among the ids the index would equal the size, and
             // at() would throw.
             std::string blob = values.at(size_t(std::find(ids.begin(), ids.end(), coins) - ids.begin()));
             // Flips a single bit, the smallest change there is. The blob must be longer than 30
             // bytes for this index to be valid.
             blob[30] = char(blob[30] ^ 0x01);
             db.execWith("UPDATE secure SET value = ?1 WHERE id = ?2", {blob, coins});
         },
         [](ProtectedStore& s) { return int64_t(s.getInt("coins", 99)); }},
        {"another row's value copied onto it",
         [](RawDb& db, const std::string& coins, const std::string& gems) {
             // The copied value is one the store wrote itself for gems, so it is intact. What has
             // to be noticed is that it sits under the wrong id.
             db.execWith("UPDATE secure SET value = (SELECT value FROM secure WHERE id = ?2) WHERE id = ?1",
                         {coins, gems});
         },
         [](ProtectedStore& s) { return int64_t(s.getInt("coins", 99)); }},
        {"read back as another type", [](RawDb&, const std::string&, const std::string&) {},
         [](ProtectedStore& s) { return s.getLong("coins", 99); }},
    };
    for (const TamperCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one case's edit out of the next.
        TempDir dir;
        const fs::path db = dir / "secure.db";
        std::string coins, gems;
        {
            // gems is written and the store closed before coins is added. The first id list then
            // holds only gems, and the one id that is new in the second list must be coins.
            ProtectedStore s(dir.path());
            ASSERT_TRUE(s.setInt("gems", 1234567));
        }
        auto before = rowIds(db);
        {
            ProtectedStore s(dir.path());
            ASSERT_TRUE(s.setInt("coins", 7654321));
        }
        coins = onlyNewId(before, rowIds(db));
        gems = before.at(0);
        {
            // The raw connection ends with this block, before the store opens the file again.
            RawDb raw(db);
            c.edit(raw, coins, gems);
        }

        // Capturing starts before the store opens, so a warning given on opening would count
        // towards the single one allowed.
        LogCapture log;
        ProtectedStore s(dir.path());
        EXPECT_EQ(c.read(s), 99);
        EXPECT_EQ(log.count(LogLevel::Warning), 1) << log.all();
        EXPECT_EQ(log.count(LogLevel::Warning, {"'coins'"}), 1) << log.all();
        // Both numbers are long and distinctive, so finding either in the log can only mean that a
        // stored value was printed.
        EXPECT_EQ(log.all().find("7654321"), std::string::npos) << "a value reached the log";
        EXPECT_EQ(log.all().find("1234567"), std::string::npos) << "a value reached the log";
        EXPECT_EQ(s.getInt("gems", 0), 1234567);  // the other row is untouched
        // Setting the key again makes it readable.
        EXPECT_TRUE(s.setInt("coins", 3));
        EXPECT_EQ(s.getInt("coins", 99), 3);
    }
}

TEST(ProtectedStore, NoKeyOrValueIsInTheClearOnDisk) {
    TempDir dir;
    const std::string key = "premium_currency_balance";
    // All eight bytes differ, so the two byte orders give different search strings.
    const int64_t value = 0x0123456789ABCDEF;
    {
        ProtectedStore s(dir.path());
        ASSERT_TRUE(s.setLong(key, value));
        ASSERT_TRUE(s.setInt("unlocked_level", 31337));
        ASSERT_TRUE(s.setBool("no_ads_bought", true));
        // While open the rows may still be in the write-ahead log; after closing they are in secure.db.
        std::string bytes = readBytes(dir / "secure.db") + readBytes(dir / "secure.db-wal");
        EXPECT_EQ(bytes.find(key), std::string::npos);
    }
    const std::string bytes = readBytes(dir / "secure.db") + readBytes(dir / "secure.db-wal");
    // Searching an empty string would find nothing and let the checks below pass without testing
    // anything.
    ASSERT_GT(bytes.size(), 0u);
    std::string littleEndian(8, '\0'), bigEndian(8, '\0');
    for (int i = 0; i < 8; ++i) {
        // The cast to char keeps the low eight bits of each shift. For i = 0 that is 0xEF, which
        // goes to littleEndian[0] and bigEndian[7].
        littleEndian[size_t(i)] = char(uint64_t(value) >> (8 * i));
        bigEndian[size_t(7 - i)] = char(uint64_t(value) >> (8 * i));
    }
    // The numbers are searched for as decimal text too, since a value could be stored as digits
    // instead of raw bytes.
    for (const std::string& needle : {key, std::string("unlocked_level"), std::string("no_ads_bought"),
                                      std::to_string(value), std::string("31337"), littleEndian, bigEndian})
        EXPECT_EQ(bytes.find(needle), std::string::npos) << "found in the clear: " << needle;

    // And the game still reads them back, with their names, through the key.
    ProtectedStore s(dir.path());
    auto entries = s.entries();
    ASSERT_EQ(entries.size(), 3u);
    // The entries come back sorted by key name and not in the order they were set, which was
    // premium_currency_balance first.
    EXPECT_EQ(entries[0].key, "no_ads_bought");
    EXPECT_EQ(entries[0].value, "true");
    EXPECT_EQ(entries[1].key, key);
    EXPECT_EQ(entries[1].value, std::to_string(value));
    EXPECT_EQ(entries[2].key, "unlocked_level");
    EXPECT_EQ(entries[2].type, "int");
}
