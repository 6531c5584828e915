// The settings view on the shipped game scene: the mute toggles, their stored levels and the mixer;
// the music kept across reloads; the hidden language panel and the language it switches to.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/MusicPlayer.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/presentation/BGMusic.h"
#include "game/presentation/ChangeLanguage.h"
#include "game/presentation/ChangeLanguageButton.h"
#include "game/presentation/SoundControlButton.h"
#include "platform/localization/Localization.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using game::SoundControlButton;

namespace {

constexpr const char* kMusic = "Canvas/SettingsPanel/Card/Music/MusicButton";
constexpr const char* kSound = "Canvas/SettingsPanel/Card/Sound/SoundButton";

class Settings : public GameFixture {
  protected:
    audio::Engine& audio() { return *world->system<audio::Engine>(); }
    float mixer(const char* parameter) {
        // Starts at a level that no test expects, so a parameter that could not be read is not
        // taken for the full level of 0.
        float db = 1.f;
        EXPECT_TRUE(audio().mixer().getFloat(parameter, db));
        return db;
    }
    void openSettings() {
        obj("Canvas/MainMenu/SettingsButton").getComponent<ui::Button>()->press();
        frames(30);
    }
    void press(const std::string& path) { ASSERT_TRUE(obj(path).getComponent<ui::Button>()->press()); }
    // "muted" or "playing", from the pictures that show; anything else is a fault.
    std::string looks(const std::string& button) {
        bool muted = obj(button + "/Muted").activeSelf(), playing = obj(button + "/Playing").activeSelf();
        return muted == playing ? "both or neither" : muted ? "muted" : "playing";
    }
    // 0 is a real stored level, the full one, so a missing key reads 999 instead.
    int stored(const char* key) { return stores->secure().getInt(key, 999); }
};

}  // namespace

TEST_F(Settings, MuteButtonsStoreTheirLevelSetTheMixerAndSwapTheirPictures) {
    openSettings();
    EXPECT_FLOAT_EQ(mixer("MusicVolume"), 0.f);
    EXPECT_FLOAT_EQ(mixer("SoundsVolume"), 0.f);
    EXPECT_EQ(looks(kMusic), "playing");
    EXPECT_EQ(looks(kSound), "playing");

    press(kMusic);
    EXPECT_EQ(stored("MusicVolume"), -80);
    EXPECT_FLOAT_EQ(mixer("MusicVolume"), -80.f);
    EXPECT_EQ(looks(kMusic), "muted");
    EXPECT_FALSE(stores->secure().hasKey("SoundsVolume")) << "the sounds are not the music's business";
    EXPECT_FLOAT_EQ(mixer("SoundsVolume"), 0.f);
    EXPECT_EQ(looks(kSound), "playing");

    press(kSound);
    EXPECT_EQ(stored("SoundsVolume"), -80);
    // The second press brings the music back from -80 to 0 while the sounds stay at -80, so each
    // button moves its own channel alone.
    press(kMusic);
    EXPECT_EQ(stored("MusicVolume"), 0);
    EXPECT_FLOAT_EQ(mixer("MusicVolume"), 0.f);
    EXPECT_EQ(looks(kMusic), "playing");
    EXPECT_FLOAT_EQ(mixer("SoundsVolume"), -80.f);
}

TEST_F(Settings, AStoredLevelBetweenPlaysAsItIsAndComesBackToFull) {
    stores->secure().setInt("SoundsVolume", -40);
    // The scene is loaded again so that it starts with the level just stored.
    launch();
    frames(2);
    openSettings();
    EXPECT_FLOAT_EQ(mixer("SoundsVolume"), -40.f);
    EXPECT_EQ(looks(kSound), "playing");
    // The press does not go by the picture. The button looks as if it plays, yet -40 goes to 0 and
    // not to -80; only a channel at full is muted by a press.
    press(kSound);
    EXPECT_EQ(stored("SoundsVolume"), 0);
}

TEST_F(Settings, TheStoredLevelsReachTheMixerBeforeTheSettingsAreEverOpened) {
    stores->secure().setInt("MusicVolume", -80);
    launch();
    frames(2);
    // The panel has never been active in this scene, so the level in the mixer cannot have come
    // from opening it. The sounds have no stored level and play at 0.
    EXPECT_FALSE(obj("Canvas/SettingsPanel").activeSelf());
    EXPECT_FLOAT_EQ(mixer("MusicVolume"), -80.f);
    EXPECT_FLOAT_EQ(mixer("SoundsVolume"), 0.f);
}

TEST_F(Settings, TwoButtonsOfOneChannelAgreeAfterRefresh) {
    // This button is given no channel and keeps its default, which has to be the music's for the
    // checks after the refresh to hold. Two bare objects stand in for its pictures.
    auto& second = world->createObject("Second").addComponent<SoundControlButton>();
    auto& muted = world->createObject("M");
    auto& playing = world->createObject("P");
    second.mutedButtonSprite = &muted;
    second.normalButtonSprite = &playing;
    openSettings();
    press(kMusic);
    // Pressing one button does not tell the other, whose pictures stay as they were until its own
    // RefreshButton().
    EXPECT_FALSE(muted.activeSelf()) << "not before a refresh";
    second.RefreshButton();
    EXPECT_TRUE(muted.activeSelf());
    EXPECT_FALSE(playing.activeSelf());
}

TEST_F(Settings, TheMusicPlaysOnThroughAReloadFromOneObject) {
    // The object is looked up anew on each call, since a pointer kept across a reload could belong
    // to an object that is gone.
    auto voice = [&] { return world->findWithTag("BGMusic")->getComponent<audio::MusicPlayer>()->voice(); };
    const audio::VoiceId first = voice();
    ASSERT_NE(first, 0u);
    // A second reload shows that nothing gathers: if each one left another music object behind,
    // the count would be 2 and then 3.
    for (int reload = 0; reload < 2; ++reload) {
        canvas().Play();
        frames(5);
        canvas().Restart();
        frames(5);
        EXPECT_EQ(world->countWithTag("BGMusic"), 1u);
        EXPECT_EQ(voice(), first);
        EXPECT_TRUE(audio().isPlaying(first));
    }
    EXPECT_EQ(audio().nullBackend()->countPlaying("music"), 1u);
    EXPECT_TRUE(game::BGMusic::instance->gameObject().survivesSceneLoad());
}

TEST_F(Settings, TheLanguagePanelOpensOnEveryThirdPressOfTheTitle) {
    openSettings();
    auto& panel = *obj("Canvas/LanguagePanel").getComponent<ui::AnimatedView>();
    std::string opened;
    for (int i = 1; i <= 6; ++i) {
        press("Canvas/SettingsPanel/Card/Title");
        if (panel.isVisible()) {
            opened += std::to_string(i);
            // The panel is closed again so that the next press is judged by itself. Left open, it
            // would be seen after each later press and the string would read 3456 instead of 36.
            panel.hideNow();
        }
    }
    EXPECT_EQ(opened, "36");
}

TEST(ChangeLanguageButtonAlone, ACountOfOneOrLessOpensOnEveryPress) {
    World world;
    auto& view = world.createObject("Panel").addComponent<ui::AnimatedView>();
    // This world never runs a frame, so the view is given no animation to wait for.
    view.duration = 0.f;
    // Zero and below are the edge of the count: a plain remainder by 0 would be undefined. Each
    // count gets a new button, whose presses start from nothing, while the view is shared.
    for (int count : {1, 0, -2}) {
        auto& b = world.createObject("Spot").addComponent<game::ChangeLanguageButton>();
        b.clickCountToOpenPanel = count;
        b.languagePanelView = &view;
        for (int press = 0; press < 3; ++press) {
            view.hideNow();
            b.OnShowChangeLanguage();
            EXPECT_TRUE(view.isVisible()) << "count " << count << ", press " << press + 1;
        }
    }
}

TEST_F(Settings, APanelButtonSwitchesTheLanguageAndAnUnknownNameChangesNothing) {
    auto& loc = platform::Localization::instance();
    openSettings();
    // Three presses, because the title opens the panel on every third one.
    for (int i = 0; i < 3; ++i) press("Canvas/SettingsPanel/Card/Title");
    frames(30);
    press("Canvas/LanguagePanel/Card/SpanishButton");
    frames(30);
    EXPECT_EQ(loc.language(), "Spanish");
    EXPECT_FALSE(obj("Canvas/LanguagePanel").activeSelf()) << "the choice closes the panel";
    EXPECT_EQ(obj("Canvas/SettingsPanel/Card/Title").getComponent<ui::Text>()->text, "AJUSTES");

    // The component is called directly, past the buttons, with a name that has no language;
    // Spanish must stay.
    obj("Canvas/LanguagePanel").getComponent<game::ChangeLanguage>()->ChangeLanguageTo("Klingon");
    EXPECT_EQ(loc.language(), "Spanish");
    // The localization is one object for the whole process, so English is put back for the tests
    // that follow.
    loc.setLanguage("English");
}
