// Frames of blocks on a platform, drawn in a hidden window: draw calls stay flat as the number of
// blocks grows, because blocks of one mesh and one material draw in one instanced call.
//
// Counters, per frame of the last iteration:
//   draw_calls     every draw call (shadow map, sky, batches, particles, overlay)
//   scene_calls    mesh batches of the main pass
//   shadow_calls   mesh batches of the shadow pass
//   instances      mesh instances drawn
//   triangles      triangles drawn in the main pass
//   cpu_ms         time inside the renderer's frame call (with a software driver such as llvmpipe this
//                  includes the drawing itself)
// The iteration time is the whole frame, waited for on the GPU (glFinish).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/app/SdlPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Batching.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Module.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;
using namespace engine::render;
using engine::app::SdlPlatform;
using engine::app::WindowConfig;

namespace {

std::unique_ptr<SdlPlatform> g_window;

// A camera with a sky, a sun, a platform and `blocks` blocks in towers of six colours.
void buildScene(World& world, int blocks) {
    auto& cam = world.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 9, 24});
    cam.transform().lookAt({0, 3, 0});
    cam.addComponent<Camera>().fieldOfView = 50.f;
    auto& sky = world.createObject("Sky", &cam);
    sky.addComponent<SpriteRenderer>().sprite = findTexture("sky");
    auto& sun = world.createObject("Sun");
    sun.transform().setEulerAngles({-50, -35, 0});
    sun.addComponent<Light>();
    auto& platform = world.createObject("Platform");
    platform.transform().setPosition({0, -0.25f, 0});
    platform.transform().setLocalScale({24, 0.5f, 12});
    auto& pr = platform.addComponent<MeshRenderer>();
    pr.mesh = findMesh("box");
    pr.material = findMaterial("Platform");

    const char* mats[] = {"BlockRed", "BlockOrange", "BlockYellow", "BlockGreen", "BlockBlue", "BlockPurple"};
    const int towersX = 20, towersZ = 10;
    for (int i = 0; i < blocks; ++i) {
        int tower = i % (towersX * towersZ), level = i / (towersX * towersZ);
        auto& b = world.createObject("Block");
        b.setTag("Obstacles");
        b.transform().setPosition(
            {float(tower % towersX) * 1.1f - 10.5f, 0.5f + float(level),
             float(tower / towersX) * 1.1f - 5.f});  // NOLINT(bugprone-integer-division): rows
        auto& r = b.addComponent<MeshRenderer>();
        r.mesh = findMesh("box");
        r.material = findMaterial(mats[i % 6]);
        if (i % 37 == 0) {
            PropertyBlock glow;
            glow.setColour(prop::kGlowColour, {1.f, 0.85f, 0.3f, 1.f});
            r.setPropertyBlock(glow);
        }
    }
}

void BM_Frame(benchmark::State& state) {
    if (!g_window) {
        state.SkipWithError("no window");
        return;
    }
    const int blocks = int(state.range(0));
    World world;
    buildScene(world, blocks);
    for (int i = 0; i < 3; ++i) g_window->render(world);  // uploads and warm-up
    g_window->finish();
    for (auto _ : state) {
        g_window->render(world);
        g_window->finish();
    }
    const RenderStats& s = g_window->stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["scene_calls"] = s.sceneDrawCalls;
    state.counters["shadow_calls"] = s.shadowDrawCalls;
    state.counters["instances"] = s.instances;
    state.counters["triangles"] = double(s.triangles);
    state.counters["cpu_ms"] = s.cpuMs;
}

// The batching step alone, on the CPU.
void BM_CollectBatches(benchmark::State& state) {
    World world;
    buildScene(world, int(state.range(0)));
    size_t n = 0;
    for (auto _ : state) {
        auto batches = collectBatches(world);
        n = batches.size();
        benchmark::DoNotOptimize(batches);
    }
    state.counters["batches"] = double(n);
}

int preview(int argc, char** argv) {
    std::string sceneFile, shot;
    long frames = 60;
    WindowConfig config;
    config.vsync = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--scene")
            sceneFile = argv[i + 1];
        else if (a == "--frames")
            frames = std::strtol(argv[i + 1], nullptr, 10);
        else if (a == "--screenshot")
            shot = argv[i + 1];
        else if (a == "--window")
            std::sscanf(argv[i + 1], "%dx%d", &config.width, &config.height);
        else {
            std::fprintf(stderr, "render_bench: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    std::string error;
    auto window = SdlPlatform::create(config, error);
    if (!window) {
        std::fprintf(stderr, "render_bench: no window: %s\n", error.c_str());
        return 1;
    }
    World world;
    try {
        world.loadScene(sceneFile);
    } catch (const LoadError& e) {
        std::fprintf(stderr, "render_bench: %s\n", e.what());
        return 2;
    }
    auto& in = input::current();
    for (long i = 0; i < frames; ++i) {
        window->pumpEvents(in, world);
        world.frame(1.f / 60.f);
        window->render(world);
    }
    const RenderStats& s = window->stats();
    std::printf(
        "draw calls %d (scene %d, shadow %d, overlay %d), batches %d, instances %d, triangles %lld, "
        "particles %d, cpu %.2f ms\n",
        s.drawCalls, s.sceneDrawCalls, s.shadowDrawCalls, s.overlayDrawCalls, s.batches, s.instances,
        static_cast<long long>(s.triangles), s.particles, s.cpuMs);
    if (!shot.empty() && !window->screenshot(shot, error)) {
        std::fprintf(stderr, "render_bench: screenshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

BENCHMARK(BM_Frame)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CollectBatches)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    render::registerModule();
    assets::setRoot(TUMBRELIX_ASSET_DIR);
    // The pictures scenes name are files: the source assets' own, then the ones the build made.
    setTextureFolders({std::filesystem::path(TUMBRELIX_ASSET_DIR) / "textures",
                       std::filesystem::path(TUMBRELIX_GENERATED_DIR) / "textures"});
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--scene") == 0) return preview(argc, argv);

    WindowConfig config;
    config.hidden = true;
    config.vsync = false;
    std::string error;
    g_window = SdlPlatform::create(config, error);
    if (!g_window) {
        std::printf("render_bench: skipped, no window to draw in (%s)\n", error.c_str());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_window.reset();
    return 0;
}
