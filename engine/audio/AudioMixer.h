// Mixer groups and the volume parameters exposed to the game by name.
//
// Groups: "Master", and "Music" and "Sounds" under it. A voice's gain is its source volume times
// the gain of its group and of every group above. Volumes are in decibels: 0 dB is full, -80 dB and
// below is silence; values are kept within -80..0.
//
// Exposed parameters name a group's volume for game code and settings screens, e.g.
// mixer.setFloat("MusicVolume", -80) mutes the music. The defaults are MusicVolume -> Music and
// SoundsVolume -> Sounds; scene data may replace them (the MixerSettings component).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine::audio {

struct ExposedParameter {
    std::string parameter;  // e.g. "MusicVolume"
    std::string group;      // e.g. "Music"
    bool operator==(const ExposedParameter&) const = default;
};

class AudioMixer {
  public:
    static constexpr float kSilenceDb = -80.f;
    static constexpr float kFullDb = 0.f;

    // Linear gain of a level in dB; 0 at or below kSilenceDb.
    static float dbToGain(float db);
    static const std::vector<std::string>& groupNames();  // Master, Music, Sounds
    static bool isGroup(std::string_view group);
    static const std::vector<ExposedParameter>& defaultParameters();

    AudioMixer();

    // Sets the group volume behind an exposed parameter (clamped to -80..0 dB). Returns false, with a
    // warning, for an unknown parameter or a value that is not a number; nothing changes then.
    bool setFloat(std::string_view parameter, float db);
    // The group volume behind an exposed parameter; false, with a warning, when it is unknown.
    bool getFloat(std::string_view parameter, float& db) const;

    // Names a group's volume. False, with a warning, for an unknown group or an empty name.
    // Exposing a name again moves it to the new group.
    bool expose(std::string_view parameter, std::string_view group);
    // Replaces every exposed parameter; entries naming an unknown group are skipped with a warning.
    void setExposed(const std::vector<ExposedParameter>& parameters);
    const std::vector<ExposedParameter>& exposed() const { return exposed_; }

    // Direct access by group name; unknown groups warn and change nothing.
    bool setGroupVolume(std::string_view group, float db);
    float groupVolume(std::string_view group) const;  // dB; 0 for an unknown group
    // Linear gain through the group and every group above it. An unknown or empty group name
    // routes to Master.
    float groupGain(std::string_view group) const;

    // Called after any volume change so playing voices follow at once.
    void setChangeListener(std::function<void()> f) { changed_ = std::move(f); }

  private:
    struct Group {
        std::string name;
        int parent;  // -1 for Master
        float db = 0.f;
    };
    int groupIndex(std::string_view group) const;
    const ExposedParameter* findParameter(std::string_view parameter) const;

    std::vector<Group> groups_;
    std::vector<ExposedParameter> exposed_;
    std::function<void()> changed_;
};

}  // namespace engine::audio

namespace engine {
// {"parameter": "MusicVolume", "group": "Music"}; the group must be one of the mixer's groups.
template <>
struct Codec<audio::ExposedParameter> {
    static void read(const Json& j, audio::ExposedParameter& v, LoadContext& c);
    static Json write(const audio::ExposedParameter& v) {
        return Json{{"parameter", v.parameter}, {"group", v.group}};
    }
};
}  // namespace engine
