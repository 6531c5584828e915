#include "game/bot/Profile.h"

namespace game::bot {

namespace {

// A finger's tap lands a few millimetres from what the eye aims at, and the eye misjudges the
// ball's drop a little: on a phone some 65 mm wide, about 4 % of the width for someone playing on
// the sofa, half that for a practised player.
const Profile kProfiles[] = {
    {"sharp", 0.f, 0.0, 0.f, 1.f, 0.f, 0.f},
    {"good", 0.02f, 1.0, 0.1f, 0.8f, 0.9f, 0.6f},
    {"casual", 0.04f, 1.8, 0.3f, 0.5f, 0.7f, 0.f},
};

}  // namespace

std::optional<Profile> profileNamed(std::string_view name) {
    for (const Profile& p : kProfiles)
        if (p.name == name) return p;
    return std::nullopt;
}

std::string profileNames() {
    std::string s;
    for (const Profile& p : kProfiles) s += (s.empty() ? "" : ", ") + p.name;
    return s;
}

}  // namespace game::bot
