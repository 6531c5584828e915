#include "engine/audio/AudioClip.h"

#include <algorithm>

#include "engine/audio/Synth.h"
#include "engine/core/Log.h"

namespace engine::audio {

namespace {
// About six minutes of stereo at 44.1 kHz; keeps every byte count of a conversion inside an int.
constexpr size_t kMaxSamples = size_t(1) << 25;
}  // namespace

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

ClipRegistry& ClipRegistry::global() {
    static ClipRegistry* r = [] {
        auto* reg = new ClipRegistry();
        for (auto& clip : synth::all()) reg->add(std::move(clip));
        return reg;
    }();
    return *r;
}

bool ClipRegistry::add(AudioClip clip) { return add(std::make_shared<const AudioClip>(std::move(clip))); }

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
    clips_[clip->name] = std::move(clip);
    return true;
}

ClipPtr ClipRegistry::find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> ClipRegistry::names() const {
    std::vector<std::string> out;
    {
        std::lock_guard lock(mutex_);
        for (auto& [n, c] : clips_) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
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
