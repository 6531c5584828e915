// The level map, opened from the main menu: a page of level cells, each level reached with its best
// stars, the level reached marked, the one after it locked. A won level can be played again from
// here; the level reached plays as PLAY would.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace game {

class LevelMap : public engine::Component {
    TUMBRELIX_COMPONENT(LevelMap)
  public:
    engine::Ref<engine::ui::AnimatedView> panel;  // the map's view; else the one on this object
    engine::Ref<engine::ui::AnimatedView> menuPanel;
    engine::ObjectRef buttonCanvas;  // the stage controller's object
    // One per level of a page, in reading order; each has the children Number (a text), Star1 to
    // Star3 (images, shown on a won level), Current (shown on the level reached, in their place)
    // and Lock (shown on the locked one).
    std::vector<engine::ObjectRef> cells;
    engine::Ref<engine::ui::Button> previousPage, nextPage;
    engine::Ref<engine::ui::Text> pageText;
    engine::Vec4 wonColour{0.3f, 0.85f, 0.4f, 1.f}, currentColour{1.f, 0.79f, 0.21f, 1.f};
    engine::Vec4 lockedColour{0.5f, 0.55f, 0.65f, 1.f};
    engine::Vec4 starLit{1.f, 1.f, 1.f, 1.f}, starUnlit{0.f, 0.f, 0.f, 0.25f};

    void start() override;

    // Shows the map on the page of the level reached.
    void Open();
    void Close();
    void PreviousPage();
    void NextPage();
    // A cell pressed: its level is played if it is open.
    void Pick(int cell);

    int page() const { return page_; }
    // The level a cell of the page shows, 1 and up (wide: the page after the last level there is).
    int64_t levelOf(int cell) const { return int64_t(page_) * int64_t(cells.size()) + cell + 1; }

  private:
    void Refresh();
    int reached() const;
    int lastPage() const;
    int page_ = 0;
};

}  // namespace game
