// A world with the audio system on the null output, and a catcher for log lines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Engine.h"
#include "engine/audio/MixerSettings.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace audiotest {

// Collects every log line while alive.
struct LogCatcher {
    std::vector<std::pair<engine::LogLevel, std::string>> lines;
    LogCatcher() {
        // The sink holds a pointer to this object, so a catcher must stay where it was built for
        // as long as it is installed.
        engine::log::setSink(
            [this](engine::LogLevel l, std::string_view t) { lines.emplace_back(l, std::string(t)); });
    }
    // Sets a null sink, not the one that was there before, so use one catcher at a time.
    ~LogCatcher() { engine::log::setSink(nullptr); }
    size_t count(engine::LogLevel level) const {
        size_t n = 0;
        for (auto& [l, t] : lines) n += l == level;
        return n;
    }
    bool said(const std::string& part) const {
        for (auto& [l, t] : lines)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

class AudioWorld : public ::testing::Test {
  protected:
    engine::World world;
    // Built from world, as out is built from audio, so these three members must stay in this
    // order.
    engine::audio::Engine& audio = engine::audio::Engine::of(world);
    engine::audio::NullBackend& out = *audio.nullBackend();

    engine::audio::AudioSource& source(const char* clip, bool playOnAwake = false) {
        auto& s = world.createObject("Source").addComponent<engine::audio::AudioSource>();
        // Set after the component was added, so a test that wants playOnAwake to act has to switch
        // the object off and on again.
        s.playOnAwake = playOnAwake;
        s.clip = clip;
        return s;
    }
    float gainOf(engine::audio::VoiceId v) const {
        auto voice = out.voice(v);
        // No real gain is negative, so an ended voice cannot pass for a muted one at 0.
        return voice ? voice->gain : -1.f;
    }
};

}  // namespace audiotest
