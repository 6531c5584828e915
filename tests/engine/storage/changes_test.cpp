// Changes of several keys committed together, shown by killing the process at each write, and the
// ranged reads of a stored counter.
#include <csignal>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "StorageTestSupport.h"
#include "engine/storage/KillAtWrite.h"
#include "engine/storage/PlainStore.h"
#include "engine/storage/ProtectedStore.h"

using engine::IntRange;
using engine::LogLevel;
using engine::storage::PlainStore;
using engine::storage::ProtectedStore;
using namespace storage_test;

namespace {

constexpr IntRange kCount{0, std::numeric_limits<int>::max()};

// A welcome bonus: the balls, the bomb and the flag that it was given.
ProtectedStore::Changes bonus() {
    ProtectedStore::Changes c;
    c.setInt("IAPBalls", 100).setInt("IAPBomb", 1).setBool("FirstTimeBonus", false);
    return c;
}

}  // namespace

// Three rows and the commit are four writes; a kill before any of them leaves none of the set, and
// the fifth never comes, so the set is whole.
TEST(ProtectedStoreChanges, AKillAtAnyWriteLeavesAllOfTheSetOrNone) {
    for (int killAt = 1; killAt <= 5; ++killAt) {
        SCOPED_TRACE(killAt);
        TempDir dir;
        {
            ProtectedStore before(dir.path());
            ASSERT_TRUE(before.setInt("IAPBalls", 7));
        }
        auto run = [&] {
            ProtectedStore store(dir.path());
            engine::storage::killAtWrite(killAt);
            store.commit(bonus());
            ::_exit(0);
        };
        if (killAt <= 4)
            EXPECT_EXIT(run(), testing::KilledBySignal(SIGKILL), "");
        else
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");

        ProtectedStore after(dir.path());
        const bool all = killAt > 4;
        EXPECT_EQ(after.getInt("IAPBalls", 0), all ? 100 : 7);
        EXPECT_EQ(after.hasKey("IAPBomb"), all);
        EXPECT_EQ(after.getBool("FirstTimeBonus", true), !all);
    }
}

// The same kills between single sets, as the game made them before: the state a kill leaves there
// is a half-paid bonus, which is what a set of changes is for.
TEST(ProtectedStoreChanges, SingleSetsAreEachOnDiskAtOnce) {
    TempDir dir;
    EXPECT_EXIT(
        {
            ProtectedStore store(dir.path());
            engine::storage::killAtWrite(2);
            store.setInt("IAPBalls", 100);
            store.setBool("FirstTimeBonus", false);
            ::_exit(0);
        },
        testing::KilledBySignal(SIGKILL), "");
    ProtectedStore after(dir.path());
    EXPECT_EQ(after.getInt("IAPBalls", 0), 100);
    EXPECT_TRUE(after.getBool("FirstTimeBonus", true));
}

TEST(ProtectedStoreChanges, ASetWithABadKeySavesNoneOfIt) {
    TempDir dir;
    LogCapture log;
    ProtectedStore store(dir.path());
    auto c = bonus();
    c.setInt("", 3);
    EXPECT_FALSE(store.commit(c));
    EXPECT_FALSE(store.hasKey("IAPBalls"));
    EXPECT_FALSE(store.hasKey("FirstTimeBonus"));
    EXPECT_EQ(log.count(LogLevel::Error, {"key name"}), 1);
    EXPECT_TRUE(store.commit(bonus()));
    EXPECT_EQ(store.getInt("IAPBalls", 0), 100);
    EXPECT_TRUE(store.commit({})) << "an empty set is nothing to do";
}

// A counter read with its range: a value outside comes back clamped, with one warning naming the key
// until the key is set again; values inside, and absent keys, are as they are.
TEST(StoredCounterRange, AValueOutsideItsRangeIsClampedWithAWarningNamingTheKey) {
    const struct {
        int stored;
        IntRange range;
        int read;
    } cases[] = {
        {-5, kCount, 0},
        {7, kCount, 7},
        {std::numeric_limits<int>::min(), kCount, 0},
        {0, {1, std::numeric_limits<int>::max()}, 1},
        {9, {1, 5}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir dir;
        LogCapture log;
        const bool outside = c.read != c.stored;
        {
            ProtectedStore secure(dir.path());
            secure.setInt("IAPBalls", c.stored);
            EXPECT_EQ(secure.getInt("IAPBalls", 42, c.range), c.read);
            EXPECT_EQ(secure.getInt("IAPBalls", 42, c.range), c.read);
            EXPECT_EQ(log.count(LogLevel::Warning, {"'IAPBalls'", std::to_string(c.stored)}),
                      outside ? 1 : 0);
            EXPECT_EQ(secure.getInt("Other", 42, c.range), 42) << "an absent key gives the default";
            secure.setInt("IAPBalls", c.stored);
            secure.getInt("IAPBalls", 42, c.range);
            EXPECT_EQ(log.count(LogLevel::Warning, {"'IAPBalls'"}), outside ? 2 : 0)
                << "set again, warned again";
        }
        log.clear();
        PlainStore plain(dir.path());
        plain.setInt("TimesLaunched", c.stored);
        EXPECT_EQ(plain.getInt("TimesLaunched", 42, c.range), c.read);
        EXPECT_EQ(plain.getInt("Other", 42, c.range), 42);
        EXPECT_EQ(log.count(LogLevel::Warning, {"'TimesLaunched'", std::to_string(c.stored)}),
                  outside ? 1 : 0);
    }
}

// A number past the int's bounds in a plain file edited by hand is held to the range, not dropped.
TEST(StoredCounterRange, APlainValuePastTheIntIsClampedToTheRange) {
    TempDir dir;
    { PlainStore plain(dir.path()); }
    RawDb(dir / PlainStore::kFileName)
        .exec("INSERT INTO prefs (name, value) VALUES ('TimesLaunched', 5000000000)");
    LogCapture log;
    PlainStore plain(dir.path());
    EXPECT_EQ(plain.getInt("TimesLaunched", 0, kCount), std::numeric_limits<int>::max());
    EXPECT_EQ(log.count(LogLevel::Warning, {"'TimesLaunched'", "5000000000"}), 1);
}
