/*
 * Runs the voices of one world: it picks the clip, hands out the id, works out the final gain and
 * passes both to the output backend. voices_ holds what was started, in order, and may still list
 * a voice that has ended until the next play() or frameEnd() sweeps it out; queries therefore ask
 * the backend as well. Mixer changes come back through a listener that sends every voice its new
 * gain. Holding a group pauses its voices without ending them.
 */
#include "engine/audio/Engine.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine::audio {

namespace {
float clampedVolume(float v) {
    return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
}
}  // namespace

Engine::Engine(World& world, std::unique_ptr<Backend> backend, Key)
    : world_(world), backend_(backend ? std::move(backend) : std::make_unique<NullBackend>()) {
    // The listener captures this, so the engine must stay at one address for as long as the mixer
    // may call it.
    mixer_.setChangeListener([this] { regain(); });
}

// Only the call that creates the engine decides its output; a backend passed later is dropped with
// a warning.
Engine& Engine::of(World& world, std::unique_ptr<Backend> backend) {
    if (Engine* e = world.system<Engine>()) {
        if (backend) log::warn("audio: this world already has its output; the one handed over is closed");
        return *e;
    }
    return world.addSystem<Engine>(world, std::move(backend), Key{});
}

Engine::~Engine() {
    stopAll();
}

// A voice at volume 0.5 in a group whose gain is 0.1 plays at 0.05.
float Engine::gainOf(const Voice& v) const {
    return v.volume * mixer_.groupGain(v.group);
}

std::string Engine::routeTo(std::string_view group) {
    if (group.empty()) return "Master";
    if (AudioMixer::isGroup(group)) return std::string(group);
    // Once per name: a source with a misspelt output would otherwise warn on every sound.
    if (warnedGroups_.insert(std::string(group)).second)
        log::warn("audio: there is no mixer group '{}'; voices sent there play through Master", group);
    return "Master";
}

// The pointer is good only until voices_ next grows or shrinks.
Engine::Voice* Engine::find(VoiceId id) {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const Engine::Voice* Engine::find(VoiceId id) const {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

VoiceId Engine::play(std::string_view clip, const PlayOptions& options) {
    ClipPtr c = ClipRegistry::global().find(clip);
    if (!c) {
        // Once per name: a misspelt one-shot fired every frame would flood the log.
        if (warnedClips_.insert(std::string(clip)).second) log::warn("audio: no clip is named '{}'", clip);
        return 0;
    }
    return play(c, options);
}

VoiceId Engine::play(const ClipPtr& clip, const PlayOptions& options) {
    if (!clip) return 0;
    if (std::string why = clip->problem(); !why.empty()) {
        log::warn("audio: clip '{}' cannot play: {}", clip->name, why);
        return 0;
    }
    // Ended voices go first, so they neither count toward kMaxVoices nor get picked as the one to
    // cut.
    forgetEnded();
    if (voices_.size() >= kMaxVoices) {
        // Voices are appended as they start, so the first one that does not loop is the oldest.
        // Loops are never cut to make room; when all are loops the new clip is refused.
        auto oldest = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.loop; });
        if (oldest == voices_.end()) {
            log::warn("audio: {} looping voices are playing; '{}' was not started", voices_.size(),
                      clip->name);
            return 0;
        }
        backend_->stop(oldest->id);
        voices_.erase(oldest);
    }
    std::string group = routeTo(options.group);
    Voice v{nextId_++, clip, std::move(group), options.owner, clampedVolume(options.volume), options.loop};
    if (nextId_ == 0) nextId_ = 1;  // 0 never names a voice
    // The voice is listed only once the backend has accepted it. A refused start uses up an id,
    // which does no harm as ids only need to differ.
    if (!backend_->start(v.id, clip, gainOf(v), v.loop)) return 0;
    // The backend's start() knows nothing of held groups, so a voice started in a held group is
    // paused straight after it.
    if (heldGroupOf(v)) {
        v.held = true;
        backend_->hold(v.id, true);
    }
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

// An id of 0, or of a voice already gone, is ignored, so callers need not track when a clip runs
// out.
void Engine::stop(VoiceId voice) {
    if (voice == 0) return;
    auto it = std::find_if(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
    if (it == voices_.end()) return;
    backend_->stop(voice);
    voices_.erase(it);
}

void Engine::stopAll() {
    for (auto& v : voices_) backend_->stop(v.id);
    voices_.clear();
}

bool Engine::isPlaying(VoiceId voice) const {
    return find(voice) && backend_->isPlaying(voice);
}

// NaN leaves the old volume here, whereas play() has no earlier value and takes it as 0.
void Engine::setVolume(VoiceId voice, float volume) {
    Voice* v = find(voice);
    if (v && !std::isnan(volume)) {
        v->volume = clampedVolume(volume);
        backend_->setGain(voice, gainOf(*v));
    }
}

// Besides the gain, the hold follows the move: entering a held group pauses the voice and leaving
// one lets it go on, unless Master is held.
void Engine::setGroup(VoiceId voice, std::string_view group) {
    Voice* v = find(voice);
    if (!v) return;
    v->group = routeTo(group);
    backend_->setGain(voice, gainOf(*v));
    if (bool now = heldGroupOf(*v); now != v->held) {
        v->held = now;
        backend_->hold(voice, now);
    }
}

float Engine::gain(VoiceId voice) const {
    const Voice* v = find(voice);
    return v && backend_->isPlaying(voice) ? gainOf(*v) : 0.f;
}

std::vector<VoiceInfo> Engine::voices() const {
    std::vector<VoiceInfo> out;
    for (auto& v : voices_)
        if (backend_->isPlaying(v.id))
            out.push_back({v.id, v.clip->name, v.group, v.owner, v.volume, gainOf(v), v.loop, v.held});
    return out;
}

size_t Engine::voiceCount() const {
    return size_t(std::count_if(voices_.begin(), voices_.end(),
                                [this](const Voice& v) { return backend_->isPlaying(v.id); }));
}

bool Engine::heldGroupOf(const Voice& v) const {
    // The mixer's tree is one level deep: Music and Sounds under Master.
    return heldGroups_.count("Master") > 0 || heldGroups_.count(v.group) > 0;
}

void Engine::holdGroup(std::string_view group, bool held) {
    if (!AudioMixer::isGroup(group)) {
        log::warn("audio: there is no mixer group '{}' to hold", group);
        return;
    }
    if (held)
        heldGroups_.insert(std::string(group));
    else
        heldGroups_.erase(std::string(group));
    // Only voices whose state flips reach the backend. With both Master and Music held, releasing
    // Music changes nothing yet, because heldGroupOf() still finds Master.
    for (auto& v : voices_) {
        bool now = heldGroupOf(v);
        if (now == v.held) continue;
        v.held = now;
        backend_->hold(v.id, now);
    }
}

// Tells only whether this very group was held. With just Master held it is false for Music, though
// isHeld() is true for the voices there.
bool Engine::groupHeld(std::string_view group) const {
    return heldGroups_.count(std::string(group)) > 0;
}

bool Engine::isHeld(VoiceId voice) const {
    const Voice* v = find(voice);
    return v && v->held;
}

void Engine::regain() {
    for (auto& v : voices_) backend_->setGain(v.id, gainOf(v));
}

void Engine::forgetEnded() {
    std::erase_if(voices_, [this](const Voice& v) { return !backend_->isPlaying(v.id); });
}

void Engine::frameEnd() {
    // Unscaled time is used, so the output's clock does not follow the game's time scale.
    // Advancing before the sweep lets a voice that runs out in this frame be dropped in the same
    // frame.
    backend_->advance(world_.time().unscaledDeltaTime);
    forgetEnded();
}

}  // namespace engine::audio
