// Header, key and checksum of a kept program binary, all little-endian.
#include "engine/render/gl/ProgramBinaryFile.h"

#include <array>
#include <cstring>

namespace engine::render::gl {

namespace {

// Turns a linked program's driver binary into the bytes of one file and back, and makes the key
// that ties the file to its sources. Encoding writes the header through put and appends the body;
// decoding reads the same offsets through get, so the two and kHeaderSize must change together.
// Each check in decoding relies on the ones before it.
constexpr std::array<uint8_t, 8> kMagic = {'T', 'B', 'X', 'P', 'R', 'O', 'G', '1'};
constexpr size_t kHeaderSize = 8 + 8 + 4 + 4 + 8;  // magic, key, format, length, checksum
constexpr uint64_t kFnvBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// The running hash comes in as h, so calls can be chained over several pieces; zero bytes leave it
// unchanged.
uint64_t fnv(uint64_t h, const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ data[i]) * kFnvPrime;
    return h;
}

template <typename T>
void put(std::vector<uint8_t>& out, T v) {
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}

template <typename T>
T get(const uint8_t* p) {
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(p[i]) << (8 * i);
    return T(v);
}

}  // namespace

uint64_t programKey(const std::vector<std::string_view>& parts) {
    uint64_t h = kFnvBasis;
    for (std::string_view part : parts) {
        h = fnv(h, reinterpret_cast<const uint8_t*>(part.data()), part.size());
        const uint64_t n = part.size();
        uint8_t len[8];
        // Taken byte by byte with shifts, so the key does not depend on the host's byte order.
        for (size_t i = 0; i < 8; ++i) len[i] = uint8_t(n >> (8 * i));
        h = fnv(h, len, sizeof len);
    }
    return h;
}

std::vector<uint8_t> encodeProgramBinary(uint64_t key, const ProgramBinary& binary) {
    std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
    out.reserve(kHeaderSize + binary.bytes.size());
    put(out, key);
    put(out, binary.format);
    put(out, uint32_t(binary.bytes.size()));
    put(out, fnv(kFnvBasis, binary.bytes.data(), binary.bytes.size()));
    out.insert(out.end(), binary.bytes.begin(), binary.bytes.end());
    return out;
}

bool decodeProgramBinary(const std::vector<uint8_t>& file, uint64_t key, ProgramBinary& out,
                         std::string& why) {
    // The size is tested first: it keeps memcmp and every header read below inside the file.
    if (file.size() < kHeaderSize || std::memcmp(file.data(), kMagic.data(), kMagic.size()) != 0) {
        why = "not a kept program";
        return false;
    }
    const uint8_t* p = file.data() + kMagic.size();
    if (get<uint64_t>(p) != key) {
        why = "made from other shaders or by another driver";
        return false;
    }
    const auto format = get<uint32_t>(p + 8);
    const auto length = get<uint32_t>(p + 12);
    const auto checksum = get<uint64_t>(p + 16);
    // The subtraction cannot wrap, as the size was checked above. A file of 132 bytes must state a
    // length of 100, and an empty body is refused.
    if (length == 0 || file.size() - kHeaderSize != length) {
        why = "cut short or overlong";
        return false;
    }
    const uint8_t* body = file.data() + kHeaderSize;
    if (fnv(kFnvBasis, body, length) != checksum) {
        why = "damaged (its checksum does not match)";
        return false;
    }
    // The caller's binary is touched only once all checks have passed.
    out.format = format;
    out.bytes.assign(body, body + length);
    return true;
}

}  // namespace engine::render::gl
