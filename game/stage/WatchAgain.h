// Watching a level's best run again from its level-won card. The kept run plays back beside the
// session (engine::app::App::startPlayback): what led up to the level runs at once, unseen, and the
// level itself plays at double speed under a SKIP button; at its end or on SKIP the card comes back
// as the player left it. Nothing of the playback reaches the player's stores, his board or his
// rewards: it plays on a copy of the stores the run began with, in a folder of its own.
#pragma once

namespace game::watchAgain {

// Recorded frames played per frame shown.
inline constexpr int kSpeed = 2;
// The playback's scene brings the overlay from this template (the SKIP button, the speed badge).
inline constexpr const char* kOverlayTemplate = "ui/playback_overlay";

// Asks for the playback of `level`'s kept run; it starts at the end of the frame.
void ask(int level);
// Ends the playback running, at the end of the frame.
void skip();
void registerWatchAgain();

}  // namespace game::watchAgain
