// What the window shows is the frame the renderer resolved, with and without multisampling. Run on
// a display (ctest starts one with xvfb-run); without one there is nothing to show on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "RenderTest.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/gl/Api.h"

using namespace engine;
using namespace engine::render;

namespace {

constexpr int kWidth = 96, kHeight = 128;

class WindowFrame : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        window_ = SDL_CreateWindow("frame", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        gl_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(gl_, nullptr) << SDL_GetError();

        auto& eye = world_.createObject("Main Camera");
        eye.setTag("MainCamera");
        eye.transform().setPosition({0.f, 0.f, 4.f});
        eye.addComponent<Camera>().backgroundColour = {0.1f, 0.2f, 0.3f, 1.f};
        // Unlit red, one colour all over, so that any other red is an edge's samples averaged.
        auto red = std::make_shared<Material>("WindowFrameRed");
        red->setColour({0.f, 0.f, 0.f, 1.f});
        red->setEmission({0.9f, 0.1f, 0.1f, 1.f});
        red->setSmoothness(0.f);
        // Turned, so that its edges cross pixels and their samples differ.
        box_ = &rendertest::addRenderer(world_, "box", red).gameObject();
        box_->transform().setRotation(Quat(Vec3(0.4f, 0.6f, 0.2f)));
    }
    void TearDown() override {
        if (gl_) SDL_GL_DeleteContext(gl_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    World world_;
    GameObject* box_ = nullptr;
};

// The colour bytes of the window's frame buffer, as glReadPixels gives them, that differ from `frame`.
int bytesTheWindowShowsOtherwise(const Image& frame) {
    std::vector<uint8_t> shown(frame.rgba.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    int differ = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        if (i % 4 != 3 && shown[i] != frame.rgba[i]) ++differ;
    return differ;
}

TEST_P(WindowFrame, TheWindowShowsTheResolvedFrame) {
    std::string error;
    RendererSettings settings;
    settings.msaaSamples = GetParam();
    auto renderer = Renderer::create(error, settings);
    ASSERT_NE(renderer, nullptr) << error;
    const Vec2 size{float(kWidth), float(kHeight)};
    renderer->render(world_, size, 0.0);

    Image frame;
    ASSERT_TRUE(renderer->readPixels(frame, error)) << error;
    EXPECT_EQ(bytesTheWindowShowsOtherwise(frame), 0);
    // A drawn frame: the box in the middle, the camera's background in the corner.
    const float box = frame.at(kWidth / 2, kHeight / 2).r, sky = frame.at(0, 0).r;
    EXPECT_GT(box, 0.6f);
    EXPECT_LT(sky, 0.2f);
    // Along the box's edges the samples are averaged: reds between the box's and the sky's, which
    // a frame of one sample a pixel never has.
    int blended = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float r = frame.at(x, y).r;
            if (r > sky + 0.05f && r < box - 0.05f) ++blended;
        }
    if (renderer->msaaSamples() > 1)
        EXPECT_GT(blended, 20);
    else
        EXPECT_EQ(blended, 0);

    // The next frame, the box moved: read again, twice, it is that frame that is read.
    ASSERT_TRUE(renderer->readPixels(frame, error)) << error;
    box_->transform().setPosition({0.6f, 0.f, 0.f});
    renderer->render(world_, size, 0.0);
    Image next;
    ASSERT_TRUE(renderer->readPixels(next, error)) << error;
    EXPECT_EQ(bytesTheWindowShowsOtherwise(next), 0);
    EXPECT_TRUE(next.rgba != frame.rgba) << "the frame before was read again";
}

// A block's shadow on a floor seen from above: dark under it, lit away from it, and between the
// two a soft edge.
TEST_P(WindowFrame, AShadowHasASoftEdge) {
    box_->setActive(false);
    auto& eye = *world_.find("Main Camera");
    eye.transform().setPosition({0.f, 8.f, 0.f});
    eye.transform().setEulerAngles({-90.f, 0.f, 0.f});
    auto& sun = world_.createObject("Sun");
    sun.transform().setEulerAngles({-40.f, 0.f, 0.f});
    auto& light = sun.addComponent<Light>();
    light.shadowSoftness = 3.f;
    light.shadowStrength = 1.f;
    light.ambientIntensity = 0.f;
    auto white = std::make_shared<Material>("WindowFrameWhite");
    white->setColour({1.f, 1.f, 1.f, 1.f});
    white->setSmoothness(0.f);
    rendertest::addRenderer(world_, "box", white).gameObject().transform().setLocalScale({20.f, 0.2f, 20.f});
    rendertest::addRenderer(world_, "box", white, {0.f, 1.5f, 0.f});

    std::string error;
    RendererSettings settings;
    settings.msaaSamples = GetParam();
    settings.shadowMapSize = 512;
    auto renderer = Renderer::create(error, settings);
    ASSERT_NE(renderer, nullptr) << error;
    renderer->render(world_, Vec2(float(kWidth), float(kHeight)), 0.0);
    Image frame;
    ASSERT_TRUE(renderer->readPixels(frame, error)) << error;

    // Down the middle column: the floor lit at the ends, the shadow dark, and shades between the
    // two over a few pixels, where a filter that lost its inner taps jumps from lit to dark.
    float lit = 0.f, dark = 1.f;
    for (int y = 0; y < kHeight; ++y) {
        lit = std::max(lit, frame.at(kWidth / 2, y).g);
        dark = std::min(dark, frame.at(kWidth / 2, y).g);
    }
    EXPECT_GT(lit, 0.5f);
    EXPECT_LT(dark, 0.1f);
    int between = 0;
    for (int y = 0; y < kHeight; ++y) {
        const float g = frame.at(kWidth / 2, y).g;
        if (g > dark + 0.1f * (lit - dark) && g < dark + 0.75f * (lit - dark)) ++between;
    }
    EXPECT_GE(between, 3) << "a hard edge between the lit floor and the shadow";
}

// The camera's background fills what the meshes leave, under a glowing block's halo, and hides
// nothing in front of it.
TEST_P(WindowFrame, TheBackgroundFillsWhatTheMeshesLeaveUnderTheirHalos) {
    auto& sky = world_.createObject("Sky", world_.find("Main Camera"));
    sky.addComponent<SpriteRenderer>().sprite =
        std::make_shared<Texture>("WindowFrameSky", Image(4, 4, 0x00ff00ffu));
    std::string error;
    RendererSettings settings;
    settings.msaaSamples = GetParam();
    auto renderer = Renderer::create(error, settings);
    ASSERT_NE(renderer, nullptr) << error;
    const auto drawn = [&] {
        renderer->render(world_, Vec2(float(kWidth), float(kHeight)), 0.0);
        Image frame;
        EXPECT_TRUE(renderer->readPixels(frame, error)) << error;
        return frame;
    };
    const Image plain = drawn();
    EXPECT_GT(plain.at(kWidth / 2, kHeight / 2).r, 0.6f) << "the background covers the block";
    EXPECT_GT(plain.at(0, 0).g, 0.9f);
    EXPECT_LT(plain.at(0, 0).r, 0.1f);

    PropertyBlock glow;
    glow.setColour(prop::kGlowColour, {1.f, 1.f, 0.f, 1.f});
    box_->getComponent<MeshRenderer>()->setPropertyBlock(glow);
    const Image glowing = drawn();
    // Round the block, where the plain frame shows the background, the halo's yellow tints it.
    int tinted = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (plain.at(x, y).r < 0.05f && glowing.at(x, y).r > 0.2f) ++tinted;
    EXPECT_GT(tinted, 50) << "no halo over the background";
}

// A ball's icon and glow, and a block's darker rim along its faces' borders, show whichever
// program draws the plain batches beside them.
TEST_P(WindowFrame, EachLookOfABatchShows) {
    box_->transform().setRotation(Quat(Vec3(0.f)));
    box_->transform().setPosition({-0.8f, 0.f, 0.f});
    box_->transform().setLocalScale({1.2f, 1.2f, 1.2f});
    auto white = std::make_shared<Material>("WindowFrameWhite");
    white->setColour({1.f, 1.f, 1.f, 1.f});
    white->setSmoothness(0.f);
    box_->getComponent<MeshRenderer>()->material = white;
    auto& ball = rendertest::addRenderer(world_, "sphere", white, {0.8f, 0.f, 0.f});
    ball.gameObject().transform().setLocalScale({1.2f, 1.2f, 1.2f});
    auto& sun = world_.createObject("Sun");
    sun.transform().setEulerAngles({0.f, 180.f, 0.f});
    sun.addComponent<Light>().shadows = false;

    std::string error;
    RendererSettings settings;
    settings.msaaSamples = GetParam();
    auto renderer = Renderer::create(error, settings);
    ASSERT_NE(renderer, nullptr) << error;
    const auto drawn = [&] {
        renderer->render(world_, Vec2(float(kWidth), float(kHeight)), 0.0);
        Image frame;
        EXPECT_TRUE(renderer->readPixels(frame, error)) << error;
        return frame;
    };
    // The box's face from its middle out to its border, along the middle row.
    const Image plain = drawn();
    // Each shape's pixels along the middle row: lighter than the camera's background.
    const int row = kHeight / 2;
    const auto shape = [&](int from, int step) {
        while (plain.at(from, row).g < 0.3f) from += step;
        int to = from;
        while (plain.at(to + step, row).g >= 0.3f) to += step;
        return std::pair{from, to};
    };
    const auto [boxLeft, boxRight] = shape(0, 1);
    const int boxMiddle = (boxLeft + boxRight) / 2;
    float middle = plain.at(boxMiddle, row).g, rim = middle;
    for (int x = boxLeft + 1; x < boxMiddle; ++x) rim = std::min(rim, plain.at(x, row).g);
    EXPECT_LT(rim, middle * 0.97f) << "no darker rim along the block's face";

    const auto [ballRight, ballLeft] = shape(kWidth - 1, -1);
    const int ballMiddle = (ballLeft + ballRight) / 2;
    const Vec4 ballPlain = plain.at(ballMiddle, row);
    struct Look {
        const char* what;
        std::function<void(PropertyBlock&)> give;
        std::function<bool(Vec4)> shows;
    };
    const Look looks[] = {
        {"an icon",
         [](PropertyBlock& p) {
             p.setTexture(prop::kIcon,
                          std::make_shared<Texture>("WindowFrameIcon", Image(4, 4, 0x0000ffffu)));
         },
         [](Vec4 c) { return c.b > 0.4f && c.r < 0.2f && c.g < 0.2f; }},
        {"a glow",
         [](PropertyBlock& p) {
             p.setColour(prop::kGlowColour, {1.f, 1.f, 0.f, 1.f});
         },
         [&](Vec4 c) { return c.r > ballPlain.r + 0.1f && c.b < ballPlain.b; }},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.what);
        PropertyBlock block;
        look.give(block);
        ball.setPropertyBlock(block);
        const Vec4 c = drawn().at(ballMiddle, row);
        EXPECT_TRUE(look.shows(c)) << c.r << " " << c.g << " " << c.b;
    }
}

// The shadow map is drawn again only when what it shows changes: a still frame keeps the last one,
// and every frame, kept map or not, is the very picture a renderer drawing its map afresh makes.
TEST_P(WindowFrame, TheShadowMapIsKeptWhileNothingItShowsChanges) {
    box_->setActive(false);
    auto& eye = *world_.find("Main Camera");
    eye.transform().setPosition({0.f, 8.f, 0.f});
    eye.transform().setEulerAngles({-90.f, 0.f, 0.f});
    world_.createObject("Sun").addComponent<Light>().shadowStrength = 1.f;
    world_.find("Sun")->transform().setEulerAngles({-50.f, 20.f, 0.f});
    auto white = std::make_shared<Material>("WindowFrameWhite");
    white->setColour({1.f, 1.f, 1.f, 1.f});
    rendertest::addRenderer(world_, "box", white).gameObject().transform().setLocalScale({20.f, 0.2f, 20.f});
    GameObject& block = rendertest::addRenderer(world_, "box", white, {0.f, 1.5f, 0.f}).gameObject();
    GameObject& other = rendertest::addRenderer(world_, "sphere", white, {-1.5f, 1.f, 1.f}).gameObject();

    std::string error;
    RendererSettings settings;
    settings.msaaSamples = GetParam();
    settings.shadowMapSize = 512;
    auto renderer = Renderer::create(error, settings);
    ASSERT_NE(renderer, nullptr) << error;
    const Vec2 size{float(kWidth), float(kHeight)};
    const auto drawn = [&](Renderer& r) {
        r.render(world_, size, 0.0);
        Image frame;
        EXPECT_TRUE(r.readPixels(frame, error)) << error;
        return frame.rgba;
    };

    struct Step {
        const char* what;
        std::function<void()> change;
        bool kept;
    };
    const Step steps[] = {
        {"the first frame", [] {}, false},
        {"a still frame", [] {}, true},
        {"the block moved",
         [&] {
             block.transform().setPosition({1.f, 1.5f, -0.5f});
         },
         false},
        {"still again", [] {}, true},
        {"the block turned",
         [&] {
             block.transform().setEulerAngles({0.f, 30.f, 0.f});
         },
         false},
        {"the sphere gone", [&] { other.setActive(false); }, false},
        {"the sphere back", [&] { other.setActive(true); }, false},
        {"the camera moved",
         [&] {
             eye.transform().setPosition({0.5f, 8.f, 0.f});
         },
         false},
        {"the sun turned",
         [&] {
             world_.find("Sun")->transform().setEulerAngles({-60.f, 20.f, 0.f});
         },
         false},
        {"still at last", [] {}, true},
    };
    std::vector<uint8_t> before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const std::vector<uint8_t> frame = drawn(*renderer);
        const RenderStats stats = renderer->stats();
        EXPECT_EQ(stats.shadowMapKept, step.kept);
        EXPECT_EQ(stats.shadowDrawCalls > 0, !step.kept);
        auto fresh = Renderer::create(error, settings);
        ASSERT_NE(fresh, nullptr) << error;
        EXPECT_TRUE(frame == drawn(*fresh))
            << "the picture differs from one with its shadow map drawn afresh";
        // A change to a caster shows: its shadow follows it.
        if (!step.kept && !before.empty()) {
            EXPECT_TRUE(frame != before);
        }
        before = frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, WindowFrame, ::testing::Values(4, 0),
                         [](const auto& info) { return info.param ? "Multisampled" : "SingleSampled"; });

}  // namespace
