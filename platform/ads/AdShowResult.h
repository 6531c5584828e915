// The outcome of one rewarded-video showing.
#pragma once

namespace platform {

enum class AdShowResult {
    Failed = 0,    // nothing was shown (no video ready, or the showing could not start)
    Skipped = 1,   // the player closed it before the end
    Finished = 2,  // watched to the end: the reward is earned
};

// "Failed", "Skipped", "Finished".
const char* toString(AdShowResult result);

}  // namespace platform
