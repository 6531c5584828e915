// The test video on screen: a black backdrop over everything, a colour-bar picture marked
// "TEST VIDEO", a progress bar and a close button ("AdsCloseButton", which a script can click).
// Built from the engine's interface objects on a canvas of its own above every other, kept across
// scene loads while it shows; a headless world builds the same objects and simply never draws them.
#pragma once

#include <functional>

#include "engine/core/Handle.h"

namespace engine {
class World;
}

namespace platform {

class TestVideoOverlay {
  public:
    static constexpr const char* kObjectName = "AdsTestVideo";
    static constexpr const char* kCloseButtonName = "AdsCloseButton";
    static constexpr int kSortOrder = 32000;  // above any canvas a scene has

    // Puts the overlay up; `onClose` runs when the close button is pressed.
    void open(engine::World& world, std::function<void()> onClose);
    // 0 to 1: how much of the progress bar is filled.
    void setProgress(float progress);
    void close(engine::World& world);
    bool isOpen() const { return bool(root_); }

  private:
    engine::ObjectRef root_;
    engine::ObjectRef fill_;
};

}  // namespace platform
