// The run being recorded or replayed. While it records it keeps every input at the frame it
// arrives in, the frame times of a window, a check of the state every few frames and what layers
// above read from outside the game (channels: the wall clock, say). While it replays it holds live
// input back, feeds the recorded input in at the same frames and compares the checks, and at the
// first that differs it says where the replay parted and what differed.
//
// The app calls it at the seams of a frame: beforeFrame (after the window's events are in, before
// the input is applied), frameTime (the frame's step) and afterFrame. Input reaches it through the
// input's filter, focus changes through the world's, and console lines that change the state
// through commandRan.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Recording.h"
#include "engine/app/StateDigest.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine::storage {
class Stores;
}

namespace engine::app {

class App;

class RunTape {
  public:
    enum class Mode { Off, Recording, Replaying };

    // A tape `aside` plays a recording beside the session (a kept run watched again): it counts
    // its own frames, which the app steps apart from the session's.
    explicit RunTape(App& app, bool aside = false) : app_(app), aside_(aside) {}
    RunTape(const RunTape&) = delete;
    RunTape& operator=(const RunTape&) = delete;

    Mode mode() const { return mode_; }
    bool recording() const { return mode_ == Mode::Recording; }
    bool replaying() const { return mode_ == Mode::Replaying; }
    bool active() const { return mode_ != Mode::Off; }

    // Takes the stores as they are before the first scene loads (the app calls it as it starts): a
    // recording started later, before the first frame, starts from them, with the console lines
    // that changed the state since (set secure:... before `record`).
    void noteStart(storage::Stores& stores);
    // Starts recording now, from the stores noted at start; it must come before the first frame (a
    // replay can only start where its run started). `file` may be empty (kept in
    // memory, for the game to keep or drop); a recording kept in memory is taken over, file and all,
    // by one started before the first frame. False with `error` when it cannot.
    bool startRecording(const std::filesystem::path& file, uint64_t seed, std::string& error);
    // Ends the recording: the digest of the state now goes in, and the file is written when one was
    // named (and then prints the digest). False with `error` when the file cannot be written.
    bool stopRecording(std::string& error);
    const Recording& recorded() const { return rec_; }
    // Recording to a file (the console's and --record's), not only in memory.
    bool recordingToFile() const { return recording() && !file_.empty(); }
    // A recording the game keeps in memory for itself (its best runs) may keep inputs only: the
    // state checks are what a replay needs to say where it parted, and each costs a digest of the
    // whole state. A recording asked for again (taken over) keeps them.
    void keepInputsOnly() { checking_ = false; }
    const std::filesystem::path& file() const { return file_; }

    // Starts replaying `rec` (read by the app before it opened anything).
    void startReplay(Recording rec);
    // The replay has reached its last frame, or parted from the recording.
    bool replayFinished() const { return replayDone_ || parted_; }
    bool parted() const { return parted_; }
    // Compares the state with the recorded digest, prints both; false when they differ.
    bool finishReplay();
    // Ends a replay before its end (a playback skipped), saying nothing.
    void stopReplay();

    // ---- The app's seams
    void beforeFrame();
    float frameTime(float liveDt);
    void afterFrame();

    // ---- What the rest of the engine and the layers above tell it
    // A console line that changed the game's state (set pref:..., clock +60); replayed at its frame.
    void commandRan(const std::string& line);
    // What a layer read from outside the game. Recording: kept at this frame. Replaying: returns what
    // the recording kept at this frame on that channel, or nothing. A reading the replay never takes
    // parts it at the next frame.
    void put(const std::string& channel, std::string bytes);
    std::optional<std::string> take(const std::string& channel);
    // A channel whose readings act rather than wait to be read: a tool that set the game up by hand
    // (the validator puts a template on the stage) keeps what it did, and the replay does it again at
    // the same moment, before the frame's input.
    static void addChannelHandler(const std::string& channel,
                                  std::function<void(App&, const std::string&)> handler);
    // Says where a replay parted (a layer that found the recording cannot be followed); stops it.
    void part(const std::string& what);
    // Sees the live input a replay holds back (a playback's own controls still answer the finger).
    void setHeldBackInput(std::function<void(const input::Input::Event&)> seen) {
        heldBack_ = std::move(seen);
    }
    // Puts this tape's input and focus filters and its listeners back, after another tape had them.
    void reattach() { modeChanged(); }

    // Parts of the state that the digest takes in, besides the stores (the game adds its objects).
    void addDigestSource(std::function<void(StateDigest&)> source) {
        digestSources_.push_back(std::move(source));
    }
    const std::vector<std::function<void(StateDigest&)>>& digestSources() const { return digestSources_; }
    StateDigest digest() const;
    // Called when a recording or replay starts and when it stops: layers put their sources of
    // outside readings on the tape (and take them off).
    static void addModeListener(std::function<void(RunTape&, App&)> listener);

    // The stores as a recording keeps them, and put back into fresh stores for a replay.
    static void snapshotStores(storage::Stores& stores, Recording& into);
    static void restoreStores(const Recording& from, storage::Stores& stores);

    // The frame the app is on (the next one to run, between frames).
    uint32_t frame() const;

  private:
    void push(RecordedEvent e);
    void modeChanged();
    void reportParting(const std::string& what);

    App& app_;
    const bool aside_;
    uint32_t asideFrame_ = 0;
    Mode mode_ = Mode::Off;
    bool checking_ = true;  // state checks every kCheckEvery frames
    std::function<void(const input::Input::Event&)> heldBack_;
    Recording rec_;
    std::filesystem::path file_;
    std::vector<std::function<void(StateDigest&)>> digestSources_;
    // Recording
    double carryMs_ = 0.0;
    Recording atStart_;                             // the stores before the first scene loaded
    std::vector<std::string> commandsBeforeStart_;  // state lines run before the recording began
    // Replaying
    size_t nextEvent_ = 0;
    bool injecting_ = false;
    bool replayDone_ = false;
    bool parted_ = false;
    Vec2 screen_{0.f};
};

}  // namespace engine::app
