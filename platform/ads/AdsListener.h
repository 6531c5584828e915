// What the rewarded-video service tells the one listener registered with it. Every report arrives
// on the main thread between frames, never from inside the call that caused it.
#pragma once

#include <string>

#include "platform/ads/AdShowResult.h"

namespace platform {

class AdsListener {
  public:
    virtual ~AdsListener() = default;
    // A video of the placement has loaded and can be shown.
    virtual void onAdReady(const std::string& /*placement*/) {}
    // A showing covers the screen; the game's time and sound are paused until it ends.
    virtual void onAdStarted(const std::string& /*placement*/) {}
    // A showing ended, or a request to show could not start (Failed).
    virtual void onAdFinished(const std::string& /*placement*/, AdShowResult /*result*/) {}
    // Something went wrong: a bad game id, a request while not initialised or not ready, ...
    virtual void onAdError(const std::string& /*message*/) {}
};

}  // namespace platform
