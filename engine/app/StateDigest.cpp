/*
 * Hashes named parts of a run's state with FNV-1a and folds the hashes two ways: value() chains
 * them into one number, check() spreads them over a few slots of one byte each. Both folds depend
 * on the order of the add() calls, so two runs compare only if they add their parts in the same
 * order.
 */
#include "engine/app/StateDigest.h"

namespace engine::app {

uint64_t fnv1a(const void* bytes, size_t size, uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

namespace {
uint64_t mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}
}  // namespace

// The slot comes from the name alone, so a part whose bytes changed still falls in the same slot
// in both runs, which suspects() relies on.
void StateDigest::add(std::string_view name, const void* bytes, size_t size) {
    uint64_t h = fnv1a(name.data(), name.size());
    h = fnv1a(bytes, size, h ^ 0xff);
    parts_.push_back(
        {std::string(name), h, size_t(mix(fnv1a(name.data(), name.size())) % Recording::kCheckParts)});
}

uint64_t StateDigest::value() const {
    uint64_t h = 0xcbf29ce484222325ull;
    for (auto& p : parts_) h = fnv1a(&p.hash, sizeof p.hash, h);
    return h;
}

Recording::Check StateDigest::check() const {
    Recording::Check c{};
    // A part's own order in its slot counts too, so a part that went missing shows even when the
    // rest of the slot hashes alike.
    std::array<uint64_t, Recording::kCheckParts> acc{};
    for (auto& p : parts_) acc[p.slot] = mix(acc[p.slot] + p.hash);
    for (size_t i = 0; i < c.size(); ++i) c[i] = uint8_t(acc[i] ^ (acc[i] >> 8) ^ (acc[i] >> 16));
    return c;
}

// Every part of this digest in a differing slot is listed, so unchanged parts sharing that slot
// appear too.
std::vector<std::string> StateDigest::suspects(const Recording::Check& a, const Recording::Check& b) const {
    std::vector<std::string> out;
    for (auto& p : parts_)
        if (a[p.slot] != b[p.slot]) out.push_back(p.name);
    return out;
}

}  // namespace engine::app
