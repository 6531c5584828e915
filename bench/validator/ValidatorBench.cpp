// The validator over every template of the game scene, 20 runs each, on one worker and on one
// per core: what spreading the runs over processes buys on this machine.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <thread>

#include "engine/app/Options.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/Module.h"
#include "game/bot/Profile.h"
#include "game/presentation/GameLook.h"
#include "tools/validator/Validator.h"

namespace {

// The benchmark's argument is the number of worker processes. The validator fills timing through a
// pointer, so the counters set after the loop describe its last pass.
void validateAll(benchmark::State& state) {
    const char* env = std::getenv("TUMBRELIX_ASSETS");
    engine::assets::setRoot(env && *env ? std::filesystem::path(env)
                                        : std::filesystem::path(TUMBRELIX_ASSET_DIR));
    engine::log::setStderrLevel(engine::LogLevel::Error);
    engine::app::Options base;
    base.headless = true;
    tools::ValidateOptions v;
    v.runs = 20;
    v.jobs = int(state.range(0));
    v.profile = *game::bot::profileNamed("casual");
    v.progress = [](const std::string&) {};
    tools::ValidateTiming timing;
    for (auto _ : state) {
        std::string error;
        auto figures = tools::validateTemplates(base, v, error, &timing);
        if (!error.empty()) {
            // An error marks the benchmark as skipped and returns before the counters, which would
            // otherwise show figures of a failed run.
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(figures);
    }
    state.counters["workers"] = timing.workers;
    state.counters["runs"] = double(timing.runs);
    state.counters["worker_s"] = timing.workerSeconds;
    state.counters["cpu_s"] = timing.cpuSeconds;
    // CPU seconds over wall seconds: 12 s of work done in 4 s gives 3. A wall time of zero gives 1
    // instead of a division by zero.
    state.counters["speedup"] = timing.wallSeconds > 0.0 ? timing.cpuSeconds / timing.wallSeconds : 1.0;
}

void workerCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1);
    // hardware_concurrency may return 0 when the count is unknown, so at least one worker is asked
    // for.
    b->Arg(int(std::max(1u, std::thread::hardware_concurrency())));
}

}  // namespace

// Wall time is what counts here, as the work is spread over other processes.
BENCHMARK(validateAll)->Apply(workerCounts)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    game::registerWithItsModules();
    game::registerGameLook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
