#pragma once
// Player ids and secret tokens. A token is 256 random bits, shown to its player once at sign-up; the
// server keeps only its BLAKE2b hash. A fast hash is enough for a secret of that strength (a slow
// password hash would guard guessable passwords, and would cost every request milliseconds).
#include <optional>
#include <string>
#include <string_view>

namespace services {

struct Credentials {
    std::string playerId;   // 32 lowercase hex digits, public
    std::string token;      // 64 lowercase hex digits, secret
    std::string tokenHash;  // what the server stores
};

// Readies the random source; false when it cannot be used (then the server must not start).
bool initTokens();
Credentials newCredentials();
std::string hashToken(std::string_view token);
// The token of an "Authorization: Bearer <token>" header, when it has a token's form.
std::optional<std::string> bearerToken(std::string_view header);
bool isPlayerId(std::string_view text);

}  // namespace services
