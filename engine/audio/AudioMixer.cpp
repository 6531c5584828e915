/*
 * Turns decibel settings into the linear gain a voice is played with. Game code sets a level
 * through an exposed parameter, which resolves to a group by name; the level is clamped and stored
 * there, and the change listener is told. Gains are not cached: groupGain() multiplies its way up
 * the parent chain on each call.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine::audio {

// -20 dB gives 10^(-20/20) = 0.1 and 0 dB gives 1. Levels above 0 dB are capped at 1, and -80 dB
// gives exactly 0 rather than 0.0001.
float AudioMixer::dbToGain(float db) {
    if (!(db > kSilenceDb)) return 0.f;  // NaN reads as silence too
    return std::pow(10.f, std::min(db, kFullDb) / 20.f);
}

const std::vector<std::string>& AudioMixer::groupNames() {
    static const std::vector<std::string> names{"Master", "Music", "Sounds"};
    return names;
}

bool AudioMixer::isGroup(std::string_view group) {
    const auto& n = groupNames();
    return std::find(n.begin(), n.end(), group) != n.end();
}

const std::vector<ExposedParameter>& AudioMixer::defaultParameters() {
    static const std::vector<ExposedParameter> p{{"MusicVolume", "Music"}, {"SoundsVolume", "Sounds"}};
    return p;
}

// The numbers are parent indices into groups_, so Master must stay first. The names must match
// groupNames(), because isGroup() checks that list while groupIndex() searches this one.
AudioMixer::AudioMixer()
    : groups_{{"Master", -1}, {"Music", 0}, {"Sounds", 0}}, exposed_(defaultParameters()) {}

int AudioMixer::groupIndex(std::string_view group) const {
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].name == group) return int(i);
    return -1;
}

// The pointer leads into exposed_ and is good only until expose() or setExposed() changes the
// list.
const ExposedParameter* AudioMixer::findParameter(std::string_view parameter) const {
    for (auto& p : exposed_)
        if (p.parameter == parameter) return &p;
    return nullptr;
}

bool AudioMixer::setFloat(std::string_view parameter, float db) {
    const ExposedParameter* p = findParameter(parameter);
    if (!p) {
        log::warn("audio: the mixer has no parameter '{}'", parameter);
        return false;
    }
    // Tested here as well as in setGroupVolume() so that the warning names the parameter the
    // caller used.
    if (std::isnan(db)) {
        log::warn("audio: mixer parameter '{}' was given a value that is not a number", parameter);
        return false;
    }
    return setGroupVolume(p->group, db);
}

// On failure db keeps the value the caller put in it.
bool AudioMixer::getFloat(std::string_view parameter, float& db) const {
    const ExposedParameter* p = findParameter(parameter);
    if (!p) {
        log::warn("audio: the mixer has no parameter '{}'", parameter);
        return false;
    }
    db = groupVolume(p->group);
    return true;
}

// Two parameters may name one group; they then read and set the same volume, as the level belongs
// to the group.
bool AudioMixer::expose(std::string_view parameter, std::string_view group) {
    if (parameter.empty()) {
        log::warn("audio: a mixer parameter needs a name");
        return false;
    }
    if (groupIndex(group) < 0) {
        log::warn("audio: mixer parameter '{}' names no group '{}'", parameter, group);
        return false;
    }
    for (auto& p : exposed_)
        if (p.parameter == parameter) {
            p.group = std::string(group);
            return true;
        }
    exposed_.push_back({std::string(parameter), std::string(group)});
    return true;
}

void AudioMixer::setExposed(const std::vector<ExposedParameter>& parameters) {
    // The list is emptied before the argument is read, so the argument must not be the reference
    // exposed() returns. When a name comes twice, the later entry wins through expose().
    exposed_.clear();
    for (auto& p : parameters) expose(p.parameter, p.group);
}

bool AudioMixer::setGroupVolume(std::string_view group, float db) {
    int i = groupIndex(group);
    if (i < 0) {
        log::warn("audio: the mixer has no group '{}'", group);
        return false;
    }
    if (std::isnan(db)) {
        log::warn("audio: mixer group '{}' was given a volume that is not a number", group);
        return false;
    }
    groups_[size_t(i)].db = std::clamp(db, kSilenceDb, kFullDb);
    // Called after the new level is stored, so a listener that asks for groupGain() gets the new
    // value. It is called even when the level did not change.
    if (changed_) changed_();
    return true;
}

float AudioMixer::groupVolume(std::string_view group) const {
    int i = groupIndex(group);
    return i < 0 ? 0.f : groups_[size_t(i)].db;
}

// With Music at -20 dB and Master at -20 dB, Music yields 0.1 * 0.1 = 0.01. Master's parent of -1
// ends the walk, and a silent Master makes every group 0.
float AudioMixer::groupGain(std::string_view group) const {
    int i = groupIndex(group);
    if (i < 0) i = 0;
    float gain = 1.f;
    for (; i >= 0; i = groups_[size_t(i)].parent) gain *= dbToGain(groups_[size_t(i)].db);
    return gain;
}

}  // namespace engine::audio

namespace engine {

void Codec<audio::ExposedParameter>::read(const Json& j, audio::ExposedParameter& v, LoadContext& c) {
    // Each contains() must come before the index beside it: indexing a const Json object with a
    // key it lacks is undefined behaviour.
    if (!j.is_object() || !j.contains("parameter") || !j["parameter"].is_string() || !j.contains("group") ||
        !j["group"].is_string())
        c.fail("expected {\"parameter\": \"name\", \"group\": \"group name\"}");
    std::string parameter = j["parameter"].get<std::string>();
    std::string group = j["group"].get<std::string>();
    if (parameter.empty()) c.fail("a mixer parameter needs a name");
    if (!audio::AudioMixer::isGroup(group)) {
        std::string known;
        for (auto& g : audio::AudioMixer::groupNames()) known += (known.empty() ? "" : ", ") + g;
        c.fail("no mixer group is named '" + group + "' (groups: " + known + ")");
    }
    v = {std::move(parameter), std::move(group)};
}

}  // namespace engine
