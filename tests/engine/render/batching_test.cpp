// Grouping renderers into instanced batches.
#include <gtest/gtest.h>

#include "RenderTest.h"
#include "engine/render/Batching.h"

using namespace engine;
using namespace engine::render;
using rendertest::addRenderer;

namespace {
// GoogleTest builds this fixture anew for each test, so renderers added in one test do not show up
// in the next one's batches. The two materials are made once per test and compared by pointer.
class Batching : public ::testing::Test {
  protected:
    World world;
    MaterialRef wood = std::make_shared<Material>("BatchWood");
    MaterialRef stone = std::make_shared<Material>("BatchStone");
};
}  // namespace

TEST_F(Batching, ManyRenderersOfOneMeshAndMaterialAreOneBatch) {
    const int n = 500;
    for (int i = 0; i < n; ++i) {
        // Integer division lays the boxes out in rows of ten, so renderer 3 stands at (3, 0, 0)
        // and renderer 12 at (2, 1, 0). The checks below find a renderer by its index, which holds
        // only if a batch keeps the order of adding.
        auto& r = addRenderer(world, "box", wood, {float(i % 10), float(i / 10), 0});
        // Per-renderer colours and floats ride along as instance data.
        PropertyBlock b;
        // Red differs for every renderer, 3 / 500 = 0.006 for index 3. If colour were part of the
        // grouping key this would give 500 batches.
        b.setColour(prop::kBaseColour, {float(i) / n, 0.5f, 0.5f, 1.f});
        if (i % 7 == 0) b.setColour(prop::kGlowColour, {1, 1, 0, 1});
        r.setPropertyBlock(b);
    }
    auto batches = collectBatches(world);
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].instances.size(), size_t(n));
    EXPECT_EQ(batches[0].mesh, findMesh("box"));
    EXPECT_EQ(batches[0].material, wood);
    const InstanceData& third = batches[0].instances[3];
    EXPECT_EQ(Vec3(third.model[3]), Vec3(3, 0, 0));
    EXPECT_FLOAT_EQ(third.colour.r, 3.f / n);
    // Index 7 is a multiple of 7 and got a glow colour but no strength, and w must still be 1.
    // Index 3 got no glow, so its w stays 0.
    EXPECT_FLOAT_EQ(batches[0].instances[7].glow.w, 1.f);
    EXPECT_FLOAT_EQ(third.glow.w, 0.f);
}

TEST_F(Batching, SplitsByMeshMaterialTexturesAndShadowFlag) {
    addRenderer(world, "box", wood);
    addRenderer(world, "box", wood);
    addRenderer(world, "sphere", wood);
    addRenderer(world, "box", stone);
    addRenderer(world, "box", nullptr);  // the default material
    // Unlike the colours in the test above, a texture set in a property block has to split the
    // batch, whether it is the icon or the base map.
    auto& iconic = addRenderer(world, "box", wood);
    PropertyBlock icon;
    icon.setTexture(prop::kIcon, findTexture("checker"));
    iconic.setPropertyBlock(icon);
    auto& retextured = addRenderer(world, "box", wood);
    PropertyBlock tex;
    tex.setTexture(prop::kBaseMap, findTexture("stone"));
    retextured.setPropertyBlock(tex);
    addRenderer(world, "box", wood).castShadows = false;

    auto batches = collectBatches(world);
    // Eight renderers make seven batches because only the first two agree in everything. The check
    // is fatal, so the indexing below cannot run past the end.
    ASSERT_EQ(batches.size(), 7u);
    EXPECT_EQ(batches[0].instances.size(), 2u);  // in order of first appearance
    EXPECT_EQ(batches[2].material, stone);
    EXPECT_EQ(batches[3].material, defaultMaterial());
    EXPECT_EQ(batches[4].icon, findTexture("checker"));
    EXPECT_EQ(batches[5].baseMap, findTexture("stone"));
    EXPECT_FALSE(batches[6].castShadows);
}

TEST_F(Batching, LeavesOutWhatIsNotShown) {
    addRenderer(world, "box", wood);
    addRenderer(world, "box", wood).gameObject().setActive(false);
    addRenderer(world, "box", wood).setEnabled(false);
    auto& meshless = addRenderer(world, "box", wood);
    meshless.mesh = nullptr;
    auto& gone = addRenderer(world, "box", wood);
    world.destroyImmediate(gone.gameObject());
    auto& parent = world.createObject("Parent");
    auto& child = addRenderer(world, "box", wood);
    child.transform().setParent(&parent.transform());
    // The child's own active flag is left alone here. It has to drop out because an ancestor is
    // inactive.
    parent.setActive(false);

    World other;  // renderers of another world are not this world's
    addRenderer(other, "box", wood);

    auto batches = collectBatches(world);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].instances.size(), 1u);

    parent.setActive(true);
    // The child comes back without being touched itself and joins the remaining box in the same
    // batch, 1 + 1 = 2.
    EXPECT_EQ(collectBatches(world)[0].instances.size(), 2u);
}

TEST_F(Batching, InstancesCarryTheWorldPoseAndShadowReceiving) {
    auto& parent = world.createObject("Stack");
    parent.transform().setPosition({0, 1, 0});
    parent.transform().setLocalScale({2, 2, 2});
    auto& r = addRenderer(world, "box", wood);
    // With false the local values are kept, so the parent's scale of 2 reaches the box. Keeping
    // the world pose would have shrunk the local scale to 0.5, and the length check below would
    // see 1.
    r.transform().setParent(&parent.transform(), false);
    r.transform().setLocalPosition({1, 0, 0});
    r.receiveShadows = false;
    auto batches = collectBatches(world);
    ASSERT_EQ(batches.size(), 1u);
    const InstanceData& d = batches[0].instances[0];
    // The local offset (1, 0, 0) is doubled by the parent's scale and then moved by (0, 1, 0),
    // which gives (2, 1, 0).
    EXPECT_NEAR(glm::length(Vec3(d.model * Vec4(0, 0, 0, 1)) - Vec3(2, 1, 0)), 0.f, 1e-5f);
    EXPECT_NEAR(glm::length(Vec3(d.model[0])), 2.f, 1e-5f);
    EXPECT_EQ(d.flags.x, 0.f);
}

// Opaque instances go near to far from the eye (the depth test then skips hidden shading),
// see-through ones far to near (so they blend over what is behind them); batches keep their order.
TEST(BatchOrder, OpaqueNearFirstAndTransparentFarFirst) {
    auto batchAt = [](bool transparent, std::initializer_list<float> zs) {
        Batch b;
        b.transparent = transparent;
        for (float z : zs) {
            InstanceData d;
            d.model[3] = Vec4(0, 0, z, 1);
            b.instances.push_back(d);
        }
        return b;
    };
    std::vector<Batch> batches{batchAt(false, {5, -1, 3, 0.5f}), batchAt(true, {2, 9, -4, 1})};
    // From z = 1 the opaque instances lie at distances 4, 2, 2 and 0.5. The two at distance 2 must
    // keep their order, -1 before 3, so the sort has to be stable. The transparent ones lie at 1,
    // 8, 5 and 0.
    sortForView(batches, Vec3(0, 0, 1));
    auto zs = [](const Batch& b) {
        std::vector<float> out;
        for (auto& i : b.instances) out.push_back(i.model[3].z);
        return out;
    };
    EXPECT_EQ(zs(batches[0]), (std::vector<float>{0.5f, -1, 3, 5}));
    EXPECT_EQ(zs(batches[1]), (std::vector<float>{9, -4, 2, 1}));
    EXPECT_FALSE(batches[0].transparent);
}
