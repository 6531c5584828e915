/*
 * Turns a recording into bytes and back, and moves those bytes to and from disk. The body carries
 * no field names, so the encoder and decoder must walk the fields in the same order with the same
 * widths; changing one means changing the other and the format number. Decoding settles the magic,
 * the length, the format and the CRC before it parses anything. After that it leans on a reader
 * whose first error sticks, so one look at the end decides whether the whole parse counts.
 */
#include "engine/app/Recording.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace engine::app {

namespace {

constexpr char kMagic[4] = {'T', 'B', 'X', 'R'};
// Nothing a run could record comes near these; a file claiming more is damaged, and is refused
// before anything is allocated for it.
constexpr uint64_t kMaxCount = 1u << 24;
// The limit for one string, in bytes: 1 MiB.
constexpr uint64_t kMaxText = 1u << 20;

// The common reflected CRC-32, as zlib computes it: the nine bytes "123456789" give 0xCBF43926.
// The table is built on the first call and kept.
uint32_t crc32(const char* data, size_t n) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ uint8_t(data[i])) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

class Writer {
  public:
    void byte(uint8_t b) { out_.push_back(char(b)); }
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
    // Values below 128 take one byte, which is why most counts and frame gaps cost so little.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            byte(uint8_t(v) | 0x80u);
            v >>= 7;
        }
        byte(uint8_t(v));
    }
    void signedVarint(int64_t v) { varint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    // Lowest byte first whatever the machine's own order, so a file reads the same everywhere.
    void fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) byte(uint8_t(v >> (8 * i)));
    }
    // The float's exact bits, not a rounded decimal: a replayed pointer must land on the very same
    // point.
    void real(float f) { fixed(std::bit_cast<uint32_t>(f), 4); }
    // The length goes first, in bytes, so a text may hold anything, zero bytes included.
    void text(const std::string& s) {
        varint(s.size());
        out_ += s;
    }
    std::string& bytes() { return out_; }

  private:
    std::string out_;
};

// Every read checks what is left; the first failure sticks and names what was being read.
class Reader {
  public:
    // Keeps pointers into the caller's bytes and copies nothing; they must outlive the reader.
    Reader(const char* data, size_t n) : p_(data), end_(data + n) {}
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool atEnd() const { return p_ == end_; }

    // After a failure this returns 0 and moves no further, so callers can read on without checking
    // each field.
    uint8_t byte(const char* what) {
        if (!ok()) return 0;
        if (p_ == end_) {
            fail(what, "the file ends before it");
            return 0;
        }
        return uint8_t(*p_++);
    }
    // Takes at most ten bytes, at shifts 0 to 63; a tenth that still has its top bit set is
    // refused instead of shifting out of range.
    uint64_t varint(const char* what) {
        uint64_t v = 0;
        for (int shift = 0; shift < 64 && ok(); shift += 7) {
            uint8_t b = byte(what);
            v |= uint64_t(b & 0x7Fu) << shift;
            if (!(b & 0x80u)) return v;
        }
        if (ok()) fail(what, "a number runs on past 64 bits");
        return 0;
    }
    int64_t signedVarint(const char* what) {
        uint64_t u = varint(what);
        return int64_t(u >> 1) ^ -int64_t(u & 1u);
    }
    // The limit itself is allowed. Any failure gives 0, so a loop over the count does not run and
    // nothing is allocated for it.
    uint64_t count(const char* what, uint64_t max = kMaxCount) {
        uint64_t n = varint(what);
        if (ok() && n > max) fail(what, fmt::format("{} is more than any run holds", n));
        return ok() ? n : 0;
    }
    uint64_t fixed(int bytes, const char* what) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(byte(what)) << (8 * i);
        return v;
    }
    float real(const char* what) { return std::bit_cast<float>(uint32_t(fixed(4, what))); }
    std::string text(const char* what) {
        uint64_t n = count(what, kMaxText);
        if (!ok()) return {};
        // Compares what is left with the length rather than moving the pointer first, so a huge
        // length cannot carry it past the buffer.
        if (uint64_t(end_ - p_) < n) {
            fail(what, "the file ends inside it");
            return {};
        }
        std::string s(p_, size_t(n));
        p_ += n;
        return s;
    }
    // Later failures are only echoes of the first, so its message is the one kept.
    void fail(const char* what, const std::string& why) {
        if (ok()) error_ = fmt::format("{}: {}", what, why);
    }

  private:
    const char* p_;
    const char* end_;
    std::string error_;
};

void writeValues(Writer& w, const std::vector<StoredValue>& values) {
    w.varint(values.size());
    for (auto& v : values) {
        w.text(v.key);
        w.text(v.type);
        w.text(v.value);
    }
}

std::vector<StoredValue> readValues(Reader& r, const char* what) {
    std::vector<StoredValue> out;
    uint64_t n = r.count(what);
    for (uint64_t i = 0; i < n && r.ok(); ++i) {
        StoredValue v;
        v.key = r.text(what);
        v.type = r.text(what);
        v.value = r.text(what);
        out.push_back(std::move(v));
    }
    return out;
}

// Asked by both the encoder and the decoder, so that they agree on which events carry two floats.
bool hasPoint(RecordedEvent::Kind k) {
    return k == RecordedEvent::PointerPress || k == RecordedEvent::PointerRelease ||
           k == RecordedEvent::PointerMove || k == RecordedEvent::ScreenSize;
}

}  // namespace

uint32_t recordingCheck(const std::string& body) {
    return crc32(body.data(), body.size());
}

std::string encodeRecording(const Recording& rec) {
    Writer w;
    for (char c : kMagic) w.byte(uint8_t(c));
    w.byte(Recording::kFormatVersion);
    w.text(rec.version);
    w.varint(rec.seed);
    w.varint(uint64_t(rec.fps));
    w.varint(uint64_t(rec.width));
    w.varint(uint64_t(rec.height));
    w.byte(rec.windowed ? 1 : 0);
    w.text(rec.scene);
    w.varint(rec.options.size());
    for (auto& [name, value] : rec.options) {
        w.text(name);
        w.text(value);
    }
    writeValues(w, rec.plain);
    writeValues(w, rec.secure);
    w.varint(rec.channels.size());
    for (auto& c : rec.channels) w.text(c);

    w.varint(rec.events.size());
    // Frames 5, 5 and 9 are written as 5, 0 and 4. The order is a precondition: 5 followed by 4
    // would wrap to 4294967295, which the decoder refuses as past any run's length.
    uint32_t frame = 0;
    for (auto& e : rec.events) {
        // Frames only go forward, so each event keeps how many frames after the last one it came.
        w.varint(e.frame - frame);
        frame = e.frame;
        w.byte(e.kind);
        if (hasPoint(e.kind)) {
            w.real(e.x);
            w.real(e.y);
        } else if (e.kind == RecordedEvent::Focus) {
            w.byte(e.x != 0.f ? 1 : 0);
        } else {
            if (e.kind == RecordedEvent::Channel) w.varint(e.channel);
            w.text(e.text);
        }
    }
    w.varint(rec.frames);
    // A window's frame times hardly change from one frame to the next: two bits a frame say the
    // same, one more, one less, or "see the next of the times written out", which follow.
    w.varint(rec.frameMs.size());
    std::string spelled;
    // Both sides start from 0, so a first time of 16 is spelled out. Times 16, 16, 17, 16 get
    // codes 3, 0, 1, 2, packed from the low bits up into the byte 0x93; a following 40 starts a
    // new byte with code 3, and 16 and 40 come after all the codes.
    uint8_t codes = 0, last = 0;
    for (size_t i = 0; i < rec.frameMs.size(); ++i) {
        const uint8_t ms = rec.frameMs[i];
        uint8_t code = ms == last ? 0 : ms == uint8_t(last + 1) ? 1 : ms == uint8_t(last - 1) ? 2 : 3;
        if (code == 3) spelled.push_back(char(ms));
        codes = uint8_t(codes | (code << (2 * (i % 4))));
        // The last byte goes out even when it holds fewer than four codes; its unused high bits
        // stay zero.
        if (i % 4 == 3 || i + 1 == rec.frameMs.size()) {
            w.byte(codes);
            codes = 0;
        }
        last = ms;
    }
    for (char c : spelled) w.byte(uint8_t(c));
    w.varint(rec.checks.size());
    for (auto& c : rec.checks)
        for (uint8_t b : c) w.byte(b);
    w.fixed(rec.digest, 8);
    // The sum is taken before its own four bytes are appended, and covers the magic and the format
    // too.
    w.fixed(crc32(w.bytes().data(), w.bytes().size()), 4);
    return std::move(w.bytes());
}

std::optional<Recording> decodeRecording(const std::string& bytes, std::string& error) {
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a recording of a run (it does not start as one does)";
        return std::nullopt;
    }
    // Nine bytes are the least that can hold the magic, the format and the check value; below that
    // the body length computed further down would wrap.
    if (bytes.size() < sizeof kMagic + 1 + 4) {
        error = "cut short: it ends inside its header";
        return std::nullopt;
    }
    const uint8_t format = uint8_t(bytes[sizeof kMagic]);
    // Asked before the check value, so a whole file of another format is told so and not called
    // damaged.
    if (format != Recording::kFormatVersion) {
        error = fmt::format("a recording of format {}; this game reads format {}", format,
                            Recording::kFormatVersion);
        return std::nullopt;
    }
    const size_t body = bytes.size() - 4;
    Reader check(bytes.data() + body, 4);
    const uint32_t stored = uint32_t(check.fixed(4, "check value"));
    if (stored != crc32(bytes.data(), body)) {
        error = "damaged or cut short: its check value does not match what it holds";
        return std::nullopt;
    }

    // Starts after the magic and format and stops before the check value, so the reader's end is
    // where the digest must end.
    Reader r(bytes.data() + sizeof kMagic + 1, body - sizeof kMagic - 1);
    Recording rec;
    rec.version = r.text("version");
    rec.seed = r.varint("seed");
    rec.fps = int(r.count("fps", 1000));
    rec.width = int(r.count("window width", 8192));
    rec.height = int(r.count("window height", 8192));
    rec.windowed = r.byte("window flag") != 0;
    rec.scene = r.text("scene");
    uint64_t n = r.count("options");
    for (uint64_t i = 0; i < n && r.ok(); ++i) {
        // The name is read in a statement of its own: the order in which a call's arguments are
        // evaluated is not fixed, and two reads in one call could swap.
        std::string name = r.text("option name");
        rec.options.emplace_back(std::move(name), r.text("option value"));
    }
    rec.plain = readValues(r, "plain store");
    rec.secure = readValues(r, "protected store");
    n = r.count("channels");
    for (uint64_t i = 0; i < n && r.ok(); ++i) rec.channels.push_back(r.text("channel name"));

    n = r.count("events");
    uint64_t frame = 0;
    for (uint64_t i = 0; i < n && r.ok(); ++i) {
        RecordedEvent e;
        // Summed in 64 bits and held to 2^28 frames (nearly 52 days at 60 a second), so the
        // narrowing to 32 bits below loses nothing.
        const uint64_t after = r.varint("event frame");
        if (after > kMaxCount * 16 || frame + after > kMaxCount * 16)
            r.fail("event frame", "past any run's length");
        frame += after;
        e.frame = uint32_t(frame);
        const uint8_t kind = r.byte("event kind");
        // KindCount itself is refused too; the tape uses it to mark events already consumed.
        if (r.ok() && kind >= RecordedEvent::KindCount)
            r.fail("event kind", fmt::format("{} is no kind", kind));
        e.kind = RecordedEvent::Kind(kind);
        if (hasPoint(e.kind)) {
            e.x = r.real("event point");
            e.y = r.real("event point");
        } else if (e.kind == RecordedEvent::Focus) {
            e.x = r.byte("focus") ? 1.f : 0.f;
        } else {
            if (e.kind == RecordedEvent::Channel) {
                // The count lets through an index equal to the number of channels, so the next
                // line turns that one away. The tape indexes the channel names without a check and
                // relies on this.
                e.channel = uint32_t(r.count("event channel", rec.channels.size()));
                if (r.ok() && e.channel >= rec.channels.size()) r.fail("event channel", "names no channel");
            }
            e.text = r.text("event text");
        }
        rec.events.push_back(std::move(e));
    }
    rec.frames = uint32_t(r.count("frames", kMaxCount * 16));
    // Events are in frame order, so looking at the last is enough. One stamped exactly with the
    // frame count is accepted: it arrived after the last frame ran.
    if (r.ok() && !rec.events.empty() && rec.events.back().frame > rec.frames)
        r.fail("events", "one comes after the last frame");
    n = r.count("frame times", kMaxCount * 16);
    if (r.ok() && rec.windowed && n != rec.frames)
        r.fail("frame times", fmt::format("{} for {} frames", n, rec.frames));
    std::vector<uint8_t> codes;
    size_t spelled = 0;
    // Five times take two bytes; the inner loop stops at the fifth code and ignores the padding.
    // Counting the 3s tells how many spelled-out times follow.
    for (uint64_t i = 0; i < (n + 3) / 4 && r.ok(); ++i) {
        const uint8_t b = r.byte("frame times");
        for (int k = 0; k < 4 && codes.size() < n; ++k) {
            codes.push_back(uint8_t((b >> (2 * k)) & 3u));
            spelled += codes.back() == 3 ? 1 : 0;
        }
    }
    std::vector<uint8_t> written;
    for (size_t i = 0; i < spelled && r.ok(); ++i) written.push_back(r.byte("frame times"));
    uint8_t last = 0;
    size_t next = 0;
    for (size_t i = 0; i < codes.size() && r.ok(); ++i) {
        const uint8_t code = codes[i];
        // Undoes the encoder's codes, with the same wrap at 255. While the reader is ok there is
        // one written time for each code 3, so the index stays in range.
        last = code == 0   ? last
               : code == 1 ? uint8_t(last + 1)
               : code == 2 ? uint8_t(last - 1)
                           : written[next++];
        rec.frameMs.push_back(last);
    }
    n = r.count("state checks", kMaxCount);
    for (uint64_t i = 0; i < n && r.ok(); ++i) {
        Recording::Check c{};
        for (auto& b : c) b = r.byte("state checks");
        rec.checks.push_back(c);
    }
    rec.digest = r.fixed(8, "digest");
    if (r.ok() && !r.atEnd()) r.fail("end", "there is more after the digest");
    if (!r.ok()) {
        error = "damaged: " + r.error();
        return std::nullopt;
    }
    return rec;
}

bool writeRecording(const std::filesystem::path& file, const Recording& r, std::string& error) {
    const std::string bytes = encodeRecording(r);
    // Written beside and moved into place, so a run that dies while saving leaves the old file whole.
    std::filesystem::path part = file;
    part += ".part";
    {
        // The inner scope closes the stream before the rename, which Windows may refuse for an
        // open file. The flush brings out a full disk while the old recording is still untouched.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush()) {
            error = fmt::format("cannot write the recording {}", file.string());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    if (ec) {
        // The message is made before the cleanup reuses the error code.
        error = fmt::format("cannot write the recording {}: {}", file.string(), ec.message());
        std::filesystem::remove(part, ec);
        return false;
    }
    return true;
}

std::optional<Recording> readRecording(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = fmt::format("cannot open the recording {}", file.string());
        return std::nullopt;
    }
    std::ostringstream all;
    // An empty file leaves an empty string here, which the decoder refuses for its missing magic.
    all << in.rdbuf();
    auto r = decodeRecording(all.str(), error);
    if (!r) error = fmt::format("the recording {} is {}", file.string(), error);
    return r;
}

}  // namespace engine::app
