/*
 * Builds the share text from the player's name and the stored best score, and hands it to the
 * share sheet with a dated file name. awake lets one live instance hold the static handle and
 * initialises the game services if nothing has yet.
 */
#include "game/services/SocialManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/storage/Stores.h"
#include "game/shared/LocalizationHelper.h"
#include "game/shared/StoredKeys.h"
#include "platform/clock/Clock.h"
#include "platform/gameservices/GameServices.h"
#include "platform/localization/Localization.h"
#include "platform/share/ShareFileName.h"
#include "platform/share/ShareSheet.h"

namespace game {

engine::Ref<SocialManager> SocialManager::_instance;

TUMBRELIX_DESCRIBE(SocialManager) {
    t.field("SharingText", &SocialManager::SharingText);
    t.field("SHaringSubject", &SocialManager::SHaringSubject);
    t.field("_SharingPanel", &SocialManager::_SharingPanel);
    t.field("_inputField", &SocialManager::_inputField);
    t.method("Share", &SocialManager::Share);
}

void SocialManager::awake() {
    // A newcomer that finds another live instance removes itself before touching the services; an
    // empty handle lets it take over.
    if (_instance && _instance.get() != this) {
        world().destroy(gameObject());
        return;
    }
    _instance = this;
    auto& gs = platform::GameServices::of(world());
    // Sign-in starts here only if this component is the one initialising; when LeaderboardManager
    // came first, both calls are skipped.
    if (!gs.isInitialized()) {
        gs.initialize();
        gs.startManagedInitialization();
    }
}

std::string SocialManager::shareFileName() {
    return "Tumbrelix " + platform::fileNameDateTime(platform::Clock::device().localNow());
}

std::string SocialManager::sharingMessage() const {
    const std::string best = std::to_string(engine::storage::stores().secure().getInt(keys::BestScore, 0));
    const std::string line = platform::Localization::instance().hasTerm(SharingText)
                                 ? LocalizationHelper::LocalizeParameterizedString(SharingText, "score", best)
                                 : SharingText + best;
    // No separator is added, so SharingText must bring its own leading space: "Ana" and " got a
    // new Highscore of 42".
    return platform::GameServices::of(world()).userName() + line;
}

void SocialManager::Share() {
    const std::string message = sharingMessage();
    platform::ShareSheet::of(world()).shareScreenshot(shareFileName(), message, SHaringSubject);
}

}  // namespace game
