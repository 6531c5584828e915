/*
 * Makes player ids and tokens from libsodium's random bytes, hashes tokens, and recognises ids and
 * tokens by their written form. Both are lowercase hex, so one check of length and alphabet serves
 * for either; it does not tell whether the player or token exists. What bearerToken returns, put
 * through hashToken, gives the tokenHash that newCredentials made for that token. initTokens has
 * to succeed before credentials are drawn.
 */
#include "services/Tokens.h"

#include <sodium.h>

#include <array>
#include <cctype>

namespace services {

namespace {

constexpr std::size_t idBytes = 16;
constexpr std::size_t tokenBytes = 32;

template <std::size_t N>
std::string toHex(const std::array<unsigned char, N>& bytes) {
    // sodium_bin2hex also writes a closing NUL, so 16 bytes need room for 33 characters; pop_back
    // then leaves 32.
    std::string hex(N * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    hex.pop_back();
    return hex;
}

template <std::size_t N>
std::string randomHex() {
    std::array<unsigned char, N> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return toHex(bytes);
}

bool isLowerHex(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

bool initTokens() {
    return sodium_init() >= 0;
}

Credentials newCredentials() {
    Credentials credentials;
    credentials.playerId = randomHex<idBytes>();
    credentials.token = randomHex<tokenBytes>();
    credentials.tokenHash = hashToken(credentials.token);
    return credentials;
}

std::string hashToken(std::string_view token) {
    // The hash covers the token's hex text, not the bytes it encodes, and uses no key. Changing
    // either would orphan every stored hash.
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return toHex(digest);
}

std::optional<std::string> bearerToken(std::string_view header) {
    constexpr std::string_view scheme = "bearer ";
    if (header.size() <= scheme.size()) return std::nullopt;
    // The scheme matches in any case, but the token's own digits must be lowercase.
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i]) return std::nullopt;
    std::string_view token = header.substr(scheme.size());
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    if (!isLowerHex(token, tokenBytes * 2)) return std::nullopt;
    return std::string(token);
}

bool isPlayerId(std::string_view text) {
    return isLowerHex(text, idBytes * 2);
}

}  // namespace services
