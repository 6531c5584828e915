// Aiming through the real game scene, as a player taps: a tap on a block hits that block first,
// for every cannon, and the two balls of a double shot start apart and fly side by side.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include <fmt/format.h>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/audio/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/storage/Stores.h"
#include "game/cannon/CannonController.h"
#include "game/presentation/GameLook.h"
#include "game/stage/ButtonCanvas.h"
#include "platform/localization/Localization.h"
#include "tests/game/GameTestSupport.h"

using namespace engine;
using game::ButtonCanvas;
using game::CannonController;

namespace {

// Put on a ball as it leaves the muzzle: the path it flew, one point per physics step, until its
// first contact. A fast ball can be well inside what it hit before the contact is reported, and
// touch two things in that step; what it met first is found along the path.
class FlightRecorder : public Component {
    TUMBRELIX_COMPONENT(FlightRecorder)
  public:
    std::vector<Vec3> path;
    bool touched = false;
    void fixedUpdate() override {
        if (!touched) path.push_back(transform().position());
    }
    void onCollisionEnter(const Collision&) override {
        if (!touched) path.push_back(transform().position());
        touched = true;
    }
};
TUMBRELIX_DESCRIBE(FlightRecorder) {}

// A solid box where it stood when the shot was fired (the blocks are at rest then; by the time
// the contact is reported the ball has pushed them).
struct Box {
    ObjectRef object;
    Vec3 centre{0.f}, half{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    float distanceTo(Vec3 p) const {
        Vec3 local = glm::inverse(rotation) * (p - centre);
        return glm::length(glm::max(glm::abs(local) - half, Vec3(0.f)));
    }
};

std::vector<Box> solidBoxes(World& world) {
    std::vector<Box> boxes;
    world.forEachComponent([&](Component& c) {
        auto* b = dynamic_cast<physics::BoxCollider*>(&c);
        if (!b || b->isTrigger() || !b->isActiveAndEnabled()) return;
        const Transform& t = b->gameObject().transform();
        boxes.push_back({&b->gameObject(), t.transformPoint(b->center()),
                         b->size() * glm::abs(t.lossyScale()) * 0.5f, t.rotation()});
    });
    return boxes;
}

// The box that a sphere of `radius` moving along `path` touches first, or null.
GameObject* firstTouched(const std::vector<Box>& boxes, const std::vector<Vec3>& path, float radius) {
    constexpr int kSamples = 64;
    for (size_t i = 1; i < path.size(); ++i)
        for (int k = 0; k <= kSamples; ++k) {
            Vec3 p = glm::mix(path[i - 1], path[i], float(k) / kSamples);
            const Box* best = nullptr;
            float deepest = 0.f;
            for (const Box& b : boxes)
                if (float d = radius - b.distanceTo(p); d > deepest) {
                    deepest = d;
                    best = &b;
                }
            if (best) return best->object.get();
        }
    return nullptr;
}

float radiusOf(const physics::RigidBody& ball) {
    auto* s = ball.gameObject().getComponent<physics::SphereCollider>();
    if (!s) return 0.f;
    Vec3 scale = glm::abs(ball.gameObject().transform().lossyScale());
    return s->radius() * std::max({scale.x, scale.y, scale.z});
}

constexpr int kCannons = 5;
const char* const kTemplates[] = {"levels/level01", "levels/level02", "levels/level03", "levels/level04"};

class Aim : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        assets::setRoot(TUMBRELIX_ASSET_DIR);
        platform::Localization::instance();
        game::registerGameLook();
    }
    void SetUp() override {
        assets::setRoot(TUMBRELIX_ASSET_DIR);
        dir = gametest::scratchDir("aim");
    }
    void TearDown() override {
        close();
        std::filesystem::remove_all(dir);
    }
    void close() {
        app.reset();
        ButtonCanvas::resetStatics();
        CannonController::resetStatics();
    }
    void run(const std::string& line) {
        std::string error;
        ASSERT_TRUE(app->console().execute(line, error)) << line << ": " << error;
    }
    World& world() { return app->world(); }
    ButtonCanvas& stage() { return *world().findWithTag("ButtonCanvas")->getComponent<ButtonCanvas>(); }
    CannonController& cannon() { return *world().findWithTag("Player")->getComponent<CannonController>(); }

    // A fresh game with cannon `n` selected and the template in play as sub-level 1, at rest.
    void play(int n, const std::string& name) {
        close();
        std::filesystem::remove_all(dir);
        app::Options o;
        o.headless = true;
        o.dataDir = dir;
        o.seed = 3;
        app = std::make_unique<app::App>(o);
        app->addWorldSetup([](World& w) { audio::Engine::of(w, audio::Engine::openBackend(false)); });
        ASSERT_EQ(app->start("game"), 0);
        app->console().setOutput([this](const std::string& s) { out.push_back(s); });
        // As the program's main gives it: locate sees the scene through the main camera.
        app->console().setProjector(render::Camera::worldToScreenPointOnMain);
        run("set secure:FirstTimeBonus false");  // no welcome panel over the stage
        run(fmt::format("set secure:SelectedCannon {}", n));
        app->runSeconds(0.3);
        stage().levelPrefabs = {assets::loadTemplate(name)};
        stage().Play();
        ASSERT_TRUE(stage().currentPrefab);
        cannon().NumShoots = 5;
        cannon().NumExtraShoots = 0;
        app->runSeconds(1.0);
    }
    std::string rootName() { return stage().currentPrefab->name(); }
    // Taps where `locate` puts the object; returns what the ball touched first.
    std::string tapAt(const std::string& path) {
        out.clear();
        run("locate " + path);
        if (out.size() != 1) return "(no locate line)";
        auto at = nlohmann::json::parse(out[0])["locate:" + path];
        const std::vector<Box> boxes = solidBoxes(world());
        std::ostringstream tap;
        tap << "tap " << at[0].get<float>() << " " << at[1].get<float>();
        run(tap.str());
        physics::RigidBody* ball = cannon().lastBall();
        if (!ball) return "(no ball)";
        auto& flight = ball->gameObject().addComponent<FlightRecorder>();
        flight.path.push_back(ball->gameObject().transform().position());
        ObjectRef watched = &ball->gameObject();
        for (int i = 0; i < 120 && watched && !flight.touched; ++i) app->step();
        if (!watched) return "(ball gone)";
        if (!flight.touched) return "nothing";
        GameObject* hit = firstTouched(boxes, flight.path, radiusOf(*ball));
        if (!hit) return "(no box on the path)";
        GameObject* parent = hit->parent();
        return parent ? parent->name() + "/" + hit->name() : hit->name();
    }

    std::filesystem::path dir;
    std::unique_ptr<app::App> app;
    std::vector<std::string> out;
};

}  // namespace

TEST_F(Aim, ATapOnABlockHitsThatBlockFirstWithEveryCannon) {
    std::ostringstream table;
    table << fmt::format("{:<16}", "tapped");
    for (int n = 1; n <= kCannons; ++n) table << fmt::format("  {:<16}", fmt::format("cannon {}", n));
    table << "\n";
    std::map<std::string, std::vector<std::string>> rows;
    std::vector<std::string> order;
    int misses = 0;
    for (int n = 1; n <= kCannons; ++n) {
        for (const char* name : kTemplates) {
            play(n, name);
            std::vector<std::string> blocks;
            for (GameObject* c : stage().currentPrefab->children())
                if (c->compareTag("Obstacles")) blocks.push_back(rootName() + "/" + c->name());
            ASSERT_FALSE(blocks.empty()) << name;
            for (size_t i = 0; i < blocks.size(); ++i) {
                if (i > 0) play(n, name);
                std::string hit = tapAt(blocks[i]);
                if (n == 1) order.push_back(blocks[i]);
                rows[blocks[i]].push_back(hit);
                EXPECT_EQ(hit, blocks[i]) << "cannon " << n;
                misses += hit != blocks[i];
            }
        }
    }
    for (const auto& b : order) {
        table << fmt::format("{:<16}", b);
        for (const auto& h : rows[b]) table << fmt::format("  {:<16}", h);
        table << "\n";
    }
    std::cout << "first block hit by a tap at each block's locate position:\n" << table.str();
    EXPECT_EQ(misses, 0);
}

TEST_F(Aim, TheTwoBallsOfADoubleShotStartApartAndFlySideBySide) {
    for (int n = 1; n <= kCannons; ++n) {
        SCOPED_TRACE(fmt::format("cannon {}", n));
        play(n, "levels/level01");
        cannon().NumExtraShoots = 1;
        out.clear();
        run("locate " + rootName() + "/Block2");
        auto at = nlohmann::json::parse(out.at(0)).begin().value();
        app->input().pointerMove({at[0].get<float>(), at[1].get<float>()});
        app->input().pointerPress({at[0].get<float>(), at[1].get<float>()});
        app->step();  // the shot: both balls are made and pushed in this frame
        physics::RigidBody* a = cannon().lastBall();
        physics::RigidBody* b = cannon().lastExtraBall();
        ASSERT_TRUE(a && b);
        const float clear = radiusOf(*a) + radiusOf(*b);
        ASSERT_GT(clear, 0.f);
        const Vec3 offset = b->gameObject().transform().position() - a->gameObject().transform().position();
        EXPECT_GT(glm::length(offset), clear + 0.05f) << "the balls start overlapping";
        app->input().pointerRelease({at[0].get<float>(), at[1].get<float>()});
        // A few frames of flight, short of the stack: the balls keep their distance and their speed.
        for (int i = 0; i < 6; ++i) app->step();
        const Vec3 now = b->gameObject().transform().position() - a->gameObject().transform().position();
        EXPECT_LT(glm::length(now - offset), 0.01f) << "the balls pushed each other";
        EXPECT_LT(glm::length(a->velocity() - b->velocity()), 0.01f);
        EXPECT_GT(glm::length(a->velocity()), 5.f);
    }
}
