// Registering the game's component types, in one call.
#include "game/Module.h"

#include "engine/app/Module.h"
#include "engine/audio/Module.h"
#include "engine/physics/Module.h"
#include "engine/render/Module.h"
#include "engine/ui/Module.h"
#include "platform/Module.h"

#include "game/abilities/AbilityBlast.h"
#include "game/abilities/AbilityHolder.h"
#include "game/abilities/AbilityManager.h"
#include "game/bot/AutoplayConsole.h"
#include "game/cannon/AbilityBadge.h"
#include "game/cannon/CannonController.h"
#include "game/cannon/CannonSelect.h"
#include "game/cannon/CannonSelectionPanel.h"
#include "game/cannon/LaunchDirection.h"
#include "game/obstacles/BallHitEffect.h"
#include "game/obstacles/Barrel.h"
#include "game/obstacles/BoomHitEffect.h"
#include "game/obstacles/Boomerang.h"
#include "game/obstacles/DestroySelf.h"
#include "game/obstacles/FlyingObstacles.h"
#include "game/obstacles/Flying_Obj_Move.h"
#include "game/obstacles/GlassPieceShrink.h"
#include "game/obstacles/GlassPieces.h"
#include "game/obstacles/MovementScript.h"
#include "game/obstacles/PlayAreaBounds.h"
#include "game/obstacles/Shrink.h"
#include "game/presentation/BGMusic.h"
#include "game/presentation/ButtonClickSound.h"
#include "game/presentation/ChangeLanguage.h"
#include "game/presentation/ChangeLanguageButton.h"
#include "game/presentation/InvertedMaskImage.h"
#include "game/presentation/PauseMenuExample.h"
#include "game/presentation/PauseOnFocusLoss.h"
#include "game/presentation/SavedAudioLevels.h"
#include "game/presentation/ScaleCanvas.h"
#include "game/presentation/SoundControlButton.h"
#include "game/services/AdsManager.h"
#include "game/services/DailyReward.h"
#include "game/services/LeaderboardManager.h"
#include "game/services/ServicesStartup.h"
#include "game/services/SocialManager.h"
#include "game/services/gameAds.h"
#include "game/shared/NoOfBalls.h"
#include "game/stage/BestRuns.h"
#include "game/stage/BossBanner.h"
#include "game/stage/ButtonCanvas.h"
#include "game/stage/LevelMap.h"
#include "game/stage/PlaybackAside.h"
#include "game/stage/PlaybackSkip.h"
#include "game/stage/RisingLabel.h"
#include "game/stage/RunDigest.h"
#include "game/stage/ScorePopups.h"
#include "game/stage/SubLevelCue.h"
#include "game/stage/WatchAgain.h"

namespace game {

// Calls staticType() on the listed classes only for its side effect and drops the result. A new
// component class needs its header included above and a line here; without that it is registered
// only if some other code happens to call its staticType().
void registerModule() {
    // A type enters the registry on the first call of staticType(); later calls return it.
    AbilityBlast::staticType();
    // AbilityManager::AddAbility also adds holders from code. Registering the type here lets data
    // files name it too, which is how `_abil` comes to be set.
    AbilityHolder::staticType();
    AbilityManager::staticType();
    AbilityBadge::staticType();
    CannonController::staticType();
    CannonSelect::staticType();
    CannonSelectionPanel::staticType();
    BallHitEffect::staticType();
    Barrel::staticType();
    BoomHitEffect::staticType();
    Boomerang::staticType();
    DestroySelf::staticType();
    FlyingObstacles::staticType();
    Flying_Obj_Move::staticType();
    GlassPieceShrink::staticType();
    GlassPieces::staticType();
    LaunchDirection::staticType();
    MovementScript::staticType();
    PlayAreaBounds::staticType();
    Shrink::staticType();
    LeaderboardManager::staticType();
    SocialManager::staticType();
    BossBanner::staticType();
    ButtonCanvas::staticType();
    LevelMap::staticType();
    // parseAbility asks for this type as well, to refuse a level template as a projectile.
    // Whichever call comes first registers it, and the other gets the same type back.
    NoOfBalls::staticType();
    RisingLabel::staticType();
    ScorePopups::staticType();
    SubLevelCue::staticType();
    ButtonClickSound::staticType();
    PauseMenuExample::staticType();
    PauseOnFocusLoss::staticType();
    SoundControlButton::staticType();
    SavedAudioLevels::staticType();
    BGMusic::staticType();
    ChangeLanguage::staticType();
    ChangeLanguageButton::staticType();
    ScaleCanvas::staticType();
    InvertedMaskImage::staticType();
    DailyReward::staticType();
    AdsManager::staticType();
    gameAds::staticType();
    // From here on some entries are register functions instead of staticType() calls. What each
    // one registers is settled in its own definition, so a change to those types is made there and
    // not in this list.
    registerServicesStartup();
    registerRunDigest();
    bestRuns::registerBestRuns();
    PlaybackSkip::staticType();
    registerPlaybackAside();
    watchAgain::registerWatchAgain();
    bot::registerAutoplayConsole();
}

// Runs the engine and platform registration first and the game's own last, because the game's
// types are built on those modules: AbilityHolder, for one, has texture and template fields and
// paints through a MeshRenderer.
void registerWithItsModules() {
    engine::physics::registerModule();
    engine::audio::registerModule();
    engine::render::registerModule();
    engine::ui::registerModule();
    engine::app::registerModule();
    platform::registerModule();
    // Unqualified, so lookup inside namespace game finds the function above. The six calls before
    // it must keep their qualifiers: a bare registerModule() there would still compile, but would
    // run the game's list again and skip that module.
    registerModule();
}

}  // namespace game
