// Every key the game keeps in its two preferences stores, by name, with its store, its type and the
// value a reader takes when it is absent. Code names a key through this header rather than spelling
// it; the keys of the platform's services are their own, listed here so the list is whole. The
// README's list of stored keys is checked against kAll.
#pragma once

#include <string_view>

#include "platform/gameservices/PlayerAccount.h"
#include "platform/localization/Localization.h"
#include "platform/rating/RatePrompt.h"

namespace game::keys {

enum class Store { Protected, Plain };
enum class Type { Int, Bool, Long, Text };

struct StoredKey {
    std::string_view name;
    Store store;
    Type type;
    // What a reader takes when the key is absent (a bool as 0 or 1); a reader that needs another
    // says why where it reads.
    int absent = 0;
    // A family of keys, one per number put after the name ("LevelStars1", "LevelStars2", ...).
    bool numbered = false;

    // Where a store asks for a key, a StoredKey is its name.
    constexpr operator std::string_view() const { return name; }  // NOLINT(google-explicit-constructor)
};

// ---- Progress (the protected store)
// The level reached; a value below 1 is repaired to 1 at start.
inline constexpr StoredKey LevelSet{"LevelSet", Store::Protected, Type::Int, 0};
inline constexpr StoredKey Score{"Score", Store::Protected, Type::Int, 0};
inline constexpr StoredKey BestScore{"BestScore", Store::Protected, Type::Int, 0};
// The bonus-ball balance.
inline constexpr StoredKey IAPBalls{"IAPBalls", Store::Protected, Type::Int, 0};
// The bomb balance; the daily reward's own increments read an absent one as 1.
inline constexpr StoredKey IAPBomb{"IAPBomb", Store::Protected, Type::Int, 0};
// The chosen cannon, from 1; tested for presence, and stored as 1 when absent or not above 0.
inline constexpr StoredKey SelectedCannon{"SelectedCannon", Store::Protected, Type::Int, 1};
inline constexpr StoredKey FirstTimeBonus{"FirstTimeBonus", Store::Protected, Type::Bool, 1};
// The earliest time of the next daily reward; absent, the reward is due at once. The daily reward
// reads it under its field nextRewardTimeLabel, whose default this is.
inline constexpr StoredKey nextRewardTime{"nextRewardTime", Store::Protected, Type::Long, 0};
// The best stars (1 to 3) of each level won, one key per level; absent for a level never won.
inline constexpr StoredKey LevelStars{"LevelStars", Store::Protected, Type::Int, 0, true};

// ---- Settings
// The audio groups' levels in decibels (-80 muted); also the mixer's parameter names.
inline constexpr StoredKey MusicVolume{"MusicVolume", Store::Protected, Type::Int, 0};
inline constexpr StoredKey SoundsVolume{"SoundsVolume", Store::Protected, Type::Int, 0};
// Launches counted so far, once per process.
inline constexpr StoredKey TimesLaunched{"TimesLaunched", Store::Plain, Type::Int, 0};

// ---- The platform's services
inline constexpr StoredKey LocalizationLanguage{platform::Localization::kLanguageSetting, Store::Plain,
                                                Type::Text};
inline constexpr StoredKey RatePromptEvents{platform::RatePrompt::kEventsKey, Store::Plain, Type::Int, 0};
inline constexpr StoredKey RatePromptFirstLaunch{platform::RatePrompt::kFirstLaunchKey, Store::Plain,
                                                 Type::Text};
inline constexpr StoredKey RatePromptFinished{platform::RatePrompt::kFinishedKey, Store::Plain, Type::Int, 0};
inline constexpr StoredKey GameServicesPlayer{platform::account::kIdKey, Store::Protected, Type::Long, 0,
                                              true};
inline constexpr StoredKey GameServicesToken{platform::account::kTokenKey, Store::Protected, Type::Long, 0,
                                             true};
inline constexpr StoredKey GameServicesName{platform::account::kNameKey, Store::Plain, Type::Text};
inline constexpr StoredKey GameServicesURL{platform::account::kServerKey, Store::Plain, Type::Text};
inline constexpr StoredKey GameServicesUnposted{platform::account::kUnpostedKey, Store::Protected, Type::Long,
                                                0};

inline constexpr StoredKey kAll[] = {
    LevelSet,
    Score,
    BestScore,
    IAPBalls,
    IAPBomb,
    SelectedCannon,
    FirstTimeBonus,
    nextRewardTime,
    LevelStars,
    MusicVolume,
    SoundsVolume,
    TimesLaunched,
    LocalizationLanguage,
    RatePromptEvents,
    RatePromptFirstLaunch,
    RatePromptFinished,
    GameServicesPlayer,
    GameServicesToken,
    GameServicesName,
    GameServicesURL,
    GameServicesUnposted,
};

}  // namespace game::keys
