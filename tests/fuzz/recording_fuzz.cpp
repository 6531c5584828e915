// Recordings of runs from anywhere (a player's bug report, a file cut short in a mail): each input is
// read as one, and read again with a check value that matches it, so that what lies behind the check
// is tried too. It must be refused with a message, or read into a recording that writes out and reads
// back the same; never a crash, never a huge allocation.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/app/Recording.h"

namespace {
void readBack(const std::string& bytes) {
    std::string error;
    auto r = engine::app::decodeRecording(bytes, error);
    if (!r) {
        if (error.empty()) std::abort();
        return;
    }
    // A file may say a thing in more ways than the writer does (a number in more bytes than it
    // needs): what it reads as must write out as a file that reads back the same.
    const std::string again = engine::app::encodeRecording(*r);
    auto r2 = engine::app::decodeRecording(again, error);
    if (!r2 || engine::app::encodeRecording(*r2) != again) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readBack(bytes);
    if (size < 4) return 0;
    std::string body = bytes.substr(0, size - 4);
    const uint32_t check = engine::app::recordingCheck(body);
    for (int i = 0; i < 4; ++i) body.push_back(char(uint8_t(check >> (8 * i))));
    readBack(body);
    return 0;
}
