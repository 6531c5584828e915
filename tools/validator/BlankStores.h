// The stores as a first launch leaves them, made once before the runs: each run's data folder
// starts as a copy, rather than every run setting up its databases and its key afresh.
#pragma once

#include <filesystem>

namespace tools {

class BlankStores {
  public:
    // Made in a folder of its own under `root`; while it lives, ScratchApp folders start from it.
    explicit BlankStores(const std::filesystem::path& root);
    ~BlankStores();
    BlankStores(const BlankStores&) = delete;
    BlankStores& operator=(const BlankStores&) = delete;

    // Copies the blank stores into `dir` (made when missing), when there are any to copy: without
    // them, or when a copy fails, the folder is left for the app to set up as a first launch would.
    static void copyInto(const std::filesystem::path& dir);

  private:
    std::filesystem::path dir_;
};

}  // namespace tools
