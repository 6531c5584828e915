/*
 * Keeps playable sound clips by name and fills itself from WAV files on demand. A lookup tries the
 * clips in memory first, then the sound folders in order, and keeps what it decodes for the next
 * caller. One mutex per registry guards both the clips and the folder list. The scene codec at the
 * end checks a clip name against the global registry without decoding the file.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <set>

#include "engine/audio/WavFile.h"
#include "engine/core/Log.h"

namespace engine::audio {

namespace {
// About six minutes of stereo at 44.1 kHz; keeps every byte count of a conversion inside an int.
constexpr size_t kMaxSamples = size_t(1) << 25;
// Shared by every registry, so it is atomic: a registry's own mutex does not cover the others.
std::atomic<size_t> g_decoded{0};

// A clip name is a plain file name: no folders, no dots leading out of the folder.
bool plainName(std::string_view name) {
    return !name.empty() && name.find_first_of("/\\") == std::string_view::npos && name != "." &&
           name != "..";
}
}  // namespace

// The order matters: the channel count is known to be 1 or 2 before it divides the sample count.
// Seven samples in stereo are refused, as 7 % 2 leaves half a frame.
std::string AudioClip::problem() const {
    if (name.empty()) return "it has no name";
    if (channels != 1 && channels != 2)
        return "it has " + std::to_string(channels) + " channels (mono or stereo only)";
    if (sampleRate < 8000 || sampleRate > 192000)
        return "its sample rate " + std::to_string(sampleRate) + " Hz is outside 8000..192000";
    if (samples.empty()) return "it holds no samples";
    if (samples.size() % size_t(channels) != 0) return "its sample count is not a whole number of frames";
    if (samples.size() > kMaxSamples) return "it is longer than " + std::to_string(kMaxSamples) + " samples";
    return {};
}

// Allocated once and never deleted, so it can still be used by destructors that run at program
// exit.
ClipRegistry& ClipRegistry::global() {
    static ClipRegistry* r = new ClipRegistry();
    return *r;
}

bool ClipRegistry::add(AudioClip clip) {
    return add(std::make_shared<const AudioClip>(std::move(clip)));
}

bool ClipRegistry::add(ClipPtr clip) {
    if (!clip) {
        log::warn("audio: no clip was given to add");
        return false;
    }
    if (std::string why = clip->problem(); !why.empty()) {
        log::warn("audio: clip '{}' was not added: {}", clip->name, why);
        return false;
    }
    std::lock_guard lock(mutex_);
    // The key is read from the clip before the pointer is moved, since std::move is only a cast
    // and the move happens in the assignment itself.
    clips_[clip->name] = std::move(clip);
    return true;
}

// Reads folders_ without locking, so the caller must hold mutex_. The error_code form makes a
// folder that is missing or unreadable count as no match instead of throwing.
std::filesystem::path ClipRegistry::fileFor(std::string_view name) const {
    if (!plainName(name)) return {};
    for (auto& f : folders_) {
        std::error_code ec;
        auto file = f / (std::string(name) + ".wav");
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

// The lock is held while the file is decoded, so two threads asking for the same new clip decode
// it once and the second gets the kept copy. Failures are not kept: a bad file is tried and logged
// again on each call.
ClipPtr ClipRegistry::find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    auto file = fileFor(name);
    if (file.empty()) return nullptr;
    std::string error;
    auto clip = readWav(file, std::string(name), error);
    if (!clip) {
        log::error("audio: cannot read {}: {}", file.string(), error);
        return nullptr;
    }
    if (std::string why = clip->problem(); !why.empty()) {
        log::error("audio: {} cannot be played: {}", file.string(), why);
        return nullptr;
    }
    ++g_decoded;
    log::debug("audio: clip '{}' read from {}", name, file.string());
    auto made = std::make_shared<const AudioClip>(std::move(*clip));
    clips_.emplace(std::string(name), made);
    return made;
}

// Looks only for the file, so a damaged WAV counts as contained although find() returns null for
// it.
bool ClipRegistry::contains(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return clips_.count(name) > 0 || !fileFor(name).empty();
}

std::vector<std::string> ClipRegistry::names() const {
    // The set both sorts the names and merges a clip already read with its own file, or files of
    // one name in two folders.
    std::set<std::string> out;
    std::lock_guard lock(mutex_);
    for (auto& [n, c] : clips_) out.insert(n);
    for (auto& f : folders_) {
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(f, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".wav") out.insert(it->path().stem().string());
    }
    return {out.begin(), out.end()};
}

void ClipRegistry::setFolders(std::vector<std::filesystem::path> folders) {
    std::lock_guard lock(mutex_);
    folders_ = std::move(folders);
}

std::vector<std::filesystem::path> ClipRegistry::folders() const {
    std::lock_guard lock(mutex_);
    return folders_;
}

size_t ClipRegistry::filesDecoded() {
    return g_decoded.load();
}

}  // namespace engine::audio

namespace engine {

void Codec<audio::ClipRef>::read(const Json& j, audio::ClipRef& v, LoadContext& c) {
    if (j.is_null()) {
        v = audio::ClipRef();
        return;
    }
    if (!j.is_string()) c.fail(std::string("expected a clip name, found ") + detail::typeName(j));
    std::string name = j.get<std::string>();
    if (!name.empty() && !audio::ClipRegistry::global().contains(name)) {
        std::string known;
        for (auto& n : audio::ClipRegistry::global().names()) known += (known.empty() ? "" : ", ") + n;
        c.fail("no clip is named '" + name + "' (known: " + known + ")");
    }
    v = audio::ClipRef(std::move(name));
}

}  // namespace engine
