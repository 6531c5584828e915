/*
 * Runs the timed reward, its video follow-up and the one-time welcome bonus. Opening the reward
 * panel draws the number of balls and restarts the timer in memory; closing it credits the reward
 * and stores the new moment in the same commit. A finished video comes back through AdsManager to
 * PostRewardedVideo, which opens the second panel and credits there. randomRewardValue picks the
 * kind throughout: 1 is a bomb, anything else is rndReward balls. nextRewardTimeUnsaved_ marks a
 * new moment that has yet to go into a commit.
 */
#include "game/services/DailyReward.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/storage/Stores.h"
#include "game/services/AdsManager.h"
#include "game/shared/CounterRanges.h"
#include "game/shared/LocalizationHelper.h"
#include "game/shared/StageState.h"
#include "game/shared/StoredKeys.h"
#include "platform/clock/Clock.h"
#include "platform/clock/ClockTamperCheck.h"
#include "platform/clock/DateTimeBinary.h"

namespace game {

using engine::storage::stores;

// Static, so every DailyReward shares one moment; start fills it from the store.
platform::DateTime DailyReward::nextRewardTime;
std::function<void()> DailyReward::quitApplication;

void DailyReward::resetStatics() {
    // quitApplication is left as it is.
    nextRewardTime = {};
}

TUMBRELIX_DESCRIBE(DailyReward) {
    t.field("nextRewardTimeLabel", &DailyReward::nextRewardTimeLabel);
    t.field("randomRewardValue", &DailyReward::randomRewardValue);
    t.field("rndReward", &DailyReward::rndReward);
    t.field("dailyRewardButton", &DailyReward::dailyRewardButton);
    t.field("TimerTEXT", &DailyReward::TimerTEXT);
    t.field("rewardTextTitle", &DailyReward::rewardTextTitle);
    t.field("RewardTEXT", &DailyReward::RewardTEXT);
    t.field("postRewardTEXT", &DailyReward::postRewardTEXT);
    t.field("bombImg", &DailyReward::bombImg);
    t.field("postBombImg", &DailyReward::postBombImg);
    t.field("firstTimeBonusPanel", &DailyReward::firstTimeBonusPanel);
    t.field("cheatingDetectedView", &DailyReward::cheatingDetectedView);
    t.field("particleEffects", &DailyReward::particleEffects);
    // The moment itself, for the console: the local date-time it stands for.
    t.template property<std::string>(
        "nextRewardTime",
        [](const DailyReward&) { return platform::Clock::toLocal(DailyReward::nextRewardTime).toString(); },
        [](DailyReward&, const std::string&) {});
    t.method("OpenRewardPanel", &DailyReward::OpenRewardPanel);
    t.method("CloseRewardPanel", &DailyReward::CloseRewardPanel);
    t.method("OnPlay", &DailyReward::OnPlay);
    t.method("OpenFirstTimeBonusPanel", &DailyReward::OpenFirstTimeBonusPanel);
    t.method("CloseFirstTimeBonusPanel", &DailyReward::CloseFirstTimeBonusPanel);
    t.method("OnSpawnParticles", &DailyReward::OnSpawnParticles);
    t.method("OnCloseApp", &DailyReward::OnCloseApp);
    t.method("VideoForDailyReward", &DailyReward::VideoForDailyReward);
    t.method("OpenPostRewardPanel", &DailyReward::OpenPostRewardPanel);
    t.method("ClosePostRewardPanel", &DailyReward::ClosePostRewardPanel);
}

// ---- The balances -------------------------------------------------------------------------------

bool DailyReward::FirstTimeBonus() const {
    // A missing flag reads as true: the bonus is still to be given until a commit stores false.
    return stores().secure().getBool(FirstTimeBonusLabel, true);
}
void DailyReward::setFirstTimeBonus(bool v) {
    stores().secure().setBool(FirstTimeBonusLabel, v);
}
int DailyReward::IAPBalls() const {
    return stores().secure().getInt(keys::IAPBalls, 0, counters::kCount);
}
void DailyReward::setIAPBalls(int v) {
    stores().secure().setInt(keys::IAPBalls, v);
}
int DailyReward::IAPBomb() const {
    // With nothing stored the player counts as holding one bomb, so a first bomb reward is added
    // to 1, not to 0.
    return stores().secure().getInt(keys::IAPBomb, 1, counters::kCount);
}
void DailyReward::setIAPBomb(int v) {
    stores().secure().setInt(keys::IAPBomb, v);
    // The welcome bonus gives its bomb after the sub-level has set up the button.
    if (player) player->refreshBombButton();
}

// ---- Start-up -----------------------------------------------------------------------------------

void DailyReward::start() {
    _notificationSound = gameObject().getComponent<engine::audio::AudioSource>();
    // Taken once, so the stage's player must be set before this runs for the bomb button and the
    // start_ flag to be reached; later uses check it for null.
    player = StageState::player;
    GetNextRewardTime();
    FindObjects();
    // The kind is drawn here and not when a panel opens, so the first panel, the credit and the
    // second panel all agree on it.
    randomRewardValue = engine::random::range(0, 2);
    auto& check = platform::ClockTamperCheck::device();
    // The check belongs to the device and not to this world, so an earlier scene may have armed it
    // already.
    if (!check.armed()) check.arm();
    tamperListener_ = check.addListener([this](const platform::ClockTamper&) { OnClockTampered(); }, this);
}

// The check outlives every world; a handle of this one could name a component of the next.
void DailyReward::onDestroy() {
    // 0 means no listener was added, as when the component goes before start has run.
    if (tamperListener_) platform::ClockTamperCheck::device().removeListener(tamperListener_);
    tamperListener_ = 0;
}

void DailyReward::GetNextRewardTime() {
    auto& secure = stores().secure();
    // Now is the fallback: with no stored moment, or one that cannot be read, the reward falls due
    // as soon as the clock moves on.
    nextRewardTime = platform::Clock::device().utcNow();
    if (!secure.hasKey(nextRewardTimeLabel)) return;
    std::string error;
    if (auto t = platform::instantFromBinary(secure.getLong(nextRewardTimeLabel, 0), error))
        nextRewardTime = *t;
    else
        engine::log::warn("DailyReward: the stored '{}' in {} cannot be read ({}); the reward is due now",
                          nextRewardTimeLabel, secure.path().string(), error);
}

// The new moment is stored with the reward's credit, in one commit (CreditReward): a kill in between
// then leaves the reward still due rather than lost. Where the timer restarts without a credit it is
// stored on its own (SaveNextRewardTime).
void DailyReward::SetNextRewardTime() {
    // Counts from now, not from the moment that was due: a reward due at 9:00 and opened at 18:00
    // is next due one kPeriod after 18:00.
    nextRewardTime = platform::Clock::device().utcNow() + kPeriod;
    nextRewardTimeUnsaved_ = true;
}

void DailyReward::addNextRewardTime(engine::storage::ProtectedStore::Changes& changes) {
    // Lets the moment go into one commit. A second credit without a new SetNextRewardTime changes
    // the balance and leaves the stored moment alone.
    if (!nextRewardTimeUnsaved_) return;
    changes.setLong(nextRewardTimeLabel, platform::toLocalBinary(nextRewardTime));
    // Cleared before anything is written, so the caller must commit the changes it passed in, or
    // the new moment stays in memory alone.
    nextRewardTimeUnsaved_ = false;
}

void DailyReward::SaveNextRewardTime() {
    engine::storage::ProtectedStore::Changes changes;
    addNextRewardTime(changes);
    stores().secure().commit(changes);
}

void DailyReward::CreditReward() {
    engine::storage::ProtectedStore::Changes changes;
    // Fills the change set directly because setIAPBomb and setIAPBalls each write to the store by
    // themselves, which would part the balance from the timer. With 20 balls held and rndReward at
    // 7, 27 is stored, as far as kCount allows.
    if (randomRewardValue == 1)
        changes.setInt(keys::IAPBomb, counters::kCount.add(IAPBomb(), 1));
    else
        changes.setInt(keys::IAPBalls, counters::kCount.add(IAPBalls(), rndReward));
    addNextRewardTime(changes);
    stores().secure().commit(changes);
    // The credit goes round setIAPBomb, so the button has to be refreshed here.
    if (player) player->refreshBombButton();
}

namespace {
engine::GameObject* childNamed(engine::GameObject& parent, const char* name) {
    // Looks at direct children and takes the first match; a deeper object of that name is not
    // found.
    for (auto* c : parent.children())
        if (c->name() == name) return c;
    return nullptr;
}
}  // namespace

void DailyReward::FindObjects() {
    // Cleared first, so a failed search cannot leave the stage object of an earlier one behind.
    _buttonCan = {};
    if (auto* stage = world().findObjectOfType("ButtonCanvas")) _buttonCan = &stage->gameObject();
    if (!_buttonCan) {
        engine::log::error("DailyReward: no ButtonCanvas in the scene");
        return;
    }
    auto viewOf = [this](const char* name) -> engine::ui::AnimatedView* {
        auto* o = childNamed(*_buttonCan, name);
        auto* v = o ? o->getComponent<engine::ui::AnimatedView>() : nullptr;
        // A missing view is logged and comes back as null, which is why the panels are checked
        // before each use.
        if (!v) engine::log::error("DailyReward: no view '{}' under '{}'", name, _buttonCan->name());
        return v;
    };
    RewardPanel = viewOf("RewardsPanel");
    postRewardPanel = viewOf("PostRewardsPanel");
    _player = {};
    if (auto* p = world().findWithTag("Player")) _player = p->getComponent<CannonController>();
}

// ---- The timer ----------------------------------------------------------------------------------

std::string DailyReward::FormattedTime(platform::Ticks span) {
    const long long total = std::chrono::duration_cast<std::chrono::seconds>(span).count();
    // Hours wrap at 24 and fractions of a second are dropped: 3661 seconds give 01:01:01, and so
    // do 90061, which is a day more.
    const long long parts[] = {total / 3600 % 24, total / 60 % 60, total % 60};
    std::string out;
    for (long long p : parts) {
        if (!out.empty()) out += ':';
        // The lower bound keeps the padding zero away from a negative part, where it would land
        // before the minus sign.
        if (p < 10 && p >= 0) out += '0';
        out += std::to_string(p);
    }
    return out;
}

void DailyReward::CheckTimer() {
    auto& clock = platform::Clock::device();
    // The comparison is strict, so at the exact moment the reward is still waiting.
    const bool due = nextRewardTime < clock.utcNow();
    if (dailyRewardButton) dailyRewardButton->interactable = due;
    if (TimerTEXT) TimerTEXT->gameObject().setActive(!due);
    if (rewardTextTitle) rewardTextTitle->colour.a = due ? 1.f : kWaitingAlpha;
    // The clock is read again here, so the span can be a hair below zero if the moment passes in
    // between; dropping the fraction still shows 00:00:00.
    if (!due && TimerTEXT) TimerTEXT->text = FormattedTime(nextRewardTime - clock.utcNow());
}

// ---- The reward ---------------------------------------------------------------------------------

void DailyReward::OpenRewardPanel() {
    // A clock set forward to skip the wait is caught here, before anything is shown.
    if (platform::ClockTamperCheck::device().check()) return;
    // Drawn afresh at each opening and kept in the field, so the number shown is the number
    // credited later.
    rndReward = engine::random::range(3, 10);
    if (RewardPanel) RewardPanel->show();
    if (randomRewardValue == 1) {
        if (RewardTEXT)
            RewardTEXT->text = LocalizationHelper::LocalizeParameterizedString("Earned Bomb", "Bomb", "1");
        if (bombImg) bombImg->gameObject().setActive(true);
    } else {
        if (RewardTEXT)
            RewardTEXT->text = LocalizationHelper::LocalizeParameterizedString("Earned Balls", "balls",
                                                                               std::to_string(rndReward));
    }
    // Starting the wait now makes CheckTimer disable the button while the panel is still open. The
    // store keeps the old moment until the credit, so a kill at this point leaves the reward due.
    SetNextRewardTime();
}

void DailyReward::CloseRewardPanel() {
    // Credits on closing, not on opening, and carries the pending moment into the store.
    CreditReward();
    if (randomRewardValue == 1 && bombImg) bombImg->gameObject().setActive(false);
    if (RewardPanel) RewardPanel->hide();
}

void DailyReward::OnClockTampered() {
    engine::log::warn("DailyReward: the clock was changed; the reward timer starts again");
    // Both panels go without a credit. The full wait starts again and is stored at once, since no
    // credit will follow to carry it.
    if (RewardPanel) RewardPanel->hide();
    if (postRewardPanel) postRewardPanel->hide();
    SetNextRewardTime();
    SaveNextRewardTime();
    if (cheatingDetectedView) cheatingDetectedView->show();
}

// ---- The welcome bonus --------------------------------------------------------------------------

void DailyReward::OnPlay() {
    // Both conditions are needed: the bonus not yet given and a stored LevelSet of exactly 1. A
    // missing LevelSet reads as 0 and gives no bonus.
    if (!FirstTimeBonus() || stores().secure().getInt(keys::LevelSet, 0) != 1) return;
    // Holds play until CloseFirstTimeBonusPanel sets start_ again. PauseOnFocusLoss reads the same
    // flag, so losing focus behind this panel does not pause the game.
    if (player) player->start_ = false;
    OpenFirstTimeBonusPanel();
}

// The bonus and the flag that it was given are one commit: a kill between them would pay it again at the
// next start. It never takes a bomb away (a first reward may already have given one).
void DailyReward::OpenFirstTimeBonusPanel() {
    if (firstTimeBonusPanel) firstTimeBonusPanel->show();
    engine::storage::ProtectedStore::Changes bonus;
    // Raises 0 bombs to 1 and leaves 3 at 3.
    bonus.setInt(keys::IAPBomb, std::max(IAPBomb(), 1));
    // Adds to what is already held, so 25 balls become 125 within the limits of kCount.
    bonus.setInt(keys::IAPBalls, counters::kCount.add(IAPBalls(), 100));
    bonus.setBool(FirstTimeBonusLabel, false);
    stores().secure().commit(bonus);
    // The bonus gives its bomb after the sub-level has set up the button.
    if (player) player->refreshBombButton();
}

void DailyReward::CloseFirstTimeBonusPanel() {
    if (firstTimeBonusPanel) firstTimeBonusPanel->hide();
    if (player) player->start_ = true;
}

void DailyReward::OnSpawnParticles() {
    // Sound and particles are independent; either may be missing.
    if (_notificationSound) _notificationSound->play();
    if (particleEffects) particleEffects->play();
    engine::log::debug("*** Instantiate particles");
}

void DailyReward::OnCloseApp() {
    // Empty unless the program has set it; then the button just logs.
    if (quitApplication)
        quitApplication();
    else
        engine::log::info("DailyReward: nothing to quit here");
}

// ---- The second helping -------------------------------------------------------------------------

void DailyReward::VideoForDailyReward() {
    // True means the video was asked for; its outcome arrives later in PostRewardedVideo, so both
    // the panels and the unsaved moment stay as they are until then.
    if (AdsManager::ShowRewardedVideo()) return;
    // Nothing is credited, and the timer is not given back.
    SaveNextRewardTime();
    if (postRewardPanel) postRewardPanel->hide();
    if (RewardPanel) RewardPanel->hide();
}

void DailyReward::PostRewardedVideo(platform::AdShowResult result) {
    // While a sub-level is in play the result belongs to the stage. AdsManager makes the same
    // choice, so this covers calls that reach the method another way.
    if (StageState::initialized) return;
    switch (result) {
        case platform::AdShowResult::Failed:
        case platform::AdShowResult::Skipped:
            if (result == platform::AdShowResult::Failed)
                engine::log::error("The ad failed to be shown.");
            else
                engine::log::info("The ads were skipped");
            if (postRewardPanel) postRewardPanel->hide();
            // The first panel comes back with its kind and number unchanged, and CloseRewardPanel
            // can still credit them.
            if (RewardPanel) RewardPanel->show();
            break;
        case platform::AdShowResult::Finished:
            OpenPostRewardPanel();
            break;
    }
}

void DailyReward::OpenPostRewardPanel() {
    // Looks the views up again, since the ones found in start may no longer be the current ones
    // when the result arrives.
    FindObjects();
    if (RewardPanel) RewardPanel->hide();
    if (postRewardPanel) postRewardPanel->show();
    if (randomRewardValue == 1) {
        if (postRewardTEXT)
            postRewardTEXT->text =
                LocalizationHelper::LocalizeParameterizedString("Duplicated Bonus Bomb", "Bomb", "1");
        if (postBombImg) postBombImg->gameObject().setActive(true);
    } else {
        if (postRewardTEXT)
            postRewardTEXT->text = LocalizationHelper::LocalizeParameterizedString(
                "Duplicated Bonus Balls", "balls", std::to_string(rndReward));
    }
    // Credits as the panel opens, unlike the first panel, so ClosePostRewardPanel has nothing left
    // to store.
    CreditReward();
}

void DailyReward::ClosePostRewardPanel() {
    if (postRewardPanel) postRewardPanel->hide();
    // Switched off whatever the kind was, so a bomb picture cannot linger into a later reward of
    // balls.
    if (postBombImg) postBombImg->gameObject().setActive(false);
}

}  // namespace game
