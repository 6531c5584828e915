// Recordings of runs from anywhere (a player's bug report, a file cut short in a mail): each input is
// read as one. It must be refused with a message, or read into a recording that writes back to the
// same bytes; never a crash, never a huge allocation.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/app/Recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto r = engine::app::decodeRecording(bytes, error);
    if (!r) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (engine::app::encodeRecording(*r) != bytes) std::abort();
    return 0;
}
