/*
 * Replaces the device clock's live readings with ones computed from the run's own time and a base,
 * which pairs a run time with both clocks' values. While recording, a new base is taken and
 * written to the tape when the computed clocks no longer fit; a replay takes its bases from the
 * tape instead. Between bases both clocks advance by exactly the run time that has passed.
 */
#include "platform/clock/ClockTape.h"

#include <cmath>
#include <memory>

#include "engine/app/App.h"
#include "engine/app/RunTape.h"
#include "engine/core/World.h"

namespace platform {

namespace {

using std::chrono::microseconds;

constexpr const char* kChannel = "wall clock";

int64_t usOf(Clock::WallTime t) {
    return std::chrono::duration_cast<microseconds>(t.time_since_epoch()).count();
}
int64_t usOf(Clock::MonotonicTime t) {
    return std::chrono::duration_cast<microseconds>(t.time_since_epoch()).count();
}

void putVarint(std::string& out, int64_t signedValue) {
    // Zigzag form keeps small negative numbers short: -1 becomes 1 and 1 becomes 2. Seven bits go
    // into each byte, low bits first, so 300 becomes 600 and is written as D8 04.
    uint64_t v = (uint64_t(signedValue) << 1) ^ uint64_t(signedValue >> 63);
    while (v >= 0x80) {
        out.push_back(char(uint8_t(v) | 0x80u));
        v >>= 7;
    }
    out.push_back(char(uint8_t(v)));
}

bool getVarint(const std::string& in, size_t& at, int64_t& out) {
    uint64_t v = 0;
    // At most ten bytes are read. Input that ends inside a number, or a tenth byte that still
    // announces another, gives false.
    for (int shift = 0; shift < 64 && at < in.size(); shift += 7) {
        const uint8_t b = uint8_t(in[at++]);
        v |= uint64_t(b & 0x7Fu) << shift;
        if (!(b & 0x80u)) {
            out = int64_t(v >> 1) ^ -int64_t(v & 1u);
            return true;
        }
    }
    return false;
}

std::unique_ptr<ClockTape>& deviceTape() {
    static std::unique_ptr<ClockTape> tape;
    return tape;
}

}  // namespace

ClockTape::ClockTape(engine::app::App& app, engine::app::RunTape& tape, Clock& clock)
    : app_(app), tape_(tape), clock_(clock), offset_(clock.offset()) {
    // The reader holds this object's address, so the destructor has to take it off the clock
    // before the object goes.
    clock_.setReader([this](const Clock::Reading& live) { return read(live); });
}

ClockTape::~ClockTape() {
    clock_.setReader({});
}

// The run's own time: what its frames have stepped, the same in the run and in its replay.
int64_t ClockTape::runUs() const {
    return std::llround(app_.world().time().unscaledTime * 1e6);
}

Clock::Reading ClockTape::at(int64_t runUs) const {
    // With a base at run time 2000000 and a call at 2500000, both clocks read 500000 us past their
    // base values.
    const int64_t moved = runUs - base_.runUs;
    return {Clock::WallTime(
                std::chrono::duration_cast<Clock::WallTime::duration>(microseconds(base_.wallUs + moved))),
            Clock::MonotonicTime(microseconds(base_.monoUs + moved))};
}

std::string ClockTape::encode(const Base& b) {
    std::string out;
    putVarint(out, b.runUs);
    putVarint(out, b.wallUs);
    putVarint(out, b.monoUs);
    return out;
}

bool ClockTape::decode(const std::string& bytes, Base& b) {
    size_t at = 0;
    // Bytes left over after the third number make the entry unreadable too.
    return getVarint(bytes, at, b.runUs) && getVarint(bytes, at, b.wallUs) &&
           getVarint(bytes, at, b.monoUs) && at == bytes.size();
}

Clock::Reading ClockTape::read(const Clock::Reading& live) {
    const int64_t now = runUs();
    const long frame = long(tape_.frame());
    // A frame's readings all come from one moment; only its first may take a new base.
    if (based_ && frame == checkedFrame_) return at(now);
    checkedFrame_ = frame;
    if (tape_.replaying()) {
        if (auto bytes = tape_.take(kChannel)) {
            // Decoded into a local, so that an entry which fails halfway leaves the base in use
            // untouched.
            Base b;
            if (decode(*bytes, b)) {
                base_ = b;
                based_ = true;
            } else {
                tape_.part("a wall clock reading in the recording cannot be read");
            }
        }
        if (!based_) {  // parted before its first reading: the live clocks keep the game going
            base_ = {now, usOf(live.wall), usOf(live.monotonic)};
            based_ = true;
        }
        return at(now);
    }
    // Before the first base this is computed from zeros; the based_ tests below keep it from being
    // used then.
    const Clock::Reading model = at(now);
    const auto drift = [](int64_t a, int64_t b) { return std::chrono::microseconds(std::abs(a - b)); };
    // A headless run is never held to the real clocks, however fast or slow its frames go.
    const bool drifted = based_ && !app_.platform().headless() &&
                         (drift(usOf(live.wall), usOf(model.wall)) > kDrift ||
                          drift(usOf(live.monotonic), usOf(model.monotonic)) > kDrift);
    // Drift is tested before the offset: the live wall reading already carries the offset, so
    // taking it covers both changes at once.
    if (!based_ || drifted) {
        base_ = {now, usOf(live.wall), usOf(live.monotonic)};
    } else if (clock_.offset() != offset_) {
        // Set forward or back: the wall clock moves by as much, and real time goes on as it was.
        const auto moved = std::chrono::duration_cast<microseconds>(clock_.offset() - offset_);
        // An offset going from 0 to 60 s adds 60000000 us to the wall value and nothing to the
        // monotonic one, which the tamper check then sees as 60 s of drift.
        base_ = {now, usOf(model.wall) + moved.count(), usOf(model.monotonic)};
    } else {
        return model;
    }
    based_ = true;
    // Remembered for either kind of new base, so that the same change of offset is not added again
    // at the next frame.
    offset_ = clock_.offset();
    tape_.put(kChannel, encode(base_));
    return at(now);
}

void registerClockTape() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::app::RunTape::addModeListener([](engine::app::RunTape& tape, engine::app::App& app) {
        // The old tape must be destroyed before the new one is built. Plain assignment would build
        // the new one first, and the old one's destructor would then remove the reader just set.
        deviceTape().reset();
        if (tape.active()) deviceTape() = std::make_unique<ClockTape>(app, tape, Clock::device());
    });
}

}  // namespace platform
