// The blast and the muzzle effects as the game spawns them, judged by what a player would see:
// sizes in metres and colours as they look on screen, sampled at moments of the effect.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"

using namespace engine;
using namespace engine::render;

namespace {

// Sound and self-removal belong to other modules; the particles are what is looked at here.
void keepParticlesOnly(Json& entry) {
    // The component list is rebuilt rather than erased from while it is walked. An entry without a
    // type reads as an empty string and is dropped like any other that is not a particle system.
    if (entry.contains("components")) {
        Json kept = Json::array();
        for (auto& c : entry["components"])
            if (c.value("type", "") == "ParticleSystem") kept.push_back(c);
        entry["components"] = kept;
    }
    // Child objects carry components of their own, so the same filter goes down the whole tree.
    if (entry.contains("children"))
        for (auto& c : entry["children"]) keepParticlesOnly(c);
}

// Builds the effect from the template file in the asset directory, so a change to that data is
// judged by these tests. The filter has to run before the tree is moved into the shared const
// Json, which cannot be edited afterwards.
GameObject& spawn(World& world, const std::string& name, Vec3 at) {
    std::ifstream in(std::string(TUMBRELIX_ASSET_DIR) + "/templates/" + name + ".json");
    Json tree = Json::parse(in);
    keepParticlesOnly(tree);
    Template t{name, std::make_shared<const Json>(std::move(tree))};
    return world.instantiate(t, at, Quat(1.f, 0.f, 0.f, 0.f));
}

// Holds plain values, so a snapshot stays usable after later frames have moved or removed the
// particles.
struct Seen {
    Vec3 position;
    float size;
    Vec4 colour;
    float trail;
};

std::vector<Seen> look(GameObject& effect) {
    std::vector<Seen> out;
    for (ParticleSystem* ps : effect.getComponentsInChildren<ParticleSystem>())
        for (const Particle& p : ps->particles())
            out.push_back({p.position, ps->sizeOf(p), ps->colourOf(p), glm::length(ps->trailOf(p))});
    return out;
}

// Steps whole frames of 1/60 s. The added 0.5 rounds to the nearest count, so 0.25 s is 15 frames
// even if the product lands just under a whole number.
void run(World& world, float seconds) {
    for (int i = 0; i < int(seconds * 60.f + 0.5f); ++i) world.frame(1.f / 60.f);
}

// Blue is not tested, so both white and yellow count as bright.
bool bright(const Vec4& c) {
    return c.r > 0.9f && c.g > 0.8f && c.a > 0.8f;
}
// The strict order red, green, blue keeps greys and whites out.
bool fiery(const Vec4& c) {
    return c.r > 0.85f && c.r > c.g && c.g > c.b && c.a > 0.5f;
}
// A small spread between the channels means nearly grey, and the cap of 0.7 keeps out a white
// flash.
bool smoky(const Vec4& c) {
    float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi - lo < 0.15f && hi < 0.7f && c.a > 0.3f;
}

}  // namespace

TEST(EffectTemplates, BlastFlashesThenBurnsAsAFireballThenLeavesRisingSmoke) {
    World world;
    const Vec3 at(0, 1, -18);
    GameObject& blast = spawn(world, "effects/blast", at);
    // Taken while the object exists, because the reference must not be used once the blast has
    // removed itself.
    auto handle = blast.handle();

    run(world, 2.f / 60.f);
    auto seen = look(blast);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const Seen& s) {
        return s.size >= 4.f && bright(s.colour);
    })) << "a flash several metres wide";
    EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return s.trail >= 0.3f; }), 10)
        << "sparks streak out";

    run(world, 0.25f);
    seen = look(blast);
    std::vector<Seen> fire;
    std::copy_if(seen.begin(), seen.end(), std::back_inserter(fire),
                 [](const Seen& s) { return s.size >= 1.5f && fiery(s.colour); });
    // Fatal, since with no puffs the loop over distances would pass without checking anything.
    ASSERT_GE(fire.size(), 10u) << "big hot puffs, not a scatter of dots";
    Vec3 centre(0.f);
    for (const Seen& s : fire) centre += s.position / float(fire.size());
    for (const Seen& s : fire)
        EXPECT_LT(glm::length(s.position - centre), 3.f) << "they hold together as a ball";

    // Now 2 + 15 + 72 = 89 frames have passed, about 1.5 s after the spawn.
    run(world, 1.2f);
    seen = look(blast);
    std::vector<Seen> smoke;
    std::copy_if(seen.begin(), seen.end(), std::back_inserter(smoke),
                 [](const Seen& s) { return s.size >= 2.f && smoky(s.colour); });
    ASSERT_GE(smoke.size(), 5u) << "smoke is left when the fire is out";
    float height = 0.f;
    for (const Seen& s : smoke) height += s.position.y / float(smoke.size());
    EXPECT_GT(height, at.y + 0.5f) << "and it rises";

    run(world, 4.f);
    EXPECT_EQ(world.resolve(handle), nullptr) << "the blast ends itself";
}

TEST(EffectTemplates, EveryMuzzleFlashesBrightAndLeavesAPuffOfSmoke) {
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("muzzle" + std::to_string(n));
        World world;
        GameObject& muzzle = spawn(world, "effects/muzzle" + std::to_string(n), Vec3(0, 1.15f, -1.9f));
        run(world, 2.f / 60.f);
        // Two frames in, every system in the tree must already have particles, so a start delay
        // longer than that in any child fails here.
        for (ParticleSystem* ps : muzzle.getComponentsInChildren<ParticleSystem>())
            EXPECT_GT(ps->particleCount(), 0u) << ps->gameObject().name() << " plays with the shot";
        auto seen = look(muzzle);
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const Seen& s) {
            return s.size >= 1.f && bright(s.colour);
        })) << "a flash a metre or more wide, a frame or two after the shot";
        run(world, 0.5f);
        seen = look(muzzle);
        // Only size and opacity are counted here, not greyness.
        EXPECT_GE(std::count_if(seen.begin(), seen.end(),
                                [](const Seen& s) { return s.size >= 0.8f && s.colour.a > 0.3f; }),
                  5)
            << "a puff of smoke hangs after the flash";
    }
}
