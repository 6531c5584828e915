// The game's class-wide state while a kept run plays back beside the session. The playback's
// scene brings its own stage, cannon and single-instance services, which would otherwise find the
// session's (handles into a world that is parked) or leave theirs behind: each class's state is
// kept aside as the playback starts, set as in a fresh process, and put back as it ends. The
// game-services server, the pause status and its listeners, and the language go aside the same way.
#pragma once

namespace game {

void registerPlaybackAside();

}  // namespace game
