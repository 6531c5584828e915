// One set and one get on each preferences store, the last good copy, and a start that restores from it.
// Sets are committed and synced to disk before they return, so their figures are mostly the cost of fsync on
// the machine's disk.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/storage/Obscured.h"
#include "engine/storage/Stores.h"

namespace {
namespace fs = std::filesystem;

class BenchDir {
  public:
    BenchDir() {
        std::string tmpl = (fs::temp_directory_path() / "tumbrelix-storage-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A store holding a few dozen keys, like the game's own.
struct Fixture {
    BenchDir dir;
    engine::storage::Stores stores{dir.path()};
    Fixture() {
        for (int i = 0; i < 40; ++i) {
            stores.plain().setInt("setting_" + std::to_string(i), i);
            stores.secure().setInt("progress_" + std::to_string(i), i);
        }
    }
};

void BM_PlainSet(benchmark::State& state) {
    Fixture f;
    int v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f.stores.plain().setInt("music_volume", ++v));
}
BENCHMARK(BM_PlainSet)->Unit(benchmark::kMicrosecond);

void BM_PlainGet(benchmark::State& state) {
    Fixture f;
    f.stores.plain().setInt("music_volume", 8);
    for (auto _ : state) benchmark::DoNotOptimize(f.stores.plain().getInt("music_volume", 0));
}
BENCHMARK(BM_PlainGet)->Unit(benchmark::kMicrosecond);

void BM_SecureSet(benchmark::State& state) {
    Fixture f;
    int v = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f.stores.secure().setInt("coins", ++v));
}
BENCHMARK(BM_SecureSet)->Unit(benchmark::kMicrosecond);

void BM_SecureGet(benchmark::State& state) {
    Fixture f;
    f.stores.secure().setInt("coins", 1250);
    for (auto _ : state) benchmark::DoNotOptimize(f.stores.secure().getInt("coins", 0));
}
BENCHMARK(BM_SecureGet)->Unit(benchmark::kMicrosecond);

// The last good copy of both stores, as taken after each level won and at exit: a backup of each database
// into a side file, one fsync each, and a rename.
void BM_KeepLastGoodCopy(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.stores.keepLastGoodCopy());
}
BENCHMARK(BM_KeepLastGoodCopy)->Unit(benchmark::kMicrosecond);

// Opening both stores when the protected store's key was changed: both files set aside and the copy put
// back. What a player whose store was damaged waits for once, at start.
void BM_OpenRestoringFromTheCopy(benchmark::State& state) {
    BenchDir dir;
    {
        engine::storage::Stores s(dir.path());
        for (int i = 0; i < 40; ++i) s.secure().setInt("progress_" + std::to_string(i), i);
        s.keepLastGoodCopy();
    }
    // Each start warns about the restore; the figure is not the terminal's.
    const engine::LogLevel shown = engine::log::stderrLevel();
    engine::log::setStderrLevel(engine::LogLevel::Error);
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().find(".damaged-") != std::string::npos) fs::remove(e.path());
        std::string zeros(32, '\0');
        FILE* key = std::fopen((dir.path() / "secure.key").c_str(), "wb");
        std::fwrite(zeros.data(), 1, zeros.size(), key);
        std::fclose(key);
        state.ResumeTiming();
        engine::storage::Stores s(dir.path());
        benchmark::DoNotOptimize(s.secure().getInt("progress_7", 0));
    }
    engine::log::setStderrLevel(shown);
}
BENCHMARK(BM_OpenRestoringFromTheCopy)->Unit(benchmark::kMicrosecond);

void BM_ObscuredIntAdd(benchmark::State& state) {
    engine::storage::ObscuredInt x = 0;
    for (auto _ : state) {
        x += 3;
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_ObscuredIntAdd);

}  // namespace

BENCHMARK_MAIN();
