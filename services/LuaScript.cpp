/*
 * Pairs a script's text with its SHA-1 digest, worked out once when the object is built, so later
 * calls can send the 40-digit name instead of the text. The digest covers the exact bytes: one
 * added space gives another name.
 */
#include "services/LuaScript.h"

#include <array>
#include <cstdint>

namespace services {

namespace {

std::uint32_t rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// SHA-1 here names a script, as Redis does; it guards nothing.
std::string sha1Hex(const std::string& text) {
    std::array<std::uint32_t, 5> h{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string message = text;
    const std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8;
    // Padding fills whole 64-byte blocks: a 3-byte text takes 1 + 52 + 8 more bytes, while a
    // 56-byte one has no room left for the length and runs to 128.
    message.push_back(static_cast<char>(0x80));
    while (message.size() % 64 != 56) message.push_back('\0');
    for (int i = 7; i >= 0; --i) message.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    for (std::size_t block = 0; block < message.size(); block += 64) {
        std::array<std::uint32_t, 80> w{};
        // Words are big-endian; the unsigned char cast keeps bytes from 0x80 up from
        // sign-extending over the others.
        for (std::size_t i = 0; i < 16; ++i)
            for (std::size_t b = 0; b < 4; ++b)
                w[i] = (w[i] << 8) | static_cast<unsigned char>(message[block + 4 * i + b]);
        for (std::size_t i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (std::size_t i = 0; i < 80; ++i) {
            std::uint32_t f = 0, k = 0;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const std::uint32_t next = rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = next;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint32_t word : h)
        for (int shift = 28; shift >= 0; shift -= 4) out.push_back(digits[(word >> shift) & 0xF]);
    return out;
}

}  // namespace

// source must stay declared before sha1: members are initialised in that order, and the digest
// reads source after text was moved away.
LuaScript::LuaScript(std::string text) : source(std::move(text)), sha1(sha1Hex(source)) {}

}  // namespace services
