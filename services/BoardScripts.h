#pragma once
// The Lua scripts behind the board reads and the score post, each one exchange with Redis however
// much it reads or checks. The store runs them; the benchmark's raw clients send the same.
#include "services/LuaScript.h"

namespace services {

// The best N: KEYS board:<name>, ARGV N; {id, score, name, ...}. Runs on a replica too.
const LuaScript& topScript();
// A player's place: KEYS board:<name>, player:<id>; ARGV id, neighbours; nil for no such player,
// {} for no score, else {first rank (0-based), id, score, name, ...}. Runs on a replica too.
const LuaScript& standingScript();
// KEYS player:<id>; the name or nil. Runs on a replica too.
const LuaScript& playerNameScript();
// KEYS token:<hash>, the player's bucket, board:<name>; ARGV player id, score, burst, per second;
// {'posted', changed, best, 0-based rank}, {'unknown'} (no such token), {'other'} (another player's
// token) or {'limited', seconds}. Writes only when posted.
const LuaScript& postScript();

}  // namespace services
