// The stored counters on the real game scene: they stop at the int's limit through a whole won level
// instead of wrapping negative, and a stored value outside a counter's range is read clamped, with a
// warning naming the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Automation.h"
#include "engine/ui/Button.h"
#include "game/shared/NoOfBalls.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using scenetest::GameScene;

namespace {

constexpr int kMax = std::numeric_limits<int>::max();

class Counters : public GameScene {
  protected:
    void press(const std::string& name) {
        std::string error;
        ASSERT_TRUE(ui::clickButton(obj(name), error)) << name << ": " << error;
    }
    // Every block of the sub-level taken out of play at once, and the time for the next to be built.
    void clearSubLevel() {
        for (auto* o : world->findAllWithTag("Obstacles")) o->setTag("Untagged");
        seconds(2.f);
    }
    int allowance() { return canvas().currentPrefab->getComponent<game::NoOfBalls>()->noOfBalls; }
    void catchWarnings() {
        log::setSink([this](LogLevel l, std::string_view s) {
            if (l == LogLevel::Warning) warnings.emplace_back(s);
        });
    }
    int warned(const std::string& part) {
        return int(std::count_if(warnings.begin(), warnings.end(),
                                 [&](const std::string& w) { return w.find(part) != std::string::npos; }));
    }
    void TearDown() override {
        log::setSink(nullptr);
        GameScene::TearDown();
    }
    std::vector<std::string> warnings;
};

TEST_F(Counters, ALevelWonAtTheLimitsStaysAtThem) {
    auto& secure = stores->secure();
    secure.setInt("LevelSet", kMax);
    secure.setInt("Score", kMax - 1);
    secure.setInt("IAPBalls", kMax);
    stores->plain().setInt("TimesLaunched", kMax);
    launch();
    frames(5);
    EXPECT_EQ(stores->plain().getInt("TimesLaunched", 0), kMax);
    press("PlayButton");
    frames(30);
    EXPECT_EQ(cannon().NumShoots, kMax) << "the balance plus the allowance";
    for (int i = 0; i < 3; ++i) canvas().AddScore();
    EXPECT_EQ(game::ButtonCanvas::score, kMax);
    EXPECT_EQ(secure.getInt("BestScore", 0), kMax);
    for (int sub = 1; sub <= 5; ++sub) {
        SCOPED_TRACE(sub);
        EXPECT_GT(cannon().NumShoots, 0);
        clearSubLevel();
    }
    ASSERT_TRUE(canvas().winPanel->isVisible());
    EXPECT_EQ(secure.getInt("Score", 0), kMax);
    EXPECT_EQ(secure.getInt("IAPBalls", 0), kMax);
    press("NextButton");
    frames(30);
    EXPECT_EQ(secure.getInt("LevelSet", 0), kMax);
    EXPECT_EQ(canvas().currentLevel, kMax);
    EXPECT_EQ(canvas().levelTo->text, std::to_string(kMax));
    EXPECT_GT(cannon().NumShoots, 0);
}

TEST_F(Counters, AStoredValueOutsideItsRangeIsClampedWithAWarningNamingTheKey) {
    auto& secure = stores->secure();
    secure.setInt("LevelSet", -5);
    secure.setInt("Score", -7);
    secure.setInt("BestScore", -3);
    secure.setInt("IAPBomb", -2);
    catchWarnings();
    launch();
    frames(5);
    EXPECT_EQ(game::ButtonCanvas::score, 0);
    EXPECT_EQ(secure.getInt("LevelSet", 0), 1);
    EXPECT_EQ(canvas().bestScoreText->text, "BEST: 0");
    for (const char* key :
         {"'LevelSet' -5", "'Score' holds -7", "'BestScore' holds -3", "'IAPBomb' holds -2"})
        EXPECT_GE(warned(key), 1) << key;
    EXPECT_FALSE(cannon().boomButton->interactable);

    // The balance is added from level 2 on: a negative one takes no balls away.
    secure.setInt("LevelSet", 2);
    secure.setInt("IAPBalls", -40);
    secure.setBool("FirstTimeBonus", false);
    warnings.clear();
    launch();
    frames(5);
    press("PlayButton");
    frames(30);
    EXPECT_EQ(cannon().NumShoots, allowance());
    EXPECT_GE(warned("'IAPBalls' holds -40"), 1);
}

}  // namespace
