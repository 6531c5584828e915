/*
 * Names an outcome for printing; a value outside the enum reads as Failed.
 */
#include "platform/ads/AdShowResult.h"

namespace platform {

const char* toString(AdShowResult result) {
    switch (result) {
        case AdShowResult::Failed:
            return "Failed";
        case AdShowResult::Skipped:
            return "Skipped";
        case AdShowResult::Finished:
            return "Finished";
    }
    return "Failed";
}

}  // namespace platform
