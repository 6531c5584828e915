// Every label of the game scene, in every language and with the longest numbers play brings,
// stays inside its own rectangle and on the screen, at the default window and on a tall phone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "engine/render/DrawList2D.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/Walk.h"
#include "platform/localization/LocalizedText.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using game::ButtonCanvas;
using game::CannonController;
using scenetest::GameScene;

namespace {

// Antialiased edges may reach a pixel past the glyph boxes; anything more shows.
constexpr float kMarginPx = 1.5f;
// Text on a badge or a button keeps this far from the edges of the shape behind it.
constexpr float kClearancePx = 3.f;

struct Extent {
    Vec2 min{1e9f}, max{-1e9f};
    bool empty() const { return min.x > max.x; }
};

// What the label puts on the screen: the bounds of the glyph quads it draws.
Extent inkOf(ui::Text& text, const ui::UiNode& node, float scaleFactor) {
    render::DrawList2D list;
    ui::DrawContext ctx{list, scaleFactor, 1.f};
    text.draw(ctx, node);
    Extent e;
    for (auto& v : list.vertices()) {
        e.min = glm::min(e.min, v.position);
        e.max = glm::max(e.max, v.position);
    }
    return e;
}

void collectTexts(GameObject& o, std::vector<ui::Text*>& out) {
    if (auto* t = o.getComponent<ui::Text>()) out.push_back(t);
    for (auto* child : o.children()) collectTexts(*child, out);
}

Extent boundsOf(const ui::UiNode& node) {
    Extent e;
    for (Vec2 p : node.corners()) {
        e.min = glm::min(e.min, p);
        e.max = glm::max(e.max, p);
    }
    return e;
}

bool inside(const Extent& ink, const Extent& box, float margin) {
    return ink.min.x >= box.min.x - margin && ink.max.x <= box.max.x + margin &&
           ink.min.y >= box.min.y - margin && ink.max.y <= box.max.y + margin;
}

bool overlaps(const Extent& a, const Extent& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

std::string describe(const Extent& e) {
    std::ostringstream s;
    s << "x " << e.min.x << ".." << e.max.x << " y " << e.min.y << ".." << e.max.y;
    return s.str();
}

std::string pathOf(const GameObject& o) {
    std::string p = o.name();
    for (const GameObject* a = o.parent(); a; a = a->parent()) p = a->name() + "/" + p;
    return p;
}

// A moment of play that writes numbers into labels, at the length they may reach.
struct Moment {
    const char* name;
    std::function<void(ButtonCanvas&, CannonController&)> set;
};

const Moment kMoments[] = {
    {"main menu, long-time player",
     [](ButtonCanvas&, CannonController&) {
         auto& secure = storage::stores().secure();
         secure.setInt("LevelSet", 999);
         secure.setInt("BestScore", 99999);
     }},
    {"playing, many balls",
     [](ButtonCanvas& bc, CannonController& c) {
         bc.Play();
         ButtonCanvas::score = 99999;
         bc.currentLevel = 998;
         c.NumShoots = 99;
         c.NumExtraShoots = 99;
     }},
    {"out of balls",
     [](ButtonCanvas& bc, CannonController& c) {
         bc.Play();
         ButtonCanvas::score = 99999;
         bc.currentLevel = 998;
         c.NumShoots = 0;
         c.NumExtraShoots = 0;
     }},
};

struct Screen {
    const char* name;
    Vec2 size;
};
const Screen kScreens[] = {
    {"default window", {540, 960}}, {"tall phone", {540, 1170}}, {"tall phone, full size", {1080, 2340}},
    {"phone", {1080, 1920}},        {"tablet", {1536, 2048}},    {"landscape", {1920, 1080}}};

}  // namespace

TEST_F(GameScene, EveryLabelFitsItsBoxInEveryLanguage) {
    auto& loc = platform::Localization::instance();
    ASSERT_EQ(loc.languages().size(), 6u);
    size_t measured = 0;
    for (const Screen& screen : kScreens) {
        input::current().setScreenSize(screen.size);
        for (const Moment& moment : kMoments) {
            for (const std::string& lang : loc.languages()) {
                ButtonCanvas::resetStatics();
                CannonController::resetStatics();
                ASSERT_TRUE(loc.setLanguage(lang));
                launch();
                frames(2);
                moment.set(canvas(), cannon());
                frames(45);  // the views have finished opening
                GameObject& root = *world->findWithTag("ButtonCanvas");
                std::vector<ui::Text*> texts;
                collectTexts(root, texts);
                ASSERT_GT(texts.size(), 30u);
                // Every view open and at rest; labels in views that were hidden show their
                // translation once the view opens.
                std::function<void(GameObject&)> open = [&](GameObject& o) {
                    if (auto* v = o.getComponent<ui::AnimatedView>()) v->showNow();
                    for (auto* child : o.children()) open(*child);
                };
                open(root);
                for (ui::Text* t : texts)
                    if (auto* l = t->gameObject().getComponent<platform::LocalizedText>()) l->refresh();

                float sf = root.getComponent<ui::Canvas>()->scaleFactorFor(screen.size);
                Extent screenBox{{0.f, 0.f}, screen.size};
                auto nodeOf = [&](const GameObject& o) {
                    ui::UiNode n;
                    EXPECT_TRUE(ui::nodeOf(o, screen.size, n)) << pathOf(o);
                    return n;
                };
                for (ui::Text* t : texts) {
                    if (t->text.empty()) continue;
                    GameObject& o = t->gameObject();
                    ui::UiNode node = nodeOf(o);
                    Extent ink = inkOf(*t, node, sf);
                    if (ink.empty()) continue;
                    ++measured;
                    std::ostringstream where;
                    where << pathOf(o) << " \"" << t->text << "\" (" << lang << ", " << moment.name << ", "
                          << screen.name << "): ink " << describe(ink) << ", shown at " << t->shownFontSize();
                    Extent box = boundsOf(node);
                    EXPECT_TRUE(inside(ink, box, kMarginPx))
                        << "outside its box " << describe(box) << ": " << where.str();
                    EXPECT_TRUE(inside(ink, screenBox, 0.f)) << "off the screen: " << where.str();
                    // The badge or button behind the text: its own picture, else its parent's.
                    const GameObject* back = o.getComponent<ui::Image>() ? &o : o.parent();
                    if (back && back->getComponent<ui::Image>()) {
                        Extent shape = boundsOf(nodeOf(*back));
                        EXPECT_TRUE(inside(ink, shape, -kClearancePx))
                            << "touches the edge of " << back->name() << " " << describe(shape) << ": "
                            << where.str();
                    }
                    // Icons next to it on the same badge (a backdrop that holds the whole label is
                    // no icon).
                    if (o.parent())
                        for (GameObject* sib : o.parent()->children()) {
                            if (sib == &o || !sib->activeSelf() || !sib->getComponent<ui::Image>() ||
                                sib->getComponent<ui::Text>())
                                continue;
                            Extent icon = boundsOf(nodeOf(*sib));
                            if (inside(box, icon, 0.f)) continue;
                            EXPECT_FALSE(overlaps(ink, icon))
                                << "over " << sib->name() << " " << describe(icon) << ": " << where.str();
                        }
                }
            }
        }
    }
    EXPECT_GT(measured, 0u);
}
