// Costs of the engine core: tag lookups among many objects, a frame of many components, and the
// headless runner's memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "engine/app/App.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/Module.h"
#include "game/presentation/GameLook.h"

using namespace engine;

namespace {

class Idle : public Component {
    TUMBRELIX_COMPONENT(Idle)
  public:
    int n = 0;
    void update() override { ++n; }
};
TUMBRELIX_DESCRIBE(Idle) {}

// 10,000 objects, one in ten tagged "Obstacles".
void fill(World& w, int count) {
    for (int i = 0; i < count; ++i) {
        auto& o = w.createObject("Block");
        if (i % 10 == 0) o.setTag("Obstacles");
        o.addComponent<Idle>();
    }
}

void BM_CountTagAmong10000(benchmark::State& state) {
    World w;
    fill(w, 10000);
    size_t n = 0;
    for (auto _ : state) {
        n += w.countWithTag("Obstacles");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_CountTagAmong10000);

void BM_FindWithTagAmong10000(benchmark::State& state) {
    World w;
    fill(w, 10000);
    for (auto _ : state) benchmark::DoNotOptimize(w.findWithTag("Obstacles"));
}
BENCHMARK(BM_FindWithTagAmong10000);

void BM_RetagAmong10000(benchmark::State& state) {
    World w;
    fill(w, 10000);
    auto& o = w.createObject("Moving");
    bool on = false;
    for (auto _ : state) {
        o.setTag(on ? "Obstacles" : "Untagged");
        on = !on;
    }
}
BENCHMARK(BM_RetagAmong10000);

void BM_FrameOf10000Components(benchmark::State& state) {
    World w;
    fill(w, 10000);
    for (auto _ : state) w.frame(1.f / 60);
}
BENCHMARK(BM_FrameOf10000Components)->Unit(benchmark::kMicrosecond);

// The game scene run headless for 600 frames; reports the process's peak memory.
void BM_HeadlessRunnerPeakMemory(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "tumbrelix-bench-runner";
    assets::setRoot(TUMBRELIX_ASSET_DIR);
    // The scene's materials and textures name what the game registers.
    game::registerGameLook();
    for (auto _ : state) {
        app::Options o;
        o.headless = true;
        o.dataDir = dir;
        o.seed = 1;
        o.frames = 600;
        app::App a(o);
        if (a.start("game") != 0) state.SkipWithError("the game scene did not start");
        a.run();
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_MiB"] = double(ru.ru_maxrss) / 1024.0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HeadlessRunnerPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // What the game's main registers, for the headless runner's scene.
    game::registerWithItsModules();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
