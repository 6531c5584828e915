// Costs of the engine core: tag lookups among many objects, a frame of many components, the
// frame of headless play of level 1, and the headless runner's memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <algorithm>
#include <chrono>

#include "engine/app/App.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/Module.h"
#include "game/bot/Autoplay.h"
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

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The bot plays level 1 headless from the main menu (seed 1, sharp aim); reports the main thread's
// processor time per frame over the whole level, start-up excluded.
void BM_Level1HeadlessFrame(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "tumbrelix-bench-level1";
    assets::setRoot(TUMBRELIX_ASSET_DIR);
    game::registerGameLook();
    double cpu = 0.0;
    double longestMs = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        app::Options o;
        o.headless = true;
        o.dataDir = dir;
        o.seed = 1;
        app::App a(o);
        if (a.start("game") != 0) {
            state.SkipWithError("the game scene did not start");
            break;
        }
        // Wall time between one frame's end and the next: the frame with whatever the bot did
        // between them, so an upper bound on any frame's own time.
        auto last = std::chrono::steady_clock::now();
        a.addFrameHook([&] {
            const auto now = std::chrono::steady_clock::now();
            longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        game::bot::AutoplayOptions ao;
        ao.out = [](const std::string&) {};
        std::string error;
        const uint64_t before = a.world().time().frameCount;
        const double t0 = threadCpuSeconds();
        game::bot::AutoplaySummary s = game::bot::autoplay(a, ao, error);
        cpu += threadCpuSeconds() - t0;
        frames += int64_t(a.world().time().frameCount - before);
        if (!error.empty() || s.levelsCleared != 1) {
            state.SkipWithError("the bot did not clear level 1");
            break;
        }
    }
    state.counters["frames"] = double(frames) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["cpu_us_per_frame"] = frames ? cpu / double(frames) * 1e6 : 0.0;
    state.counters["longest_frame_ms"] = longestMs;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Level1HeadlessFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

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
