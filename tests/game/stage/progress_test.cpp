// Progress on the game scene across launches: what a player finds on the menu when he comes back.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/storage/Stores.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Automation.h"
#include "engine/ui/Text.h"
#include "game/stage/ButtonCanvas.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using game::ButtonCanvas;
using scenetest::GameScene;

namespace {

class Progress : public GameScene {
  protected:
    // The app closed and started again: a new process on the same data folder.
    void relaunch() {
        world.reset();
        stores.reset();
        stores = std::make_unique<storage::Stores>(dir);
        storage::setCurrentStores(stores.get());
        gametest::freshProcess({1080.f, 1920.f});
        launch();
        frames(2);
    }
    void click(const std::string& path) {
        std::string error;
        ASSERT_TRUE(ui::clickButton(obj(path), error)) << error;
        frames(30);
    }
    // Plays the current level to its won view, every block knocked off as removal zones do.
    void winTheLevel() {
        for (int s = 1; s <= 5; ++s) {
            ASSERT_TRUE(ButtonCanvas::initialized) << "sub-level " << s;
            for (auto* o : std::vector<GameObject*>(world->findAllWithTag("Obstacles")))
                o->setTag("Untagged");
            frames(1);
            seconds(2.f);
        }
        ASSERT_TRUE(canvas().winPanel->isVisible());
    }
    std::string menuLevel() { return obj("Canvas/MainMenu/LevelBadge/Level").getComponent<ui::Text>()->text; }
    int stored(const char* key) { return stores->secure().getInt(key, -1); }
};

}  // namespace

// A level is kept from the moment it is won: an app closed on the won view comes back on the next
// level with the score it had, and NEXT LEVEL only moves on (the level is not counted twice).
TEST_F(Progress, AWonLevelIsKeptWhenTheAppClosesOnTheWonView) {
    launch();
    frames(2);
    click("Canvas/MainMenu/PlayButton");
    click("BonusButton");
    ButtonCanvas::score = 17;  // the points the blocks would have scored
    winTheLevel();
    EXPECT_EQ(stored("LevelSet"), 2);
    EXPECT_EQ(stored("Score"), 17);

    relaunch();
    EXPECT_EQ(menuLevel(), "LEVEL 2");
    EXPECT_EQ(canvas().currentLevel, 2);
    EXPECT_EQ(ButtonCanvas::score, 17);
    click("Canvas/MainMenu/PlayButton");
    EXPECT_EQ(canvas().currentLevel, 2);
    EXPECT_EQ(canvas().currentsubLevel, 1);

    winTheLevel();
    EXPECT_EQ(stored("LevelSet"), 3);
    click("NextButton");
    EXPECT_EQ(canvas().currentLevel, 3);
    EXPECT_EQ(canvas().currentsubLevel, 1);
    EXPECT_TRUE(ButtonCanvas::initialized);
    EXPECT_EQ(stored("LevelSet"), 3);
    relaunch();
    EXPECT_EQ(menuLevel(), "LEVEL 3");
}
