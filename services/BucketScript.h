#pragma once
// The token bucket in Lua, for the scripts that take a token: the rate limiter's own, and the score
// post's, which takes one on its way to the board in the same exchange with Redis.
#include <string>

namespace services {

// Defines the Lua function take(key, burst, perSecond), which returns 1 and "0.000" when the
// bucket held a token (and takes it), else 0 and the seconds until it holds one, as text. The
// bucket is kept out of the append-only file and the replicas; writes after take() are made as
// usual.
const std::string& bucketLua();

}  // namespace services
