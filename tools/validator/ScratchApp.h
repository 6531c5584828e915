// A fresh app on the game scene in a data folder of its own, removed afterwards: every run of the
// validator starts from a first launch.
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
    engine::app::App& app() { return *app_; }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::app::App> app_;
    bool started_ = false;
};

}  // namespace tools
