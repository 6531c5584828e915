// Sharing from the game scene: the file name, the message, and the panel's two actions, each done
// only on the player's press.
#include <fstream>

#include "engine/app/Platform.h"
#include "engine/ui/AnimatedView.h"
#include "game/services/SocialManager.h"
#include "platform/clock/Clock.h"
#include "platform/share/ShareSheet.h"
#include "tests/game/GameFixture.h"

using game::SocialManager;

class ShareScene : public GameFixture {
  protected:
    void TearDown() override {
        platform::ShareSheet::attachDevice(nullptr);
        platform::ShareSheet::setFolderOpener("xdg-open");
        platform::Clock::device().setOffset(std::chrono::seconds(0));
        GameFixture::TearDown();
    }
    const platform::ShareSheet::Shared& lastShare() { return *platform::ShareSheet::of(*world).last(); }
};

TEST_F(ShareScene, TwoSharesASecondApartGiveTwoFileNames) {
    obj("Canvas/MainMenu/ShareButton").sendMessage("Click");
    const auto first = lastShare().file.filename().string();
    platform::Clock::device().moveBy(std::chrono::seconds(1));
    obj("Canvas/MainMenu/ShareButton").sendMessage("Click");
    const auto second = lastShare().file.filename().string();
    EXPECT_NE(first, second);
    for (const auto& name : {first, second}) {
        EXPECT_TRUE(name.starts_with("Tumbrelix ")) << name;
        EXPECT_TRUE(name.ends_with(".png")) << name;
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_EQ(name.find(':'), std::string::npos) << name;
        EXPECT_EQ(name.size(), std::string("Tumbrelix 2025-01-02 10.11.12.png").size()) << name;
    }
}

TEST_F(ShareScene, ThePanelShowsTheMessageAndCopiesAndOpensOnlyWhenPressed) {
    auto device = engine::app::makeHeadlessPlatform({540, 960});
    platform::ShareSheet::attachDevice(device.get());
    const auto record = dir / "opened.txt";
    const auto opener = dir / "opener.sh";
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << record.string() << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    platform::ShareSheet::setFolderOpener(opener.string());

    stores->secure().setInt("BestScore", 42);
    obj("Canvas/MainMenu/ShareButton").sendMessage("Click");
    frames(20);
    EXPECT_TRUE(obj("Canvas/SharePanel").getComponent<engine::ui::AnimatedView>()->isVisible());
    const std::string message = "Player got a new Highscore of 42";
    EXPECT_EQ(obj("Canvas/SharePanel/Card/Message").getComponent<engine::ui::Text>()->text, message);
    // A run without a window has no picture, and says so.
    EXPECT_FALSE(lastShare().captured);
    EXPECT_TRUE(obj("Canvas/SharePanel/Card/PictureFrame/NoPicture").activeSelf());
    EXPECT_EQ(device->clipboardText(), "");
    EXPECT_FALSE(std::filesystem::exists(record));

    obj("Canvas/SharePanel/Card/CopyButton").sendMessage("Click");
    EXPECT_EQ(device->clipboardText(), message);
    EXPECT_TRUE(obj("Canvas/SharePanel/Card/Copied").activeSelf());

    obj("Canvas/SharePanel/Card/FolderButton").sendMessage("Click");
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::string line, all;
    int lines = 0;
    while (std::getline(in, line)) ++lines, all = line;
    EXPECT_EQ(lines, 1);  // the folder came as one argument
    EXPECT_EQ(all, lastShare().file.parent_path().string());
}

// The message says what the new best score is, in the player's language; a text set in the scene
// that names no term is followed by the score.
TEST_F(ShareScene, TheMessageCarriesTheBestScoreInThePlayersLanguage) {
    stores->secure().setInt("BestScore", 42);
    auto& social = *obj("SocialManager").getComponent<SocialManager>();
    struct Case {
        const char* language;
        const char* sharingText;
        const char* message;
    };
    for (const Case& c :
         {Case{"English", "SHARE HIGHSCORE", "Player got a new Highscore of 42"},
          Case{"German", "SHARE HIGHSCORE", "Player hat einen neuen Highscore von 42 erreicht"},
          Case{"Russian", "SHARE HIGHSCORE", "Player установил новый рекорд: 42"},
          Case{"English", " got a new Highscore of ", "Player got a new Highscore of 42"},
          Case{"French", " scored ", "Player scored 42"}}) {
        platform::Localization::instance().setLanguage(c.language);
        social.SharingText = c.sharingText;
        social.Share();
        EXPECT_EQ(lastShare().message, c.message) << c.language << " / '" << c.sharingText << "'";
    }
    platform::Localization::instance().setLanguage("English");
}

TEST_F(ShareScene, TheWinViewHasAShareButtonToo) {
    obj("Canvas/WinPanel").getComponent<engine::ui::AnimatedView>()->showNow();
    frames(1);
    obj("Canvas/WinPanel/ShareButton").sendMessage("Click");
    ASSERT_TRUE(platform::ShareSheet::of(*world).last().has_value());
    EXPECT_TRUE(obj("Canvas/SharePanel").getComponent<engine::ui::AnimatedView>()->isVisible());
}
