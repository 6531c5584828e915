/*
 * Makes a run repeatable by standing between the app and what reaches it from outside: input,
 * focus, console commands, channel readings and the clock. Recording stamps each of these with its
 * frame and appends it to the recording in memory; replaying holds live input back and feeds the
 * recorded events in at the same frames. Around each frame the calls go beforeFrame, frameTime,
 * afterFrame, and the last compares or stores a digest of the state at intervals. Replay consumes
 * the events in place, so a recording that has been played cannot be played again from the same
 * copy.
 */
#include "engine/app/RunTape.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <map>

#include <fmt/format.h>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/storage/Stores.h"

namespace engine::app {

namespace {

// Built on first use, so a registration made during static initialisation finds it ready.
std::vector<std::function<void(RunTape&, App&)>>& modeListeners() {
    static std::vector<std::function<void(RunTape&, App&)>> all;
    return all;
}

std::map<std::string, std::function<void(App&, const std::string&)>>& channelHandlers() {
    static std::map<std::string, std::function<void(App&, const std::string&)>> all;
    return all;
}

// A window's frames take what the wall clock says, kept in whole milliseconds (at most a frame's
// cap) so that the recording holds a byte a frame.
constexpr double kMaxFrameMs = 100.0;

RecordedEvent::Kind kindOf(input::Input::Event::Kind k) {
    switch (k) {
        case input::Input::Event::Press:
            return RecordedEvent::PointerPress;
        case input::Input::Event::Release:
            return RecordedEvent::PointerRelease;
        case input::Input::Event::Move:
            return RecordedEvent::PointerMove;
        case input::Input::Event::KeyPress:
            return RecordedEvent::KeyPress;
        case input::Input::Event::KeyRelease:
            return RecordedEvent::KeyRelease;
        case input::Input::Event::Text:
            break;
    }
    // Reached by Text, and by any value the switch does not list.
    return RecordedEvent::Text;
}

std::string hex(uint64_t v) {
    return fmt::format("{:016x}", v);
}

}  // namespace

void RunTape::addChannelHandler(const std::string& channel,
                                std::function<void(App&, const std::string&)> handler) {
    // A second handler for the same channel replaces the first. Channels with a handler are pushed
    // to it by beforeFrame; the others wait until a layer asks with take().
    channelHandlers()[channel] = std::move(handler);
}

void RunTape::addModeListener(std::function<void(RunTape&, App&)> listener) {
    modeListeners().push_back(std::move(listener));
}

// The number of frames already run, and so the index, from 0, of the one running or about to run.
// A tape playing beside the session counts for itself, because the app's count stands still
// meanwhile.
uint32_t RunTape::frame() const {
    return aside_ ? asideFrame_ : uint32_t(app_.framesRun());
}

// Called after every change of mode_, which it reads. The filters hold a pointer to this tape, so
// switching off has to clear them before the tape goes away.
void RunTape::modeChanged() {
    auto& in = app_.input();
    if (mode_ == Mode::Off) {
        in.setFilter({});
        app_.world().setFocusFilter({});
    } else {
        in.setFilter([this](const input::Input::Event& e) {
            if (replaying()) {
                // During a replay only what beforeFrame injects gets through. A live event is
                // dropped, after being shown to heldBack_ if someone set it.
                if (!injecting_ && heldBack_) heldBack_(e);
                return injecting_;
            }
            RecordedEvent r;
            r.frame = frame();
            r.kind = kindOf(e.kind);
            r.x = e.at.x;
            r.y = e.at.y;
            r.text = e.key;
            push(std::move(r));
            return true;
        });
        app_.world().setFocusFilter([this](bool focused) {
            if (replaying()) return injecting_;
            RecordedEvent r;
            r.frame = frame();
            r.kind = RecordedEvent::Focus;
            r.x = focused ? 1.f : 0.f;
            push(std::move(r));
            return true;
        });
    }
    // Told last, when the filters already fit the new mode.
    for (auto& l : modeListeners()) l(*this, app_);
}

void RunTape::push(RecordedEvent e) {
    // Moves between two presses matter only where they end: the input applies them in a row.
    if (e.kind == RecordedEvent::PointerMove && !rec_.events.empty()) {
        RecordedEvent& last = rec_.events.back();
        // Only neighbours in the same frame merge: moves to (1,1) and (2,5) leave just (2,5), but
        // a press between them keeps both, since the press depends on where the first one ended.
        if (last.kind == RecordedEvent::PointerMove && last.frame == e.frame) {
            last = std::move(e);
            return;
        }
    }
    rec_.events.push_back(std::move(e));
}

// ---- Recording ------------------------------------------------------------------------------------

void RunTape::snapshotStores(storage::Stores& stores, Recording& into) {
    into.plain.clear();
    into.secure.clear();
    // The values are kept as text; the type beside each tells restoreStores which setter to use.
    for (auto& [key, value] : stores.plain().entries())
        into.plain.push_back({key, stores.plain().holdsInteger(key) ? "int" : "string", value});
    for (auto& e : stores.secure().entries()) into.secure.push_back({e.key, e.type, e.value});
}

// Adds to what the stores hold and clears nothing, so it needs empty stores to give back the
// recorded state.
void RunTape::restoreStores(const Recording& from, storage::Stores& stores) {
    for (auto& v : from.plain) {
        int n = 0;
        auto [p, ec] = std::from_chars(v.value.data(), v.value.data() + v.value.size(), n);
        // The whole text has to parse as an int. "12x" stops short of its end and one too large
        // for an int reports an error; both are kept as strings.
        if (v.type == "int" && ec == std::errc() && p == v.value.data() + v.value.size())
            stores.plain().setInt(v.key, n);
        else
            stores.plain().setString(v.key, v.value);
    }
    // Gathered first and committed once, so the protected store takes the values as a single
    // change. A value that is neither a bool nor a whole number is left out.
    storage::ProtectedStore::Changes changes;
    for (auto& v : from.secure) {
        long long n = 0;
        auto [p, ec] = std::from_chars(v.value.data(), v.value.data() + v.value.size(), n);
        const bool number = ec == std::errc() && p == v.value.data() + v.value.size();
        if (v.type == "bool")
            changes.setBool(v.key, v.value == "true");
        else if (v.type == "long" && number)
            changes.setLong(v.key, int64_t(n));
        else if (number)
            changes.setInt(v.key, int(n));
    }
    if (!changes.empty()) stores.secure().commit(changes);
}

// Belongs at the very start of a run. Commands from before this call are forgotten because the
// snapshot already holds what they did to the stores; later ones are listed until a recording
// begins.
void RunTape::noteStart(storage::Stores& stores) {
    snapshotStores(stores, atStart_);
    commandsBeforeStart_.clear();
}

bool RunTape::startRecording(const std::filesystem::path& file, uint64_t seed, std::string& error) {
    // A recording kept in memory from the first frame (the game keeps its best runs from it) is the
    // run from its start: one asked for before the first frame takes it over.
    if (recording() && file_.empty() && frame() == 0) {
        file_ = file;
        checking_ = true;  // whoever asks for the recording may need to see where a replay parts
        if (!file.empty()) log::info("recording the run to {}", file.string());
        return true;
    }
    // A recording kept in memory that is past frame 0 gets through here and is turned away by the
    // frame check below, whose message fits it better.
    if (active() && !(recording() && file_.empty())) {
        error = replaying() ? "a replay records nothing" : "the run is already being recorded";
        return false;
    }
    if (app_.framesRun() != 0) {
        error = "a recording starts before the first frame: a replay can only start where its run did";
        return false;
    }
    const Options& o = app_.options();
    rec_ = Recording{};
    rec_.version = o.identity.version;
    rec_.seed = seed;
    rec_.fps = o.fps;
    rec_.windowed = !app_.platform().headless();
    const Vec2 size = app_.platform().screenSize();
    rec_.width = int(size.x);
    rec_.height = int(size.y);
    rec_.scene = app_.world().activeScene();
    for (auto& m : moduleOptions())
        if (o.has(m.name)) rec_.options.emplace_back(m.name, o.get(m.name));
    // The stores as noteStart saw them, not as they are now: commands run since then may have
    // changed them, and those are replayed as events just below.
    rec_.plain = atStart_.plain;
    rec_.secure = atStart_.secure;
    // They go in first, at frame 0, so a replay runs them ahead of any input.
    for (auto& line : commandsBeforeStart_)
        rec_.events.push_back({0, RecordedEvent::Command, 0.f, 0.f, 0, line});
    // The size last known to the tape; beforeFrame records an event only when the input's size
    // moves away from it.
    screen_ = app_.input().screenSize();
    file_ = file;
    checking_ = true;
    carryMs_ = 0.0;
    // Set once the recording is filled in, since the mode listeners called next may look at it.
    mode_ = Mode::Recording;
    modeChanged();
    log::info("recording the run{}", file.empty() ? "" : " to " + file.string());
    return true;
}

bool RunTape::stopRecording(std::string& error) {
    if (!recording()) {
        error = "nothing is being recorded";
        return false;
    }
    // The frame count and the digest are fixed while still recording, before any listener can
    // react to the end and change the state.
    rec_.frames = frame();
    rec_.digest = digest().value();
    // Off before the file is written: if writing fails, the recording is over all the same, but it
    // is still held in memory.
    mode_ = Mode::Off;
    modeChanged();
    if (file_.empty()) return true;  // kept in memory, for whoever started it
    std::cout << fmt::format("digest {} after {} frames", hex(rec_.digest), rec_.frames) << std::endl;
    if (!writeRecording(file_, rec_, error)) return false;
    log::info("the run is recorded in {} ({} bytes, {} frames)", file_.string(), encodeRecording(rec_).size(),
              rec_.frames);
    return true;
}

void RunTape::commandRan(const std::string& line) {
    // A command the replay itself runs is kept in neither list, since the mode is then neither off
    // nor recording.
    if (mode_ == Mode::Off && frame() == 0) commandsBeforeStart_.push_back(line);
    if (!recording()) return;
    RecordedEvent e;
    e.frame = frame();
    e.kind = RecordedEvent::Command;
    e.text = line;
    push(std::move(e));
}

void RunTape::put(const std::string& channel, std::string bytes) {
    if (!recording()) return;
    auto it = std::find(rec_.channels.begin(), rec_.channels.end(), channel);
    RecordedEvent e;
    e.frame = frame();
    e.kind = RecordedEvent::Channel;
    // For a new channel the search ends at end(), so this is the current size, exactly the index
    // the name gets when it is added: with two channels known, the third gets 2. It is worked out
    // before the push, which may invalidate the iterator.
    e.channel = uint32_t(it - rec_.channels.begin());
    if (it == rec_.channels.end()) rec_.channels.push_back(channel);
    e.text = std::move(bytes);
    push(std::move(e));
}

// ---- Replaying ------------------------------------------------------------------------------------

void RunTape::startReplay(Recording rec) {
    rec_ = std::move(rec);
    nextEvent_ = 0;
    // A recording without frames is finished before it starts, so beforeFrame feeds nothing in.
    replayDone_ = rec_.frames == 0;
    parted_ = false;
    screen_ = Vec2(float(rec_.width), float(rec_.height));
    mode_ = Mode::Replaying;
    modeChanged();
}

// Hands a layer the next recorded reading of its channel for this frame, or nothing if there is
// none. Once the replay has parted it gives nothing more, as the readings no longer match what the
// game is doing.
std::optional<std::string> RunTape::take(const std::string& channel) {
    if (!replaying() || parted_) return std::nullopt;
    // Channel readings come in the order they were read; look only at this frame's.
    for (size_t i = nextEvent_; i < rec_.events.size() && rec_.events[i].frame <= frame(); ++i) {
        RecordedEvent& e = rec_.events[i];
        // A reading from an earlier frame is never handed out late; beforeFrame finds it and
        // reports the parting.
        if (e.kind != RecordedEvent::Channel || e.frame < frame()) continue;
        if (rec_.channels[e.channel] != channel) continue;
        // Marked, not erased, so the indices stay put. Two readings of one channel in a frame
        // therefore come out in order, one for each call.
        e.kind = RecordedEvent::KindCount;  // taken
        return std::move(e.text);
    }
    return std::nullopt;
}

// Only the first parting is reported, as later differences usually follow from it. The mode stays
// as it is: the replay is not stopped here, but finishReplay will count it as different.
void RunTape::part(const std::string& what) {
    if (!replaying() || parted_) return;
    parted_ = true;
    reportParting(what);
}

void RunTape::reportParting(const std::string& what) {
    const std::string line = fmt::format("replay parted from the recording at frame {}: {}", frame(), what);
    log::error("{}", line);
    std::cout << line << std::endl;
}

void RunTape::beforeFrame() {
    if (recording()) {
        const Vec2 size = app_.input().screenSize();
        if (size.x != screen_.x || size.y != screen_.y) {
            screen_ = size;
            RecordedEvent e;
            e.frame = frame();
            e.kind = RecordedEvent::ScreenSize;
            e.x = size.x;
            e.y = size.y;
            push(std::move(e));
        }
        return;
    }
    if (!replaying() || replayFinished()) return;
    auto& in = app_.input();
    // Opens the filters for the calls below. Every way out has to close it again, or live input
    // would slip into the replay.
    injecting_ = true;
    for (size_t i = nextEvent_; i < rec_.events.size() && rec_.events[i].frame <= frame(); ++i) {
        RecordedEvent& e = rec_.events[i];
        if (e.kind == RecordedEvent::KindCount) continue;  // a channel reading already taken
        if (e.kind == RecordedEvent::Channel) {
            auto handler = channelHandlers().find(rec_.channels[e.channel]);
            if (e.frame == frame() && handler != channelHandlers().end()) {
                // Marked before the handler runs, so a take() from inside it cannot get the same
                // reading again.
                e.kind = RecordedEvent::KindCount;
                handler->second(app_, e.text);
                continue;
            }
            // Taken when the layer reads it, in its frame; one left from before, the replay never read.
            if (e.frame == frame()) continue;
            injecting_ = false;
            part(fmt::format("the recorded run read the {} at frame {}, and the replay did not",
                             rec_.channels[e.channel], e.frame));
            return;
        }
        const RecordedEvent::Kind kind = e.kind;
        // Marked as it is handed on, because a later scan may pass it again. If a channel reading
        // still waits at index 10 and a press at 11 has been fed in, the next scan starts at 10
        // and must skip 11.
        e.kind = RecordedEvent::KindCount;
        switch (kind) {
            case RecordedEvent::PointerPress:
                in.pointerPress({e.x, e.y});
                break;
            case RecordedEvent::PointerRelease:
                in.pointerRelease({e.x, e.y});
                break;
            case RecordedEvent::PointerMove:
                in.pointerMove({e.x, e.y});
                break;
            case RecordedEvent::KeyPress:
                in.keyPress(e.text);
                break;
            case RecordedEvent::KeyRelease:
                in.keyRelease(e.text);
                break;
            case RecordedEvent::Text:
                in.typeText(e.text);
                break;
            case RecordedEvent::Focus:
                app_.world().setApplicationFocus(e.x != 0.f);
                break;
            case RecordedEvent::ScreenSize:
                // Only remembered here and applied after the loop, so the last size of the frame
                // wins.
                screen_ = Vec2(e.x, e.y);
                break;
            case RecordedEvent::Command: {
                std::string error;
                // A failure is only warned about; if it changes the outcome, the state checks will
                // show it.
                if (!app_.console().execute(e.text, error))
                    log::warn("replay: the recorded command '{}' failed: {}", e.text, error);
                break;
            }
            default:
                break;
        }
    }
    // Stops at the first event still waiting, so a reading nobody has taken yet stays within reach
    // of take().
    while (nextEvent_ < rec_.events.size() && rec_.events[nextEvent_].kind == RecordedEvent::KindCount)
        ++nextEvent_;
    injecting_ = false;
    // The recorded run's screen, whatever size this window came up at.
    in.setScreenSize(screen_);
}

// Call it once a frame: when recording a windowed run, each call appends a frame time. A replay
// ignores the live time altogether.
float RunTape::frameTime(float liveDt) {
    if (replaying()) {
        if (!rec_.windowed) return 1.f / float(rec_.fps);
        const uint32_t f = frame();
        return f < rec_.frameMs.size() ? float(rec_.frameMs[f]) / 1000.f : 1.f / float(rec_.fps);
    }
    if (!recording() || !rec_.windowed) return liveDt;
    // Whole milliseconds, with what is left carried on, so the game's time keeps up with the wall's.
    carryMs_ += double(liveDt) * 1000.0;
    // At 60 Hz each frame is about 16.67 ms: the first is kept as 17 and carries -0.33, the next
    // becomes 16 and carries 0.33, the third 17, together 50. After a 250 ms stall the frame gets
    // 100 and the other 150 are made up over the frames that follow.
    const double ms = std::clamp(std::round(carryMs_), 1.0, kMaxFrameMs);
    // Very short frames are still counted as 1 ms, which would push the carry down without end;
    // the floor keeps that debt to one millisecond.
    carryMs_ = std::max(carryMs_ - ms, -1.0);
    rec_.frameMs.push_back(uint8_t(ms));
    return float(ms) / 1000.f;
}

void RunTape::afterFrame() {
    if (!active()) return;
    // Relies on the app counting the frame only after this call.
    const uint32_t done = frame() + 1;  // the frame that just ran, counted from 1
    if (aside_) asideFrame_ = done;
    if (done % Recording::kCheckEvery == 0 && (replaying() || checking_)) {
        // Frame 15 fills or checks entry 0, frame 30 entry 1. This lines up only because checking
        // is on from the first frame of the recording.
        const size_t index = done / Recording::kCheckEvery - 1;
        if (recording()) {
            rec_.checks.push_back(digest().check());
        } else if (!parted_ && index < rec_.checks.size()) {
            const StateDigest d = digest();
            const Recording::Check here = d.check();
            if (here != rec_.checks[index]) {
                // The check is only a few bytes, so the digest narrows the parts that differ down
                // to candidate entries; eight are named and the rest counted.
                auto suspects = d.suspects(here, rec_.checks[index]);
                std::string what;
                for (size_t i = 0; i < suspects.size() && i < 8; ++i) {
                    if (i) what += ", ";
                    what += suspects[i];
                }
                if (suspects.size() > 8) what += fmt::format(" and {} more", suspects.size() - 8);
                // Set here rather than through part(), whose message has no room for the last
                // frame that agreed. No later check is compared after it.
                parted_ = true;
                const std::string line = fmt::format(
                    "replay parted from the recording at frame {} (it agreed at frame {}): what differs is "
                    "among {}",
                    done, done - Recording::kCheckEvery,
                    what.empty() ? "parts the replay does not have" : what);
                log::error("{}", line);
                std::cout << line << std::endl;
            }
        }
    }
    if (replaying() && done >= rec_.frames) replayDone_ = true;
}

bool RunTape::finishReplay() {
    if (!replaying()) return true;
    const uint64_t now = digest().value();
    // All three must hold: a replay that parted along the way counts as different even if its
    // final digest happens to match.
    const bool same = !parted_ && now == rec_.digest && frame() == rec_.frames;
    std::cout << fmt::format("digest {} after {} frames (recorded {} after {} frames){}", hex(now), frame(),
                             hex(rec_.digest), rec_.frames, same ? "" : ": the replay differs")
              << std::endl;
    mode_ = Mode::Off;
    modeChanged();
    return same;
}

// Gives up without a verdict: no digest is taken or printed, and live input flows again.
void RunTape::stopReplay() {
    if (!replaying()) return;
    mode_ = Mode::Off;
    modeChanged();
}

StateDigest RunTape::digest() const {
    StateDigest d;
    for (auto& [key, value] : app_.stores().plain().entries()) d.add("pref:" + key, value);
    // The prefixes keep equal keys of the two stores apart. The type is part of the value here, so
    // an int 1 and a long 1 count as different.
    for (auto& e : app_.stores().secure().entries()) d.add("secure:" + e.key, e.type + ":" + e.value);
    // A replay needs the same sources as the recorded run had, or its digests differ even when the
    // game's state is the same.
    for (auto& s : digestSources_) s(d);
    return d;
}

}  // namespace engine::app
