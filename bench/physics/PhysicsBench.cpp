// The tower stress workload through the engine and on bare Bullet, side by side.
//
// Each iteration runs both workloads, taking turns at going first, so drift on a busy machine and
// whatever the first run leaves warm hit both alike. Counters (frames of 1/60 s, 300 frames a run, times in
// ms per frame):
//   engine_median, bare_median  median frame time, the best (lowest) over the iterations
//   ratio                       engine_median / bare_median (goal <= 1.05); the best run of each
//                               is the one least disturbed by whatever else the machine runs
//   ratio_spread                the median over the iterations of each pair's own ratio
//   engine_p95, bare_p95        95th percentile frame time of the last iteration
//   physics_share               share of the engine's frame time spent in the physics step
//   peak_rss_kb                 peak resident memory of the process after the engine run
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/physics/StressTower.h"

namespace {

constexpr int kFrames = 300;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}
double best(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

void BM_Tower(benchmark::State& state) {
    const int boxes = int(state.range(0));
    std::vector<double> ratios, engineMedians, bareMedians;
    bench::StressResult engineRun{}, bareRun{};
    bool bareFirst = true;
    for (auto _ : state) {
        if (bareFirst) bareRun = bench::runBareStressTower(boxes, kFrames);
        engineRun = bench::runStressTower(boxes, kFrames);
        if (!bareFirst) bareRun = bench::runBareStressTower(boxes, kFrames);
        bareFirst = !bareFirst;
        engineMedians.push_back(engineRun.medianMs);
        bareMedians.push_back(bareRun.medianMs);
        ratios.push_back(bareRun.medianMs > 0.0 ? engineRun.medianMs / bareRun.medianMs : 0.0);
    }
    state.counters["engine_median"] = best(engineMedians);
    state.counters["bare_median"] = best(bareMedians);
    state.counters["ratio"] = best(bareMedians) > 0.0 ? best(engineMedians) / best(bareMedians) : 0.0;
    state.counters["ratio_spread"] = median(ratios);
    state.counters["engine_p95"] = engineRun.p95Ms;
    state.counters["bare_p95"] = bareRun.p95Ms;
    state.counters["physics_share"] = engineRun.physicsShare;
    state.counters["peak_rss_kb"] = double(engineRun.peakRssKb);
}

}  // namespace

BENCHMARK(BM_Tower)->Arg(100)->Arg(500)->Arg(2000)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
