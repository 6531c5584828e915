/*
 * Shows one leaderboard page in rows of texts and lets the player change the display name.
 * Enabling registers a listener with GameServices that calls Show, which prepares the name field
 * and ends in Refresh; Refresh asks for a page, and fill writes it into the rows when the answer
 * comes. SubmitName also ends in Refresh. Both callbacks first check a handle to the screen, since
 * an answer may outlive it.
 */
#include "platform/gameservices/LeaderboardScreen.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "platform/gameservices/GameServices.h"
#include "platform/localization/Localization.h"

namespace platform {

TUMBRELIX_DESCRIBE(LeaderboardScreen) {
    t.field("boardName", &LeaderboardScreen::boardName);
    t.field("view", &LeaderboardScreen::view);
    t.field("rankTexts", &LeaderboardScreen::rankTexts);
    t.field("nameTexts", &LeaderboardScreen::nameTexts);
    t.field("scoreTexts", &LeaderboardScreen::scoreTexts);
    t.field("ownRankText", &LeaderboardScreen::ownRankText);
    t.field("ownRankTerm", &LeaderboardScreen::ownRankTerm);
    t.field("noRankTerm", &LeaderboardScreen::noRankTerm);
    t.field("offlineNote", &LeaderboardScreen::offlineNote);
    t.field("loadingNote", &LeaderboardScreen::loadingNote);
    t.field("nameProblemNote", &LeaderboardScreen::nameProblemNote);
    t.field("nameField", &LeaderboardScreen::nameField);
    t.field("ownColour", &LeaderboardScreen::ownColour);
    t.field("rowColour", &LeaderboardScreen::rowColour);
    t.method("Show", &LeaderboardScreen::Show);
    t.method("Hide", &LeaderboardScreen::Hide);
    t.method("Refresh", &LeaderboardScreen::Refresh);
    t.method("SubmitName", &LeaderboardScreen::SubmitName);
}

void LeaderboardScreen::onEnable() {
    // The listener captures this screen by plain pointer, so the number is kept for onDisable to
    // take it off again.
    listener_ = GameServices::of(world()).addScreenListener([this] { Show(); });
}

void LeaderboardScreen::onDisable() {
    // Looked up by pointer here, so a world that has no game services is simply passed over.
    if (auto* gs = world().system<GameServices>()) gs->removeScreenListener(listener_);
    listener_ = 0;
}

void LeaderboardScreen::Show() {
    if (view) view->show();
    if (nameField) {
        // Opening the screen puts the current name back, dropping text that was typed but not
        // submitted.
        nameField->text = GameServices::of(world()).userName();
        nameField->Unfocus();
    }
    if (nameProblemNote) nameProblemNote->setActive(false);
    Refresh();
}

void LeaderboardScreen::Hide() {
    if (nameField) nameField->Unfocus();
    if (view) view->hide();
}

void LeaderboardScreen::Refresh() {
    if (loadingNote) loadingNote->setActive(true);
    // Numbers the reads so that only the newest is shown. With two calls in a row numbered 1 and
    // 2, the answer to 1 finds generation_ at 2 and is dropped, and the loading note stays until
    // the answer to 2.
    const int asked = ++generation_;
    engine::Handle self = engine::handleOf(this);
    // The count of rank texts alone sets how many entries are asked for.
    GameServices::of(world()).readBoard(boardName, int(rankTexts.size()),
                                        [this, self, asked](const BoardPage& p) {
                                            // The screen may be gone, or a newer read asked for, by the time
                                            // the answer comes.
                                            if (!engine::resolveComponent(self) || asked != generation_)
                                                return;
                                            fill(p);
                                        });
}

void LeaderboardScreen::SubmitName() {
    if (!nameField) return;
    engine::Handle self = engine::handleOf(this);
    GameServices::of(world()).rename(nameField->text, [this, self](bool ok, const std::string&) {
        if (!engine::resolveComponent(self)) return;
        if (nameProblemNote) nameProblemNote->setActive(!ok);
        // The field is set from userName() whether or not the rename went through, so a refused
        // text does not stay in it; the note above tells the player why. The refresh then brings
        // the name in the rows up to date.
        if (nameField) nameField->text = GameServices::of(world()).userName();
        Refresh();
    });
}

void LeaderboardScreen::fill(const BoardPage& p) {
    page_ = p;
    loaded_ = true;
    if (loadingNote) loadingNote->setActive(false);
    if (offlineNote) offlineNote->setActive(!p.online);
    // Empty when the player has no place on the board; the test for `mine` then fails for all
    // rows, even for an entry whose id is empty too.
    const std::string ownId = p.own ? p.own->playerId : std::string();
    // Runs to the longest of the three lists. Past the end of the page `e` is null and the texts
    // are emptied: with 10 rows and 3 entries, rows 3 to 9 are cleared, so nothing of an earlier
    // page remains.
    for (size_t i = 0; i < rankTexts.size() || i < nameTexts.size() || i < scoreTexts.size(); ++i) {
        const BoardEntry* e = i < p.top.size() ? &p.top[i] : nullptr;
        const bool mine = e && !ownId.empty() && e->playerId == ownId;
        // The lists may differ in length or have unset places; those are skipped.
        auto set = [&](const std::vector<engine::Ref<engine::ui::Text>>& list, std::string text) {
            if (i >= list.size() || !list[i]) return;
            list[i]->text = std::move(text);
            list[i]->colour = mine ? ownColour : rowColour;
        };
        set(rankTexts, e ? std::to_string(e->rank) : "");
        set(nameTexts, e ? e->name : "");
        set(scoreTexts, e ? std::to_string(e->score) : "");
    }
    if (ownRankText) {
        auto& loc = Localization::instance();
        // The own place comes apart from the top entries, so rank 57 can be shown under a list of
        // ten.
        ownRankText->text = p.own ? loc.applyParameters(loc.translate(ownRankTerm),
                                                        {{"rank", std::to_string(p.own->rank)}}, false)
                                  : loc.translate(noRankTerm);
    }
}

}  // namespace platform
