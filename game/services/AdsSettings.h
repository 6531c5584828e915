// The game's identifiers with the rewarded-video service, one per phone platform (product
// settings), and the option that lets a run use another.
#pragma once

namespace game {

inline constexpr const char* kAdsGameIdAndroid = "4718203";
inline constexpr const char* kAdsGameIdIOS = "4718202";
// --ads-game-id ID: the game id the service is initialised with at start.
inline constexpr const char* kAdsGameIdOption = "ads-game-id";

}  // namespace game
