// The leaderboard screen the game-services layer shows: the best entries with names and scores,
// the player's own place, a note while the service is away (the local board is shown then), and
// a field to change the display name. It sits on an object that stays active; its panel is an
// animated view that GameServices::showLeaderboardUI opens.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "platform/gameservices/BoardPage.h"

namespace platform {

class LeaderboardScreen : public engine::Component {
    TUMBRELIX_COMPONENT(LeaderboardScreen)
  public:
    std::string boardName = "Top Score";  // as configured in the game-services layer
    engine::Ref<engine::ui::AnimatedView> view;
    std::vector<engine::Ref<engine::ui::Text>> rankTexts, nameTexts, scoreTexts;  // one per row
    engine::Ref<engine::ui::Text> ownRankText;
    std::string ownRankTerm;  // a term with the parameter "rank"
    std::string noRankTerm;   // shown while the player has no score on the board
    engine::ObjectRef offlineNote, loadingNote, nameProblemNote;
    engine::Ref<engine::ui::TextField> nameField;
    engine::Vec4 ownColour{1.f, 0.85f, 0.2f, 1.f};
    engine::Vec4 rowColour{1.f};

    void Show();
    void Hide();
    void Refresh();
    void SubmitName();

    // The page shown last (tests, the console).
    const BoardPage& page() const { return page_; }
    bool loaded() const { return loaded_; }

    void onEnable() override;
    void onDisable() override;

  private:
    void fill(const BoardPage& page);
    int listener_ = 0;
    BoardPage page_;
    bool loaded_ = false;
    int generation_ = 0;
};

}  // namespace platform
