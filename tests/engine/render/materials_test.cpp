// Shared materials, property blocks, materials.json and the render fields of scene files.
#include <gtest/gtest.h>

#include "RenderTest.h"
#include "engine/core/Scene.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"

using namespace engine;
using namespace engine::render;
using rendertest::addRenderer;
using rendertest::ScratchDir;

// Two renderers share one material and only the first gets a block, so anything that leaks through
// the shared material shows up on the second.
TEST(PropertyBlocks, ChangeOneRendererOnly) {
    World world;
    auto shared = std::make_shared<Material>("BlockTest");
    shared->setColour({0.2f, 0.4f, 0.8f, 1.f});
    shared->setBaseMap(findTexture("woodGrain"));
    auto& a = addRenderer(world, "box", shared);
    auto& b = addRenderer(world, "box", shared, {2, 0, 0});

    PropertyBlock block;
    block.setColour(prop::kGlowColour, {1.f, 0.8f, 0.2f, 1.f});
    block.setFloat(prop::kGlowStrength, 0.5f);
    block.setTexture(prop::kIcon, findTexture("checker"));
    block.setColour(prop::kBaseColour, {1, 0, 0, 1});
    a.setPropertyBlock(block);

    // surface() gives the values a renderer ends up with: what the block sets wins and the rest
    // comes from the material.
    Surface sa = a.surface(), sb = b.surface();
    EXPECT_EQ(sa.colour, Vec4(1, 0, 0, 1));
    EXPECT_EQ(sa.glowColour, Vec4(1.f, 0.8f, 0.2f, 1.f));
    EXPECT_FLOAT_EQ(sa.glowStrength, 0.5f);
    EXPECT_EQ(sa.icon, findTexture("checker"));
    EXPECT_EQ(sa.baseMap, findTexture("woodGrain"));  // not overridden: from the material

    EXPECT_EQ(sb.colour, shared->colour());
    EXPECT_EQ(sb.glowStrength, 0.f);
    EXPECT_EQ(sb.icon, nullptr);
    EXPECT_EQ(shared->colour(), Vec4(0.2f, 0.4f, 0.8f, 1.f));  // the shared material is untouched
    // The glow was written to the block, so the material must not have gained the property either.
    EXPECT_FALSE(shared->properties().hasColour(prop::kGlowColour));

    // A glow colour alone glows at full strength; clearing the block brings the material back.
    PropertyBlock glowOnly;
    glowOnly.setColour(prop::kGlowColour, {0, 1, 0, 1});
    b.setPropertyBlock(glowOnly);
    // This block holds no strength at all, yet the result is 1. With neither colour nor strength,
    // as checked for the same renderer above, it is 0.
    EXPECT_FLOAT_EQ(b.surface().glowStrength, 1.f);
    // The base colour and icon of the block go together, and the untouched material shows again.
    a.clearPropertyBlock();
    EXPECT_EQ(a.surface().colour, shared->colour());
    EXPECT_EQ(a.surface().icon, nullptr);

    // Reading the block back gives a copy: changing it does nothing until it is set again.
    PropertyBlock copy;
    b.getPropertyBlock(copy);
    copy.setColour(prop::kGlowColour, {0, 0, 1, 1});
    EXPECT_EQ(b.surface().glowColour, Vec4(0, 1, 0, 1));
}

TEST(Materials, FileLoadsGoodEntriesAndNamesTheBadOnes) {
    ScratchDir dir;
    auto file = dir.write("materials.json", R"({
        "Test_Wood": {"colour": "#ff8000", "_BaseMap": "wood", "smoothness": 3, "transparent": false},
        "Test_Glass": {"color": [0.5, 0.8, 1, 0.4], "transparent": true, "Shine": 0.25},
        "Test_BadTexture": {"_BaseMap": "no-such-texture"},
        "Test_BadColour": {"colour": "#12"},
        "Test_NotAnObject": 5
    })");
    std::vector<std::string> errors;
    // The return value counts the materials loaded. Three of the five entries are bad, and they
    // must not stop the two good ones.
    EXPECT_EQ(loadMaterials(file, errors), 2);
    ASSERT_EQ(errors.size(), 3u);
    for (auto& e : errors) EXPECT_NE(e.find("materials.json"), std::string::npos) << e;
    // Errors follow the sorted names and not the order in the file, so the bad colour comes before
    // the bad texture although the file lists it later.
    EXPECT_NE(errors[0].find("Test_BadColour"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("Test_BadTexture"), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find("no-such-texture"), std::string::npos) << errors[1];

    auto wood = findMaterial("Test_Wood");
    ASSERT_NE(wood, nullptr);
    // The hex pair 80 is 128, and a channel is that value divided by 255.
    EXPECT_NEAR(wood->colour().g, 128.f / 255.f, 1e-6f);
    EXPECT_EQ(wood->baseMap(), findTexture("wood"));
    EXPECT_FLOAT_EQ(wood->smoothness(), 1.f);  // clamped
    auto glass = findMaterial("Test_Glass");
    ASSERT_NE(glass, nullptr);
    // This entry uses the other spelling, "color", and an array of four numbers. Both ways of
    // writing a colour have to work.
    EXPECT_TRUE(glass->transparent());
    EXPECT_FLOAT_EQ(glass->colour().a, 0.4f);
    // A key with no special meaning to the loader is kept as a float property under its own name.
    EXPECT_FLOAT_EQ(glass->properties().getFloat("Shine"), 0.25f);
    // A failed entry is left out altogether and not registered with the parts that could be read.
    EXPECT_EQ(findMaterial("Test_BadTexture"), nullptr);

    // A file that is not JSON adds nothing and says so.
    errors.clear();
    EXPECT_EQ(loadMaterials(dir.write("broken.json", "{\"Test_X\": "), errors), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("not valid JSON"), std::string::npos);
    // loadMaterials adds to the list it is given and does not clear it, so the count goes from 1
    // to 2. That is also why the list is cleared before the broken file.
    EXPECT_EQ(loadMaterials(dir.path() / "missing.json", errors), 0);
    EXPECT_EQ(errors.size(), 2u);
}

namespace {
// Points the asset root at a scratch directory with a small materials.json of its own, so scenes
// loaded in these tests find their materials there. The derived tests write scene files into the
// same directory through scene().
class SceneFields : public ::testing::Test {
  protected:
    // The old root is saved first and the file is written before the root is switched, so
    // materials.json is already in place when the directory becomes the root.
    void SetUp() override {
        saved_ = assets::root();
        dir.write("materials.json", R"({"Data_Red": {"colour": "#ff0000", "_BaseMap": "stone"},
                                        "Made_In_Code": {"colour": "#00ff00"}})");
        assets::setRoot(dir.path());
    }
    // The root is shared by the whole program, so it must be put back or later tests would look
    // for assets in the scratch directory.
    void TearDown() override { assets::setRoot(saved_); }
    // Wraps the given component text in a scene with one object called "Thing". Each call writes
    // the same scene.json, so an earlier path then leads to the new content.
    std::filesystem::path scene(const std::string& components) {
        return dir.write("scene.json",
                         R"({"objects": [{"name": "Thing", "components": [)" + components + "]}]}");
    }
    ScratchDir dir;
    World world;

  private:
    std::filesystem::path saved_;
};
}  // namespace

// Whoever edits materials.json must see the change, also for a material the game makes in code.
TEST_F(SceneFields, TheDataFileReplacesAMaterialMadeInCode) {
    auto made = std::make_shared<Material>("Made_In_Code");
    // Blue in code against green in the file, so the two channels checked below tell which
    // definition won.
    made->setColour(Vec4(0.f, 0.f, 1.f, 1.f));
    registerMaterial(made);
    auto found = findMaterial("Made_In_Code");
    ASSERT_NE(found, nullptr);
    EXPECT_FLOAT_EQ(found->colour().g, 1.f);
    EXPECT_FLOAT_EQ(found->colour().b, 0.f);
}

TEST_F(SceneFields, ReadMeshMaterialBlockAndEffects) {
    // One object carries all four kinds of component, so a single load covers the scene fields of
    // each.
    world.loadScene(scene(R"(
        {"type": "MeshRenderer", "mesh": "sphere", "material": "Data_Red", "castShadows": false,
         "properties": {"GlowColor": "#00ff00", "GlowStrength": 2, "Icon": "checker"}},
        {"type": "Camera", "fieldOfView": 45, "near": 0.5, "far": 80, "backgroundColour": "#8090a0"},
        {"type": "ParticleSystem", "burstCount": 7, "shape": "cone", "blend": "additive",
         "colourOverLife": ["#ffffff", "#ff000000"], "sizeOverLife": [1, 0.5, 0]},
        {"type": "Animator", "states": [{"name": "Bounce", "loop": true,
            "keys": [{"time": 0.4, "scale": [1.2, 1.2, 1.2]}, {"time": 0, "position": [0, 1, 0]}]}]})")
                        .string());
    auto* thing = world.find("Thing");
    ASSERT_NE(thing, nullptr);
    auto* r = thing->getComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mesh, findMesh("sphere"));
    // Compared as pointers: the renderer must hold the registered shared material and not a copy
    // of its own.
    EXPECT_EQ(r->sharedMaterial(), findMaterial("Data_Red"));
    EXPECT_EQ(r->sharedMaterial()->baseMap(), findTexture("stone"));
    EXPECT_FALSE(r->castShadows);
    // The "properties" entry becomes the renderer's own block, so the values are read through
    // surface() and not from the material.
    EXPECT_EQ(r->surface().glowColour, Vec4(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(r->surface().glowStrength, 2.f);
    EXPECT_EQ(r->surface().icon, findTexture("checker"));

    auto* cam = thing->getComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 45.f);
    EXPECT_FLOAT_EQ(cam->farClip, 80.f);

    auto* ps = thing->getComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->burstCount, 7);
    EXPECT_EQ(ps->shape, ParticleShape::Cone);
    EXPECT_EQ(ps->blend, ParticleBlend::Additive);
    EXPECT_EQ(ps->colourOverLife.size(), 2u);

    auto* anim = thing->getComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->states.size(), 1u);
    EXPECT_TRUE(anim->states[0].loop);
    // The scene lists the key at 0.4 before the one at 0, so loading has to reorder them. Each key
    // also leaves out fields, which must be accepted.
    EXPECT_FLOAT_EQ(anim->states[0].keys[0].time, 0.f);  // keys sorted by time
}

TEST_F(SceneFields, BadNamesAreRejectedWithTheField) {
    // Pairs one faulty component with a piece of text its error message must contain.
    struct Case {
        const char* component;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"type": "MeshRenderer", "mesh": "teapot"})", "field 'mesh': unknown mesh 'teapot'"},
        {R"({"type": "MeshRenderer", "mesh": "box", "material": "Nope"})",
         "field 'material': unknown material 'Nope'"},
        {R"({"type": "MeshRenderer", "properties": {"Icon": "nothing"}})",
         "field 'properties.Icon': unknown texture"},
        {R"({"type": "MeshRenderer", "properties": {"GlowColor": "#zz0000"}})",
         "field 'properties.GlowColor'"},
        {R"({"type": "SpriteRenderer", "sprite": 3})", "field 'sprite': expected a texture name"},
        {R"({"type": "ParticleSystem", "shape": "cube"})", "expected one of: cone, sphere"},
        {R"({"type": "Animator", "states": [{"name": "A", "keys": [{"time": -1}]}]})", "negative"},
        {R"({"type": "Animator", "states": [{"keys": []}]})", "expected a state"},
    };
    // The checks in the loop are not fatal, so one wrong case does not hide the results of those
    // after it.
    for (const Case& c : cases) {
        auto file = scene(c.component);
        try {
            scene::validate(file);
            // Reached only when validate returns without throwing, which means the bad scene was
            // accepted.
            ADD_FAILURE() << "accepted: " << c.component;
        } catch (const LoadError& e) {
            // Searches for a part of the message, so it may also say more, such as where the fault
            // lies. An exception of another type is not caught here and ends the test as a
            // failure.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}
