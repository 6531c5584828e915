/*
 * Keeps the player's credentials, display name and unposted score in the device's stores. The id
 * and token are hex text to callers but 64-bit numbers in the protected store, one key per part,
 * so load and save convert through unpackHex and packHex. setName stores what it is given; the
 * check by cleanName comes when name reads it back.
 */
#include "platform/gameservices/PlayerAccount.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/storage/Stores.h"

namespace platform::account {

using engine::storage::stores;

namespace {
// A part holds 16 hex digits: 2 parts make the 32 of the id, 4 the 64 of the token.
constexpr size_t kIdParts = 2, kTokenParts = 4;

// Well-formed UTF-8: no stray or missing continuation bytes, overlong forms, surrogates or values
// past U+10FFFF.
bool isUtf8(const std::string& s) {
    // The smallest code point that needs 0, 1, 2 or 3 further bytes; anything lower is an overlong
    // form. The bytes C0 AF decode to 0x2F, below 0x80, and are refused.
    static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    for (size_t i = 0; i < s.size();) {
        const auto b = uint8_t(s[i]);
        // The lead byte's high bits tell how many bytes follow; 4 marks a byte that cannot lead,
        // such as a stray 0x80.
        const size_t extra = b < 0x80           ? 0
                             : (b >> 5) == 0x6  ? 1
                             : (b >> 4) == 0xe  ? 2
                             : (b >> 3) == 0x1e ? 3
                                                : 4;
        if (extra == 4 || i + extra >= s.size()) return false;
        // Strips the length marker from the lead byte. For E2 82 AC the mask is 0x1f, which leaves
        // 0x02; the next bytes make it 0x82 and then 0x20AC.
        uint32_t cp = b & (0x7fu >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            const auto c = uint8_t(s[i + k]);
            if ((c & 0xc0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3fu);
        }
        if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += extra + 1;
    }
    return true;
}

bool readParts(const char* key, size_t n, int64_t* out) {
    auto& secure = stores().secure();
    for (size_t i = 0; i < n; ++i) {
        const std::string k = key + std::to_string(i);
        // Asking for the key first tells a missing part from a stored 0, which is a valid part.
        if (!secure.hasKey(k)) return false;
        out[i] = secure.getLong(k, 0);
    }
    return true;
}
}  // namespace

bool packHex(const std::string& hex, size_t parts, int64_t* out) {
    if (hex.size() != parts * 16) return false;
    for (size_t i = 0; i < parts; ++i) {
        uint64_t v = 0;
        for (char c : hex.substr(i * 16, 16)) {
            // Only lowercase digits are taken, the same form unpackHex writes.
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            // Built up unsigned, so a set top bit is no trouble: sixteen f digits are stored as -1
            // and unpackHex turns them back.
            v = v << 4 | uint64_t(d);
        }
        out[i] = int64_t(v);
    }
    return true;
}

std::string unpackHex(const int64_t* parts, size_t count) {
    std::string out;
    // The zero padding keeps each part at 16 digits; without it a part of 1 would come back as one
    // digit and the text could not be packed again.
    for (size_t i = 0; i < count; ++i) out += fmt::format("{:016x}", uint64_t(parts[i]));
    return out;
}

PlayerAccount load() {
    int64_t id[kIdParts], token[kTokenParts];
    // One missing part makes the whole account read as none, so signedUp() is false.
    if (!readParts(kIdKey, kIdParts, id) || !readParts(kTokenKey, kTokenParts, token)) return {};
    return {unpackHex(id, kIdParts), unpackHex(token, kTokenParts)};
}

void save(const PlayerAccount& a) {
    int64_t id[kIdParts], token[kTokenParts];
    // Both texts are packed before anything is written, so a malformed account leaves the stored
    // one as it was.
    if (!packHex(a.playerId, kIdParts, id) || !packHex(a.token, kTokenParts, token)) return;
    auto& secure = stores().secure();
    for (size_t i = 0; i < kIdParts; ++i) secure.setLong(kIdKey + std::to_string(i), id[i]);
    for (size_t i = 0; i < kTokenParts; ++i) secure.setLong(kTokenKey + std::to_string(i), token[i]);
}

void forget() {
    // The display name and the unposted score are left in place.
    auto& secure = stores().secure();
    for (size_t i = 0; i < kIdParts; ++i) secure.deleteKey(kIdKey + std::to_string(i));
    for (size_t i = 0; i < kTokenParts; ++i) secure.deleteKey(kTokenKey + std::to_string(i));
}

std::string name() {
    const std::string stored = stores().plain().getString(kNameKey, "");
    if (stored.empty()) return kDefaultName;
    std::string n = cleanName(stored);
    // A damaged store, or a name written by hand: the default stands in, and nothing is sent as it is.
    if (n.empty()) {
        engine::log::warn("game services: the stored {} is not a name the game can use; using \"{}\"",
                          kNameKey, kDefaultName);
        return kDefaultName;
    }
    return n;
}

void setName(const std::string& n) {
    stores().plain().setString(kNameKey, n);
}

std::optional<int64_t> unposted() {
    auto& secure = stores().secure();
    if (!secure.hasKey(kUnpostedKey)) return std::nullopt;
    return secure.getLong(kUnpostedKey, 0);
}

void setUnposted(int64_t score) {
    stores().secure().setLong(kUnpostedKey, score);
}

void clearUnposted() {
    stores().secure().deleteKey(kUnpostedKey);
}

std::string cleanName(const std::string& raw) {
    // Only spaces are trimmed; a tab at either end makes the name fail as a control character
    // below.
    size_t b = raw.find_first_not_of(' '), e = raw.find_last_not_of(' ');
    if (b == std::string::npos) return {};
    std::string n = raw.substr(b, e - b + 1);
    // Must come before the count, which takes well-formed UTF-8 for granted.
    if (!isUtf8(n)) return {};
    size_t chars = 0;
    for (unsigned char c : n) {
        if (c < 0x20 || c == 0x7f) return {};
        // Counts characters, not bytes, by skipping continuation bytes: "Zoë" is 4 bytes but 3
        // characters.
        if ((c & 0xC0) != 0x80) ++chars;
    }
    return chars <= 24 ? n : std::string();
}

}  // namespace platform::account
