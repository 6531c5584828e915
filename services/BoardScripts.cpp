#include "services/BoardScripts.h"

#include "services/BucketScript.h"

namespace services {

// The reads are scripts so that each costs one exchange with Redis however many names it shows.
// no-writes lets a replica run them. They read the records of the players they find, keys their
// caller cannot name beforehand: fine on one Redis and its replicas, not in a cluster (see README).
const LuaScript& topScript() {
    static const LuaScript script(R"lua(#!lua flags=no-writes
local range = redis.call('ZRANGE', KEYS[1], 0, tonumber(ARGV[1]) - 1, 'REV', 'WITHSCORES')
local out = {}
for i = 1, #range, 2 do
  out[#out + 1] = range[i]
  out[#out + 1] = range[i + 1]
  out[#out + 1] = redis.call('HGET', 'player:' .. range[i], 'name')
end
return out
)lua");
    return script;
}

// nil: no such player; {}: no score on the board; else {first rank (0-based), id, score, name, ...}.
const LuaScript& standingScript() {
    static const LuaScript script(R"lua(#!lua flags=no-writes
if redis.call('EXISTS', KEYS[2]) == 0 then return false end
local rank = redis.call('ZREVRANK', KEYS[1], ARGV[1])
if not rank then return {} end
local k = tonumber(ARGV[2])
local first = math.max(0, rank - k)
local range = redis.call('ZRANGE', KEYS[1], first, rank + k, 'REV', 'WITHSCORES')
local out = {first}
for i = 1, #range, 2 do
  out[#out + 1] = range[i]
  out[#out + 1] = range[i + 1]
  out[#out + 1] = redis.call('HGET', 'player:' .. range[i], 'name')
end
return out
)lua");
    return script;
}

const LuaScript& playerNameScript() {
    static const LuaScript script(R"lua(#!lua flags=no-writes
return redis.call('HGET', KEYS[1], 'name')
)lua");
    return script;
}

// A post in one exchange: the token must be the player's and his bucket must hold a token, then the
// board keeps the higher score. A request waits for a turn of Redis's loop on each exchange, and a
// turn under writes lasts a disk flush: the token, the bucket and the board one after the other
// cost three.
//   KEYS: token:<hash>, the player's bucket, board:<name>   ARGV: player id, score, burst, per second
//   {'posted', changed, best, 0-based rank} | {'unknown'} | {'other'} | {'limited', seconds}
const LuaScript& postScript() {
    static const LuaScript script(bucketLua() + R"lua(
local owner = redis.call('GET', KEYS[1])
if not owner then return {'unknown'} end
if owner ~= ARGV[1] then return {'other'} end
local allowed, wait = take(KEYS[2], ARGV[3], ARGV[4])
if allowed == 0 then return {'limited', wait} end
local changed = redis.call('ZADD', KEYS[3], 'GT', 'CH', ARGV[2], ARGV[1])
return {'posted', changed, redis.call('ZSCORE', KEYS[3], ARGV[1]), redis.call('ZREVRANK', KEYS[3], ARGV[1])}
)lua");
    return script;
}

}  // namespace services
