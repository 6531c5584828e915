/*
 * Lays the levels out in pages of cells and starts the one that is pressed. The stored level
 * reached decides what is won, current, locked or hidden, and is read afresh each time it is
 * needed. The page index is the only state kept between calls: opening and paging change it and
 * then call Refresh, which repaints every cell. Refresh and Pick both turn a cell into a level
 * through levelOf, so the number shown is the one that is played.
 */
#include "game/stage/LevelMap.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/storage/Stores.h"
#include "engine/ui/Graphic.h"
#include "game/shared/CounterRanges.h"
#include "game/shared/StageControls.h"
#include "game/shared/StoredKeys.h"
#include "game/stage/BestStars.h"
#include "game/stage/Stars.h"

namespace game {

TUMBRELIX_DESCRIBE(LevelMap) {
    t.field("panel", &LevelMap::panel);
    t.field("menuPanel", &LevelMap::menuPanel);
    t.field("buttonCanvas", &LevelMap::buttonCanvas);
    t.field("cells", &LevelMap::cells);
    t.field("previousPage", &LevelMap::previousPage);
    t.field("nextPage", &LevelMap::nextPage);
    t.field("pageText", &LevelMap::pageText);
    t.field("wonColour", &LevelMap::wonColour);
    t.field("currentColour", &LevelMap::currentColour);
    t.field("lockedColour", &LevelMap::lockedColour);
    t.field("starLit", &LevelMap::starLit);
    t.field("starUnlit", &LevelMap::starUnlit);
    // The setter ignores its value: the page can be read by name but moves only through Open,
    // PreviousPage and NextPage.
    t.template property<int>(
        "page", [](const LevelMap& m) { return m.page(); }, [](LevelMap&, int) {});
    t.method("Open", &LevelMap::Open);
    t.method("Close", &LevelMap::Close);
    t.method("PreviousPage", &LevelMap::PreviousPage);
    t.method("NextPage", &LevelMap::NextPage);
    t.method("Pick", &LevelMap::Pick);
}

void LevelMap::start() {
    checkNamesAStage(buttonCanvas.get(), "LevelMap", "buttonCanvas");
    if (!panel) panel = gameObject().getComponent<engine::ui::AnimatedView>();
}

int LevelMap::reached() const {
    // With nothing stored the answer is 1, so level 1 is open from the start.
    return engine::storage::stores().secure().getInt(keys::LevelSet, 1, counters::kLevel);
}

// The last page holds the locked level after the one reached.
int LevelMap::lastPage() const {
    if (cells.empty()) return 0;
    // The locked level is reached + 1, whose index from zero is reached itself. With 12 cells,
    // reaching 11 gives page 0, with level 12 locked in the last cell; reaching 12 gives page 1,
    // for level 13.
    return reached() / int(cells.size());
}

void LevelMap::Open() {
    // The level reached has index reached - 1, so with 12 cells level 12 still opens page 0,
    // although the last page is then 1.
    page_ = cells.empty() ? 0 : (reached() - 1) / int(cells.size());
    Refresh();
    if (menuPanel) menuPanel->hide();
    if (panel) panel->show();
}

void LevelMap::Close() {
    if (panel) panel->hide();
    if (menuPanel) menuPanel->show();
}

void LevelMap::PreviousPage() {
    page_ = std::max(0, page_ - 1);
    Refresh();
}

void LevelMap::NextPage() {
    page_ = std::min(lastPage(), page_ + 1);
    Refresh();
}

void LevelMap::Pick(int cell) {
    if (cell < 0 || size_t(cell) >= cells.size()) {
        engine::log::error("LevelMap: no cell {}", cell);
        return;
    }
    const int64_t level = levelOf(cell);
    // Tested here as well as through the button's interactable flag, since Pick can be called by
    // name. Passing it also means the level fits the int cast below.
    if (level > reached()) return;  // locked
    // Unlike Close, this does not bring the menu back, because the stage takes over.
    if (panel) panel->hide();
    if (StageControls* stage = controlsOf(buttonCanvas.get())) stage->playLevel(int(level));
}

namespace {
// Null when the child or its component is absent, so a cell may be built without some of its
// parts.
template <class T>
T* part(engine::GameObject& cell, std::string_view name) {
    auto* t = cell.transform().find(name);
    return t ? t->gameObject().getComponent<T>() : nullptr;
}
void show(engine::GameObject& cell, std::string_view name, bool shown) {
    if (auto* t = cell.transform().find(name)) t->gameObject().setActive(shown);
}
}  // namespace

void LevelMap::Refresh() {
    // Held in 64 bits so that top + 1 cannot overflow.
    const int64_t top = reached();
    for (size_t i = 0; i < cells.size(); ++i) {
        // An empty slot still uses up its level number, as levelOf goes by position.
        if (!cells[i]) continue;
        engine::GameObject& cell = *cells[i];
        const int64_t level = levelOf(int(i));
        // Levels past the locked one are not shown: the map ends where the player's road does.
        cell.setActive(level <= top + 1);
        // With 12 cells and level 12 reached, page 1 shows only the locked level 13, and its other
        // 11 cells are hidden.
        if (level > top + 1) continue;
        const bool won = level < top, current = level == top;
        if (auto* face = cell.getComponent<engine::ui::Image>())
            face->colour = won ? wonColour : current ? currentColour : lockedColour;
        if (auto* button = cell.getComponent<engine::ui::Button>()) button->interactable = level <= top;
        if (auto* number = part<engine::ui::Text>(cell, "Number")) number->text = std::to_string(level);
        show(cell, "Number", level <= top);
        show(cell, "Lock", level > top);
        show(cell, "Current", current);
        // Best stars are looked up only for won levels; elsewhere the star images are hidden, so 0
        // is enough.
        const int best = won ? bestStars::of(int(level)) : 0;
        for (int s = 1; s <= stars::kMax; ++s) {
            const std::string name = "Star" + std::to_string(s);
            show(cell, name, won);
            if (auto* star = part<engine::ui::Image>(cell, name))
                star->colour = s <= best ? starLit : starUnlit;
        }
    }
    if (pageText) {
        // The range stops at the locked level: with 12 cells and level 14 reached, page 1 reads
        // "13 - 15", not "13 - 24".
        const int64_t first = levelOf(0), last = std::min(levelOf(int(cells.size()) - 1), top + 1);
        pageText->text = std::to_string(first) + " - " + std::to_string(last);
    }
    if (previousPage) previousPage->gameObject().setActive(page_ > 0);
    if (nextPage) nextPage->gameObject().setActive(page_ < lastPage());
}

}  // namespace game
