// Sound clips: 16-bit PCM held in memory, and the registry that finds them by name.
//
// Besides the clips added in code, the registry knows every <name>.wav of its sound folders by
// name and reads a file only when its clip is first asked for (find), so a run that plays nothing
// decodes no sound. Scene files name clips; a name the registry does not know is rejected when the
// file loads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine::audio {

struct AudioClip {
    std::string name;
    int channels = 1;        // 1 mono, 2 stereo (interleaved left, right)
    int sampleRate = 44100;  // frames per second
    std::vector<int16_t> samples;

    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    double seconds() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }
    // Why the clip cannot be played (empty when it can): channel count, rate, length, name.
    std::string problem() const;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

class ClipRegistry {
  public:
    // The process-wide registry.
    static ClipRegistry& global();

    ClipRegistry() = default;
    ClipRegistry(const ClipRegistry&) = delete;
    ClipRegistry& operator=(const ClipRegistry&) = delete;

    // Adds a clip, replacing one of the same name (voices already playing the old one finish it).
    // A clip that cannot be played is refused with a warning and the registry is left as it was.
    bool add(AudioClip clip);
    bool add(ClipPtr clip);
    // The clip added under `name`, else <name>.wav from the first sound folder holding one (read
    // now and kept); null when there is neither or the file cannot be read (logged, naming it).
    ClipPtr find(std::string_view name) const;
    // Whether find would have something to give, without reading any file.
    bool contains(std::string_view name) const;
    std::vector<std::string> names() const;  // sorted, the folders' files included

    // The folders find reads WAV files from, first match wins (an artist's folder goes before the
    // generated one). Clips already read stay as they are.
    void setFolders(std::vector<std::filesystem::path> folders);
    std::vector<std::filesystem::path> folders() const;
    // Clips read from files so far by any registry of this process.
    static size_t filesDecoded();

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::filesystem::path fileFor(std::string_view name) const;  // empty when no folder has it

    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, ClipPtr, Hash, std::equal_to<>> clips_;
    std::vector<std::filesystem::path> folders_;
};

// A clip named in data. Empty means no clip; a name is checked against the registry on load.
struct ClipRef {
    std::string name;

    ClipRef() = default;
    ClipRef(std::string n) : name(std::move(n)) {}  // NOLINT: implicit on purpose
    ClipRef(const char* n) : name(n) {}             // NOLINT
    bool empty() const { return name.empty(); }
    ClipPtr get() const { return name.empty() ? nullptr : ClipRegistry::global().find(name); }
    bool operator==(const ClipRef&) const = default;
};

}  // namespace engine::audio

namespace engine {
// A clip name string such as "shot", or null for none.
template <>
struct Codec<audio::ClipRef> {
    static void read(const Json& j, audio::ClipRef& v, LoadContext& c);
    static Json write(const audio::ClipRef& v) { return v.empty() ? Json(nullptr) : Json(v.name); }
};
}  // namespace engine
