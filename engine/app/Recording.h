// A recorded run: what a replay needs to play it again to the same end. The seed, the version, the
// window, the stores as they were at the start, and every input with the frame it arrived in; the
// frame times of a windowed run (a headless one steps exactly 1/fps); state checks along the way, so
// a replay that parts from the run can say where; and the digest of the state at the end.
//
// The file is small and versioned: a magic, the format's version, the body and a CRC-32 of it all. A
// cut, damaged or foreign file is refused with a message that says what is wrong with it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::app {

struct RecordedEvent {
    enum Kind : uint8_t {
        PointerPress,
        PointerRelease,
        PointerMove,
        KeyPress,
        KeyRelease,
        Text,
        Focus,       // x is 1 for focus in, 0 for out
        Command,     // a console line that changes the game's state (set pref:..., clock +S, ads finish)
        Channel,     // what a layer above read from outside the game: `channel` names it, `text` holds it
        ScreenSize,  // the window's size changed to x by y
        KindCount
    };
    uint32_t frame = 0;  // the frame whose input this is
    Kind kind = PointerPress;
    float x = 0.f, y = 0.f;
    uint32_t channel = 0;
    std::string text;
};

struct StoredValue {
    std::string key;
    std::string type;  // "string" or "int" for the plain store; "int", "bool" or "long" for the protected one
    std::string value;
};

struct Recording {
    static constexpr uint8_t kFormatVersion = 1;
    // How often (in frames) the run's state is checked, and how many parts each check has.
    static constexpr uint32_t kCheckEvery = 15;
    static constexpr size_t kCheckParts = 8;
    using Check = std::array<uint8_t, kCheckParts>;

    std::string version;  // the game's version that made it
    uint64_t seed = 0;
    int fps = 60;
    int width = 540, height = 960;
    bool windowed = false;  // frameMs holds the frame times
    std::string scene;
    std::vector<std::pair<std::string, std::string>> options;  // module options the run started with
    std::vector<StoredValue> plain, secure;
    std::vector<std::string> channels;  // the names of Channel events' channels
    std::vector<RecordedEvent> events;  // in the order they arrived
    uint32_t frames = 0;
    std::vector<uint8_t> frameMs;  // one a frame, windowed runs only
    std::vector<Check> checks;     // after frames kCheckEvery, 2*kCheckEvery, ...
    uint64_t digest = 0;           // of the state after the last frame
};

// The file's bytes, and back. decodeRecording returns nothing with `error` saying what is wrong.
std::string encodeRecording(const Recording& r);
std::optional<Recording> decodeRecording(const std::string& bytes, std::string& error);

// The CRC-32 a file ends with, of everything before it (for tools that write recordings by hand).
uint32_t recordingCheck(const std::string& body);

// Errors name the file.
bool writeRecording(const std::filesystem::path& file, const Recording& r, std::string& error);
std::optional<Recording> readRecording(const std::filesystem::path& file, std::string& error);

}  // namespace engine::app
