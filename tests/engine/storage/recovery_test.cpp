// Damaged, emptied and mismatched store files: what the player is told, what is set aside, and that the
// progress of the last good copy comes back.
#include <ctime>
#include <functional>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "StorageTestSupport.h"
#include "engine/storage/Stores.h"

using engine::LogLevel;
using engine::storage::Stores;
using namespace storage_test;

namespace {

// Gives the time in the layout the warning uses, 19 characters, so the two can be compared as
// text. localtime_r fills the caller's struct instead of a shared one.
std::string localTime(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

void flipByte(const fs::path& p, size_t at) {
    std::string bytes = readBytes(p);
    // XOR with 1 always changes the byte. at() throws for an offset past the end, before anything
    // is written back.
    bytes.at(at) = char(bytes[at] ^ 0x01);
    writeBytes(p, bytes);
}

// The suffixes (".damaged-...") of the files set aside for `name`, without their -wal/-shm companions.
std::vector<std::string> asideSuffixes(const fs::path& dir, const std::string& name) {
    std::vector<std::string> out;
    for (const fs::path& p : filesStartingWith(dir, name + ".damaged-")) {
        // Cutting off the store's name leaves only the suffix, so the suffixes of secure.db and
        // secure.key can be compared directly.
        const std::string s = p.filename().string().substr(name.size());
        if (!s.ends_with("-wal") && !s.ends_with("-shm")) out.push_back(s);
    }
    return out;
}

// The unnamed namespace keeps this type apart from the DamageCase in store_test.cpp, which has
// other fields.
struct DamageCase {
    const char* name;
    bool secure;       // which store it hits
    const char* said;  // what the warning says went wrong
    std::function<void(const fs::path& dir)> damage;
};

// Each row damages a closed store in its own way. The text in said has to appear word for word in
// the warning, and the name becomes part of the test's name, so it may hold only letters, digits
// and underscores.
const DamageCase kDamage[] = {
    {"ZeroFilledKey", true, "secure.key does not match",
     [](const fs::path& d) { writeBytes(d / "secure.key", std::string(32, '\0')); }},
    {"FlippedKeyByte", true, "secure.key does not match",
     [](const fs::path& d) { flipByte(d / "secure.key", 7); }},
    {"EmptySecureDb", true, "secure.db is damaged (the file is empty (0 bytes))",
     [](const fs::path& d) { writeBytes(d / "secure.db", ""); }},
    {"EmptyPrefsDb", false, "prefs.db is damaged (the file is empty (0 bytes))",
     [](const fs::path& d) { writeBytes(d / "prefs.db", ""); }},
    {"TruncatedSecureDb", true, "secure.db is damaged",
     [](const fs::path& d) { fs::resize_file(d / "secure.db", fs::file_size(d / "secure.db") / 2); }},
    {"TruncatedPrefsDb", false, "prefs.db is damaged",
     [](const fs::path& d) { fs::resize_file(d / "prefs.db", 100); }},
    {"MissingKey", true, "secure.key is missing", [](const fs::path& d) { fs::remove(d / "secure.key"); }},
};

// The bool says whether a last good copy was made before the damage.
class DamagedStore : public ::testing::TestWithParam<std::tuple<DamageCase, bool>> {};

// Fills both stores, optionally makes a copy, sets newer values, damages one file and reopens. The
// store that was hit must come back with the copied values or empty, while the other one keeps its
// newest values.
TEST_P(DamagedStore, IsSetAsideAndComesBackFromTheLastGoodCopy) {
    const auto& [c, withCopy] = GetParam();
    TempDir dir;
    std::time_t before = 0, after = 0;
    {
        Stores s(dir.path());
        ASSERT_TRUE(s.secure().setInt("LevelSet", 4));
        ASSERT_TRUE(s.secure().setInt("Score", 120));
        ASSERT_TRUE(s.plain().setInt("TimesLaunched", 3));
        if (withCopy) {
            // The clock is read on both sides of the copy because the second may change in
            // between. The time in the warning may then match either reading.
            before = std::time(nullptr);
            ASSERT_TRUE(s.keepLastGoodCopy());
            after = std::time(nullptr);
        }
        // Progress made after the copy: lost with the damaged store, and only that.
        ASSERT_TRUE(s.secure().setInt("Score", 150));
        ASSERT_TRUE(s.plain().setInt("TimesLaunched", 5));
    }
    const std::string damaged = c.secure ? "secure.db" : "prefs.db";
    c.damage(dir.path());
    // Read after the damage, since the file set aside must hold exactly these bytes. For
    // MissingKey the database itself is still whole.
    const std::string damagedBytes = fs::exists(dir / damaged) ? readBytes(dir / damaged) : "";

    // Starts after the first session has closed, so only messages from the reopening are counted.
    LogCapture log;
    {
        Stores s(dir.path());
        EXPECT_EQ(log.count(LogLevel::Error), 0) << log.all();
        // The cause, the place the files went and what was restored must all be in this one
        // warning. The checks below search its text.
        ASSERT_EQ(log.count(LogLevel::Warning), 1) << log.all();
        const std::string warning = log.all();
        EXPECT_NE(warning.find(c.said), std::string::npos) << warning;

        // Set aside: the database (and for the protected store its key) under one suffix.
        auto suffixes = asideSuffixes(dir.path(), damaged);
        ASSERT_EQ(suffixes.size(), 1u) << warning;
        EXPECT_TRUE(std::regex_match(suffixes[0], std::regex(R"(\.damaged-\d{8}-\d{6})"))) << suffixes[0];
        EXPECT_NE(warning.find((dir / damaged).string() + suffixes[0]), std::string::npos) << warning;
        EXPECT_EQ(readBytes(dir / (damaged + suffixes[0])), damagedBytes);
        // With the key missing there is no key file to move. The string_view makes this compare
        // the text and not the pointers.
        if (c.secure && std::string_view(c.name) != "MissingKey") {
            // Sharing a suffix keeps the old key and the old database recognisable as a pair.
            EXPECT_EQ(asideSuffixes(dir.path(), "secure.key"), suffixes);
            EXPECT_NE(warning.find("moved both aside"), std::string::npos) << warning;
        }

        if (withCopy) {
            const std::string restored = c.secure
                                             ? "restored secure.db and secure.key from the last good copy of "
                                             : "restored prefs.db from the last good copy of ";
            const size_t at = warning.find(restored);
            ASSERT_NE(at, std::string::npos) << warning;
            // Takes the 19 characters that follow the phrase, which is the length of a time
            // written as 2001-02-03 04:05:06.
            const std::string when = warning.substr(at + restored.size(), 19);
            EXPECT_TRUE(when == localTime(before) || when == localTime(after)) << warning;
            EXPECT_NE(warning.find(c.secure ? "2 values (LevelSet, Score)" : "1 value (TimesLaunched)"),
                      std::string::npos)
                << warning;
        } else {
            EXPECT_NE(warning.find("there is no last good copy, so "), std::string::npos) << warning;
        }

        // Only the damaged store goes back. A secure case with a copy expects level 4, score 120
        // and launches 5; a prefs case with a copy expects 4, 150 and 3. Without a copy the
        // damaged store's values read as the default 0.
        const int level = c.secure ? (withCopy ? 4 : 0) : 4;
        const int score = c.secure ? (withCopy ? 120 : 0) : 150;
        const int launches = c.secure ? 5 : (withCopy ? 3 : 0);
        EXPECT_EQ(s.secure().getInt("LevelSet", 0), level);
        EXPECT_EQ(s.secure().getInt("Score", 0), score);
        EXPECT_EQ(s.plain().getInt("TimesLaunched", 0), launches);
        EXPECT_TRUE(s.secure().savesToDisk());
        EXPECT_TRUE(s.plain().savesToDisk());
        // Written into the recovered store so that the next opening can show it was really saved.
        ASSERT_TRUE(s.secure().setInt("Score", 200));
    }
    // The store put back is a sound one: the next start says nothing and keeps what was set.
    log.clear();
    Stores s(dir.path());
    EXPECT_EQ(s.secure().getInt("Score", 0), 200);
    EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0) << log.all();
}

// Combine runs each row of kDamage with and without a copy, so the 7 rows give 14 tests.
INSTANTIATE_TEST_SUITE_P(Stores, DamagedStore,
                         ::testing::Combine(::testing::ValuesIn(kDamage), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_WithCopy" : "_WithoutCopy");
                         });

}  // namespace

// A store from before the key check reads as it did and gets the check; a wrong key is then caught, and
// even without the check an unreadable store is not taken for an empty one.
TEST(Stores, AStoreWithoutACheckValueStaysReadableAndGetsOne) {
    for (bool checkWritten : {true, false}) {
        SCOPED_TRACE(checkWritten ? "check written on first open" : "changed key before any new open");
        TempDir dir;
        {
            Stores s(dir.path());
            ASSERT_TRUE(s.secure().setInt("LevelSet", 6));
        }
        // Run after the store has closed. The rows in the secure table stay as they were; only the
        // table with the check value goes.
        RawDb(dir / "secure.db").exec("DROP TABLE secure_meta");
        // When false, the key changes while secure_meta is still gone, so no stored check value
        // can reveal the mismatch.
        if (checkWritten) {
            {
                LogCapture log;
                // Opened in an inner block so that it is closed again before RawDb looks into the
                // file.
                Stores s(dir.path());
                EXPECT_EQ(s.secure().getInt("LevelSet", 0), 6);
                EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0) << log.all();
            }
            EXPECT_EQ(RawDb(dir / "secure.db").column("SELECT value FROM secure_meta").size(), 1u);
        }
        flipByte(dir / "secure.key", 0);
        LogCapture log;
        Stores s(dir.path());
        // Both phrases must be in the same warning: the key does not match, and nothing was there
        // to restore.
        EXPECT_EQ(log.count(LogLevel::Warning, {"secure.key does not match", "there is no last good copy"}),
                  1)
            << log.all();
        EXPECT_EQ(s.secure().getInt("LevelSet", 0), 0);
        // New rows do not sit beside the old ones: those went aside with their key.
        ASSERT_TRUE(s.secure().setInt("LevelSet", 1));
        // Reads the file beside the open store. One row means only the value just set is there.
        EXPECT_EQ(RawDb(dir / "secure.db").column("SELECT id FROM secure").size(), 1u);
    }
}

TEST(Stores, TheLastGoodCopyKeepsItsKeyPrivateAndTheRestoredStoreDoesNotHoldIt) {
    TempDir dir;
    {
        Stores s(dir.path());
        ASSERT_TRUE(s.secure().setInt("LevelSet", 3));
        // A copy cut short by a crash leaves a side file behind; it does not get in the way.
        writeBytes(dir / "secure.db.lastgood.tmp", "half a copy");
        ASSERT_TRUE(s.keepLastGoodCopy());
    }
    // The leftover side file was used up or replaced while the new copy was made, so nothing of it
    // stays behind.
    EXPECT_FALSE(fs::exists(dir / "secure.db.lastgood.tmp"));
    struct stat st {};
    ASSERT_EQ(stat((dir / "secure.db.lastgood").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode. 0600 leaves reading and writing to the owner
    // alone, which matters because the copy can bring back the key.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Saved before the file is overwritten with zeros, as the reference for the restored key.
    const std::string key = readBytes(dir / "secure.key");
    writeBytes(dir / "secure.key", std::string(32, '\0'));
    {
        Stores s(dir.path());
        EXPECT_EQ(s.secure().getInt("LevelSet", 0), 3);
    }
    // The bytes on disk were zeros, so the original key can only have come back out of the last
    // good copy.
    EXPECT_EQ(readBytes(dir / "secure.key"), key);
    for (const char* f : {"secure.db", "secure.db-wal"})
        if (fs::exists(dir / f)) {
            // The copy carries the key, but the database restored from it must not. The log is
            // searched as well, since it can hold pages of the database.
            EXPECT_EQ(readBytes(dir / f).find(key), std::string::npos) << f;
        }
    EXPECT_EQ(stat((dir / "secure.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Stores, ALostDatabaseBesideItsCopyIsPutBack) {
    TempDir dir;
    {
        Stores s(dir.path());
        ASSERT_TRUE(s.secure().setInt("LevelSet", 9));
        ASSERT_TRUE(s.plain().setInt("TimesLaunched", 2));
        ASSERT_TRUE(s.keepLastGoodCopy());
    }
    // The logs and shared-memory files go too, so no part of either database is left but its copy.
    // secure.key stays. fs::remove returns false for a file that is not there, so absent
    // companions do no harm.
    for (const char* f :
         {"secure.db", "secure.db-wal", "secure.db-shm", "prefs.db", "prefs.db-wal", "prefs.db-shm"})
        fs::remove(dir / f);
    LogCapture log;
    Stores s(dir.path());
    // Each store reports its own loss in one warning that also names what was restored.
    EXPECT_EQ(log.count(LogLevel::Warning, {"secure.db is missing", "restored secure.db and secure.key"}), 1)
        << log.all();
    EXPECT_EQ(log.count(LogLevel::Warning, {"prefs.db is missing", "restored prefs.db"}), 1) << log.all();
    EXPECT_EQ(s.secure().getInt("LevelSet", 0), 9);
    EXPECT_EQ(s.plain().getInt("TimesLaunched", 0), 2);
}

TEST(Stores, ADamagedCopyIsNotRestoredAndSaysWhy) {
    TempDir dir;
    {
        Stores s(dir.path());
        ASSERT_TRUE(s.secure().setInt("LevelSet", 9));
        ASSERT_TRUE(s.keepLastGoodCopy());
    }
    fs::resize_file(dir / "secure.db.lastgood", 600);
    // The key has to be spoiled too; with a usable store there would be no reason to turn to the
    // copy.
    writeBytes(dir / "secure.key", std::string(32, '\0'));
    LogCapture log;
    Stores s(dir.path());
    // One warning covers both halves: the copy was unusable, and so the store starts empty.
    EXPECT_EQ(log.count(LogLevel::Warning, {"secure.db.lastgood cannot be used", "starts empty"}), 1)
        << log.all();
    EXPECT_EQ(s.secure().getInt("LevelSet", 0), 0);
}

// Only where permissions hold: root writes anyway (the game's end-to-end script covers that case).
TEST(Stores, AFolderThatCannotBeWrittenStillShowsTheStoredProgress) {
    TempDir dir;
    {
        Stores s(dir.path());
        ASSERT_TRUE(s.secure().setInt("LevelSet", 7));
        ASSERT_TRUE(s.plain().setInt("TimesLaunched", 4));
    }
    for (const auto& e : fs::directory_iterator(dir.path())) fs::permissions(e.path(), fs::perms::owner_read);
    // The execute bit stays on so that files in the folder can still be opened by name. Without
    // the write bit no new file, such as a log, can be created there.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const bool writable = access(dir.path().c_str(), W_OK) == 0;
    if (writable) {
        // Given back before the skip, because GTEST_SKIP returns from the test and files cannot be
        // removed from a folder without write permission.
        fs::permissions(dir.path(), fs::perms::owner_all);
        GTEST_SKIP() << "running as a user that writes through permissions (root)";
    }
    LogCapture log;
    {
        Stores s(dir.path());
        // The checks in this block are EXPECTs, which do not leave the test, so after a failure
        // the folder's permissions are still given back below.
        EXPECT_EQ(s.secure().getInt("LevelSet", 0), 7);
        EXPECT_EQ(s.plain().getInt("TimesLaunched", 0), 4);
        // One warning for each store.
        EXPECT_EQ(log.count(LogLevel::Warning, {"cannot be written", "will not be saved"}), 2) << log.all();
        // The set reports false because nothing reached the disk, yet the value counts in memory,
        // as the next read shows.
        EXPECT_FALSE(s.secure().setInt("LevelSet", 8));
        EXPECT_EQ(s.secure().getInt("LevelSet", 0), 8);  // for the rest of the run
    }
    fs::permissions(dir.path(), fs::perms::owner_all);
}
