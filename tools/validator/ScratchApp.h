// A fresh app on the game scene in a data folder of its own, removed afterwards: every run of the
// validator starts from a first launch (its stores copied from the blank ones, when there are).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/app/App.h"
#include "engine/app/Options.h"

namespace tools {

class ScratchApp {
  public:
    ScratchApp(const engine::app::Options& base, uint64_t seed);
    ~ScratchApp();
    ScratchApp(const ScratchApp&) = delete;
    ScratchApp& operator=(const ScratchApp&) = delete;

    // Where the scratch folders go: memory when the system offers it, else the temporary folder.
    static std::filesystem::path root();

    bool started() const { return started_; }
    // For a worker process that ends once its run is over: the world, the stores and the log are
    // left for the process's exit to drop, rather than taken apart piece by piece (closing the
    // stores also copies them and folds their logs in), which costs a twentieth of a run. The
    // folder still goes.
    void leaveToProcessExit() { leaveToExit_ = true; }
    engine::app::App& app() { return *app_; }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::app::App> app_;
    bool started_ = false;
    bool leaveToExit_ = false;
};

}  // namespace tools
