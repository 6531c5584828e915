// The local player's account with the game-services server, as the device keeps it: the player id
// and the secret token in the protected store (as 64-bit parts: the store holds numbers), the
// display name in the plain store, and the best score not yet acknowledged by the server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct PlayerAccount {
    std::string playerId;  // 32 hex digits; empty until signed up
    std::string token;     // 64 hex digits
    bool signedUp() const { return !playerId.empty() && !token.empty(); }
};

namespace account {

constexpr const char* kIdKey = "GameServicesPlayer";          // protected store, 64-bit, + part number
constexpr const char* kTokenKey = "GameServicesToken";        // protected store, 64-bit, + part number
constexpr const char* kNameKey = "GameServicesName";          // plain store
constexpr const char* kServerKey = "GameServicesURL";         // plain store: the server's address
constexpr const char* kUnpostedKey = "GameServicesUnposted";  // protected store, 64-bit
constexpr const char* kDefaultName = "Player";

// Reads the account from the protected store; an incomplete or malformed one reads as none.
PlayerAccount load();
void save(const PlayerAccount& a);
void forget();

// The display name the player chose, or kDefaultName (also for a stored name that is not one:
// bytes that are not UTF-8, control characters, too long).
std::string name();
void setName(const std::string& name);

std::optional<int64_t> unposted();
void setUnposted(int64_t score);
void clearUnposted();

// Hex text of 16 digits per 64-bit part, and back; nothing for text that is not whole parts.
bool packHex(const std::string& hex, size_t parts, int64_t* out);
std::string unpackHex(const int64_t* parts, size_t count);

// A name the server will take: valid UTF-8, trimmed, 1 to 24 characters, no control characters. Empty when
// `name` cannot be one.
std::string cleanName(const std::string& name);

}  // namespace account
}  // namespace platform
