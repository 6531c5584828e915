// What the start-up does that needs no window: opening the stores and reading the first scene's and
// the templates' files. Where there are threads it runs on one of its own from the moment it is
// made, while the window and its GL context are made on the main thread; without threads (the
// browser) it runs in take(). Nothing it does draws a random number or builds an object, so the
// start is the same either way.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace engine::storage {
class Stores;
}

namespace engine::app {

class StartWork {
  public:
    struct Done {
        std::unique_ptr<storage::Stores> stores;
        // Null when not read ahead, or when it did not read: its load says why.
        std::shared_ptr<const nlohmann::json> scene;
        std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> templates;
    };

    // `emptyFirst`: the store folder is emptied before the stores open (a replay's copy). Without
    // `beside` (a headless run: no window to wait for) nothing runs ahead: take() opens the stores
    // and leaves the files to the loader, as reading them all ahead would cost that run more.
    StartWork(std::filesystem::path storeDir, bool emptyFirst, std::filesystem::path sceneFile, bool beside);
    // Waits for the work when it was never taken.
    ~StartWork();
    StartWork(const StartWork&) = delete;
    StartWork& operator=(const StartWork&) = delete;

    // Waits for the work (or does it) and hands it over; once only.
    Done take();
    // Hands the files read to the scene loader, for the first load to build from.
    static void prime(Done& done, const std::filesystem::path& sceneFile);

  private:
    void run();
    void finishWork();

    std::filesystem::path storeDir_;
    bool emptyFirst_;
    bool beside_;
    std::filesystem::path sceneFile_;
    Done done_;
    bool ran_ = false;
    bool idled_ = false;  // the worker was put at idle priority, to be given its own back
    std::thread worker_;
};

}  // namespace engine::app
