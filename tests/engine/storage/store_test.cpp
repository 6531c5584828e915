// Both stores across restarts, kills, damaged files and bad input; the Stores pair and its data folder.
#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "StorageTestSupport.h"
#include "engine/storage/Stores.h"

using engine::LogLevel;
using engine::storage::PlainStore;
using engine::storage::ProtectedStore;
using engine::storage::Stores;
using namespace storage_test;

// The first block writes and closes both stores, and the second opening must find the same state.
// The folder is two levels deep and does not exist yet, so opening has to create it.
TEST(Stores, ValuesSurviveARestartAndAbsentKeysGiveTheDefault) {
    TempDir dir;
    {
        Stores s(dir / "nested" / "data");
        // The defaults differ from zero and false, so a store that returned a blank value instead
        // of the default would be caught.
        EXPECT_EQ(s.plain().getInt("music_volume", 7), 7);
        EXPECT_EQ(s.plain().getString("language", "en"), "en");
        EXPECT_EQ(s.secure().getInt("coins", -1), -1);
        EXPECT_TRUE(s.secure().getBool("sound_on", true));
        EXPECT_EQ(s.secure().getLong("best_score", 42), 42);
        // Checked after the reads above: asking for a key with a default must not create it.
        EXPECT_FALSE(s.plain().hasKey("music_volume"));
        EXPECT_FALSE(s.secure().hasKey("coins"));

        EXPECT_TRUE(s.plain().setInt("music_volume", -3));
        EXPECT_TRUE(s.plain().setString("language", "pt-BR"));
        EXPECT_TRUE(s.plain().setString("gone", "x"));
        EXPECT_TRUE(s.plain().deleteKey("gone"));
        EXPECT_TRUE(s.secure().setInt("coins", 1250));
        EXPECT_TRUE(s.secure().setBool("sound_on", false));
        // The lowest int64 value has no positive counterpart, so it shows up any sign handling
        // that goes through negation.
        EXPECT_TRUE(s.secure().setLong("best_score", INT64_MIN));
        EXPECT_TRUE(s.secure().setInt("gone", 1));
        EXPECT_TRUE(s.secure().deleteKey("gone"));
        EXPECT_TRUE(s.secure().setInt("coins", 1300));  // overwrite
    }
    Stores s(dir / "nested" / "data");
    EXPECT_EQ(s.plain().getInt("music_volume", 7), -3);
    EXPECT_EQ(s.plain().getString("language", "en"), "pt-BR");
    EXPECT_FALSE(s.plain().hasKey("gone"));
    EXPECT_EQ(s.secure().getInt("coins", -1), 1300);
    EXPECT_FALSE(s.secure().getBool("sound_on", true));
    EXPECT_EQ(s.secure().getLong("best_score", 42), INT64_MIN);
    EXPECT_FALSE(s.secure().hasKey("gone"));
    EXPECT_TRUE(s.secure().hasKey("coins"));

    // A key read as the other type gives the default rather than a reinterpretation.
    EXPECT_EQ(s.plain().getInt("language", 5), 5);
    EXPECT_EQ(s.plain().getString("music_volume", "d"), "d");

    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Sorted by key, with the deleted key absent and the integer shown as text.
    EXPECT_EQ(s.plain().entries(), (Entries{{"language", "pt-BR"}, {"music_volume", "-3"}}));
    auto secure = s.secure().entries();
    ASSERT_EQ(secure.size(), 3u);
    EXPECT_EQ(secure[0].key, "best_score");
    EXPECT_EQ(secure[0].type, "long");
    EXPECT_EQ(secure[0].value, "-9223372036854775808");
    EXPECT_EQ(secure[1].key, "coins");
    EXPECT_EQ(secure[1].type, "int");
    EXPECT_EQ(secure[1].value, "1300");
    EXPECT_EQ(secure[2].key, "sound_on");
    EXPECT_EQ(secure[2].type, "bool");
    EXPECT_EQ(secure[2].value, "false");
}

// A child process sets values as fast as it can and reports each set that returned; it is killed part way.
// Every reported write must be there after reopening, and each key must hold its last reported value or the
// one after it (a set can return just before the kill, ahead of its report).
TEST(Stores, AKilledProcessLosesNoSetThatHadReturned) {
    TempDir dir;
    // The child writes each finished round number to fds[1] and the parent reads them from fds[0].
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child only writes, so it drops its copy of the reading end.
        close(fds[0]);
        alarm(60);  // never outlive a parent that failed to kill us
        Stores s(dir.path());
        for (int32_t i = 0;; ++i) {
            const std::string key = fmt::format("n{}", i);
            // && runs the sets from left to right and stops at the first failure, so "last" is set
            // only after the numbered keys of the same round. The shift makes the long values
            // differ from the ints: round 200 stores 209715200.
            bool ok = s.plain().setInt(key, i) && s.secure().setLong(key, int64_t(i) << 20) &&
                      s.plain().setInt("last", i) && s.secure().setInt("last", i);
            // The report goes out only after all four sets have returned, so a number in the pipe
            // vouches for its whole round. _exit ends the child without running destructors or
            // exit handlers that belong to the parent's test.
            if (!ok || write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
        }
    }
    // Needed for the second read loop to end: a pipe reports end of file only when no process
    // holds its writing end open.
    close(fds[1]);
    int32_t last = -1, got;
    while (last < 200 && read(fds[0], &got, sizeof got) == sizeof got) last = got;
    // The child has reported at least 200 rounds by now, unless it stopped early. Reports already
    // in the pipe survive the kill, so the loop below reads them before last is final.
    kill(pid, SIGKILL);
    while (read(fds[0], &got, sizeof got) == sizeof got) last = got;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // If a set or a report had failed, the child would have exited with code 3 instead of dying
    // from SIGKILL, and the test would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped by itself";
    ASSERT_GE(last, 200);

    Stores s(dir.path());
    // Checks every round up to the last reported one. The default -1 is never a stored value, so a
    // lost key cannot pass.
    for (int32_t i = 0; i <= last; ++i) {
        const std::string key = "n" + std::to_string(i);
        ASSERT_EQ(s.plain().getInt(key, -1), i) << key;
        ASSERT_EQ(s.secure().getLong(key, -1), int64_t(i) << 20) << key;
    }
    EXPECT_GE(s.plain().getInt("last", -1), last);
    // If the kill came between the set and its report, "last" is one ahead: with 250 reported, 250
    // and 251 are both right.
    EXPECT_LE(s.plain().getInt("last", -1), last + 1);
    EXPECT_GE(s.secure().getInt("last", -1), last);
    EXPECT_LE(s.secure().getInt("last", -1), last + 1);
}

// After a level is won the copy is made on the stores' own thread while the game goes on setting values;
// a store damaged later is put back with every value set before the copy was asked for.
TEST(Stores, ACopyAskedForIsMadeWhileSetsGoOnAndPutsBackEverythingBeforeIt) {
    TempDir dir;
    {
        Stores s(dir.path());
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(s.plain().setInt(fmt::format("p{}", i), i));
            // Negative values in the protected store keep its entries distinct from those of the
            // plain one.
            ASSERT_TRUE(s.secure().setInt(fmt::format("s{}", i), -i));
        }
        // Everything set above must be in the copy. The "later" values below may or may not be, so
        // they are not checked after the restore.
        s.keepLastGoodCopySoon();
        for (int i = 0; i < 200; ++i) {  // alongside the copy
            ASSERT_TRUE(s.plain().setInt("later", i));
            ASSERT_TRUE(s.secure().setInt("later", i));
            // Reads must keep working too while the copy is being made.
            ASSERT_EQ(s.secure().getInt("s3", 0), -3);
        }
        // The copy runs on another thread, so its files may be looked for only after this returns.
        s.waitForCopies();
        EXPECT_TRUE(fs::exists(s.plain().lastGoodCopyPath()));
        EXPECT_TRUE(fs::exists(s.secure().lastGoodCopyPath()));
        s.keepLastGoodCopySoon();  // asked again just before closing: the closing waits for it
    }
    // Both files are overwritten after the stores have closed. What is read afterwards has to come
    // from the copies.
    writeBytes(dir / "prefs.db", "damaged" + std::string(4096, 'x'));
    writeBytes(dir / "secure.db", "damaged" + std::string(4096, 'x'));
    LogCapture log;
    Stores s(dir.path());
    // -100 lies outside both stored ranges, 0 to 19 and -19 to 0, so a missing value cannot look
    // like a restored one.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(s.plain().getInt(fmt::format("p{}", i), -100), i);
        EXPECT_EQ(s.secure().getInt(fmt::format("s{}", i), -100), -i);
    }
    EXPECT_EQ(log.count(LogLevel::Warning, {"last good copy"}), 2) << log.all();
}

// A power cut keeps what was synced, and the log is not synced at a new store's first durable point: all
// that was set before a durable point must be in the database files themselves, without their logs.
TEST(Stores, EverythingSetBeforeADurablePointIsInTheFilesWithoutTheirLogs) {
    TempDir dir, snapshots;
    // Stays open through both rounds, so the values cannot have reached the database files just
    // because the store was closed.
    Stores s(dir.path());
    for (int round = 1; round <= 2; ++round) {  // the new store's first durable point, then a later one
        SCOPED_TRACE(round);
        ASSERT_TRUE(s.plain().setInt("p", round));
        // The values change with the round. A second snapshot that still held the first round's
        // data would read 1 and -1 instead of 2 and -2.
        ASSERT_TRUE(s.secure().setInt("s", -round));
        s.keepLastGoodCopySoon();
        s.waitForCopies();
        ASSERT_TRUE(s.plain().setInt("after", round));
        const fs::path cut = snapshots / fmt::format("round{}", round);
        fs::create_directories(cut);
        // The logs are left out on purpose: the snapshot holds only what is in the database files.
        // The key is copied along so that the protected rows can be read there.
        for (const char* f : {"prefs.db", "secure.db", "secure.key"}) fs::copy_file(dir / f, cut / f);
        LogCapture log;
        Stores after(cut);
        EXPECT_EQ(after.plain().getInt("p", 0), round);
        EXPECT_EQ(after.secure().getInt("s", 0), -round);
        // The snapshot must also open as a sound store, not as one that had to be repaired.
        EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0) << log.all();
    }
}

// Names the database file to spoil and the way to do it; the test turns both into its name.
struct DamageCase {
    const char* file;
    const char* how;  // "garbage" or "shape"
};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

// Spoils one database while the stores are closed, then expects the file to be moved aside
// unchanged, one warning naming both paths, and stores that accept and keep new values.
TEST_P(DamagedFile, IsMovedAsideAndTheStoreStartsFresh) {
    const DamageCase c = GetParam();
    TempDir dir;
    {
        Stores s(dir.path());  // makes secure.key, so only the database itself is in question
    }
    const fs::path file = dir / c.file;
    std::string original;
    // The string_view compares the text; == on two const char pointers would compare addresses.
    if (std::string_view(c.how) == "garbage") {
        original = "this is not a database, just text someone saved over it\n" + std::string(4096, 'x');
        writeBytes(file, original);
        // A log left beside it goes too, or it would be played into the fresh file.
        writeBytes(dir / (std::string(c.file) + "-wal"), "stale log");
        fs::remove(dir / (std::string(c.file) + "-shm"));
    } else {
        fs::remove(file);
        fs::remove(dir / (std::string(c.file) + "-wal"));
        // The database and its companions are removed so that RawDb starts on a new file with
        // nothing left of the old log.
        fs::remove(dir / (std::string(c.file) + "-shm"));
        RawDb raw(file);
        // This is a valid SQLite file whose tables have other columns than the stores use. Both
        // tables are made either way, so the same statement serves prefs.db and secure.db.
        raw.exec(
            "CREATE TABLE prefs (name TEXT, value TEXT, extra INTEGER);"
            "CREATE TABLE secure (id TEXT, value TEXT);"
            "INSERT INTO prefs VALUES ('a', 'b', 1);");
    }

    LogCapture log;
    {
        Stores s(dir.path());
        auto aside = filesStartingWith(dir.path(), std::string(c.file) + ".damaged-");
        // The log and shared-memory files moved along with the database match the same prefix and
        // would spoil the count of one.
        std::erase_if(aside, [](const fs::path& p) {
            return p.string().ends_with("-wal") || p.string().ends_with("-shm");
        });
        ASSERT_EQ(aside.size(), 1u) << log.all();
        EXPECT_EQ(log.count(LogLevel::Warning, {file.string(), aside[0].string()}), 1) << log.all();
        // original is filled only in the garbage case, where the exact bytes are known. The log
        // must sit under the same suffix as its database.
        if (!original.empty()) {
            EXPECT_EQ(readBytes(aside[0]), original);
            EXPECT_EQ(readBytes(aside[0].string() + "-wal"), "stale log");
        }
        // The suffix is 9 characters for ".damaged-", 8 for the date, 1 for the dash and 6 for the
        // time, 24 in all.
        EXPECT_EQ(aside[0].filename().string().size(),
                  std::string(c.file).size() + 24);  // .damaged-YYYYmmdd-HHMMSS

        EXPECT_TRUE(s.plain().setInt("k", 1));
        EXPECT_TRUE(s.secure().setInt("k", 2));
    }
    Stores s(dir.path());
    EXPECT_EQ(s.plain().getInt("k", 0), 1);
    EXPECT_EQ(s.secure().getInt("k", 0), 2);
    // log was created before the block above, so this covers the first reopening as well as the
    // second.
    EXPECT_EQ(log.count(LogLevel::Error), 0) << log.all();
}

INSTANTIATE_TEST_SUITE_P(Stores, DamagedFile,
                         ::testing::Values(DamageCase{"prefs.db", "garbage"}, DamageCase{"prefs.db", "shape"},
                                           DamageCase{"secure.db", "garbage"},
                                           DamageCase{"secure.db", "shape"}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.file) + "_" + info.param.how;
                             // Test names may hold only letters, digits and underscores, so
                             // "prefs.db_garbage" becomes "prefs_db_garbage".
                             name[name.find('.')] = '_';
                             return name;
                         });

TEST(Stores, TheKeyIsMadePrivateAndLosingItSetsTheOldRowsAside) {
    TempDir dir;
    {
        Stores s(dir.path());
        EXPECT_TRUE(s.secure().setInt("coins", 5));
    }
    struct stat st {};
    ASSERT_EQ(stat((dir / "secure.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The tests elsewhere that put a key of zeros in place rely on this length, so that only the
    // content is wrong.
    EXPECT_EQ(st.st_size, 32);

    // The two rounds share one folder. The second begins with the key and the coins value that the
    // first one left.
    for (const char* damage : {"missing", "short"}) {
        SCOPED_TRACE(damage);
        if (std::string_view(damage) == "missing")
            fs::remove(dir / "secure.key");
        else
            writeBytes(dir / "secure.key", "too short");
        LogCapture log;
        Stores s(dir.path());
        // Without the old key the old rows cannot be read, so the default comes back.
        EXPECT_EQ(s.secure().getInt("coins", -1), -1);
        EXPECT_EQ(log.count(LogLevel::Warning, {"secure.key", "secure.db.damaged-"}), 1) << log.all();
        // Gives the next round a row that has to be set aside in its turn.
        EXPECT_TRUE(s.secure().setInt("coins", 5));
        EXPECT_EQ(s.secure().getInt("coins", -1), 5);
    }
    // Each round sets one database aside, but only the short key leaves a key file to move; the
    // missing one had none.
    EXPECT_EQ(filesStartingWith(dir.path(), "secure.db.damaged-").size(), 2u);
    EXPECT_EQ(filesStartingWith(dir.path(), "secure.key.damaged-").size(), 1u);
}

TEST(Stores, BadInputIsRefusedWithAnErrorAndChangesNothing) {
    TempDir dir;
    Stores s(dir.path());
    ASSERT_TRUE(s.plain().setString("language", "en"));
    LogCapture log;
    // One byte over the limit, the shortest string that has to be refused.
    const std::string tooLong(engine::storage::PlainStore::kMaxStringBytes + 1, 'a');
    EXPECT_FALSE(s.plain().setString("language", tooLong));
    EXPECT_FALSE(s.plain().setInt("", 1));
    EXPECT_FALSE(s.secure().setInt(std::string(300, 'k'), 1));
    // The explicit length 3 keeps the zero byte inside the key. Built from the literal alone, the
    // view would end after "a".
    EXPECT_FALSE(s.secure().setBool(std::string_view("a\0b", 3), true));
    // One error for each of the four refused sets.
    EXPECT_EQ(log.count(LogLevel::Error), 4) << log.all();
    EXPECT_EQ(s.plain().getString("language", "?"), "en");
    EXPECT_EQ(s.secure().entries().size(), 0u);
}

TEST(Stores, AnUnusableDataFolderKeepsTheGameRunningButSetsReportFailure) {
    TempDir dir;
    // A regular file at this path means that the folder can neither be created nor opened.
    writeBytes(dir / "blocker", "a file where the data folder should be");
    LogCapture log;
    Stores s(dir / "blocker");
    EXPECT_FALSE(s.plain().savesToDisk());
    EXPECT_FALSE(s.secure().savesToDisk());
    // Returns false because nothing is saved, although the value is kept in memory and read back
    // below.
    EXPECT_FALSE(s.plain().setInt("k", 3));
    EXPECT_FALSE(s.secure().setLong("k", 4));
    // The values still hold for this run.
    EXPECT_EQ(s.plain().getInt("k", 0), 3);
    EXPECT_EQ(s.secure().getLong("k", 0), 4);
    EXPECT_GE(log.count(LogLevel::Error), 4) << log.all();
}

TEST(Stores, DefaultDataDirFollowsXdgThenHome) {
    // Copies the text, since the pointer from getenv may no longer be valid once setenv changes
    // the variable. nullopt keeps unset apart from set but empty.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    struct Case {
        const char* xdg;
        const char* expected;
    };
    // Only an absolute XDG_DATA_HOME is used. A relative, empty or unset one falls back to
    // .local/share under HOME; nullptr in the table stands for unset.
    for (const Case& c :
         {Case{"/x/data", "/x/data/tumbrelix"}, Case{"relative/data", "/h/.local/share/tumbrelix"},
          Case{"", "/h/.local/share/tumbrelix"}, Case{nullptr, "/h/.local/share/tumbrelix"}}) {
        setenv("HOME", "/h", 1);
        if (c.xdg)
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(Stores::defaultDataDir("tumbrelix"), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    // The environment belongs to the whole process, so later tests would otherwise run with these
    // values.
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

TEST(Stores, CurrentInstance) {
    // Clears whatever an earlier test may have set, so that the check for the exception starts
    // from a known state.
    engine::storage::setCurrentStores(nullptr);
    EXPECT_THROW(engine::storage::stores(), std::logic_error);
    TempDir dir;
    {
        Stores s(dir.path());
        EXPECT_EQ(s.dataDir(), dir.path());
        // Stores only a reference to s, whose lifetime ends with this block; the last check relies
        // on that.
        engine::storage::setCurrentStores(&s);
        EXPECT_EQ(&engine::storage::stores(), &s);
    }
    // A destroyed instance stops being current rather than dangling.
    EXPECT_THROW(engine::storage::stores(), std::logic_error);
}
