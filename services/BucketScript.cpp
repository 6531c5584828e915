#include "services/BucketScript.h"

namespace services {

// The bucket's hash {tokens, at} expires once it would have refilled anyway: an absent bucket is a
// full one, so idle players cost no memory. Buckets are neither written to the append-only file nor
// sent to replicas: a bucket lost with a restart is a full one, and the post that follows pays for
// one disk flush (its score), not two. The clock is Redis's: the server processes' own may disagree.
const std::string& bucketLua() {
    static const std::string text = R"lua(
local function take(key, burstText, rateText)
  redis.set_repl(redis.REPL_NONE)
  local burst = tonumber(burstText)
  local rate = tonumber(rateText)
  local clock = redis.call('TIME')
  local now = tonumber(clock[1]) + tonumber(clock[2]) / 1000000
  local state = redis.call('HMGET', key, 'tokens', 'at')
  local tokens = tonumber(state[1]) or burst
  local at = tonumber(state[2]) or now
  if now > at then tokens = math.min(burst, tokens + (now - at) * rate) end
  local allowed = 0
  local wait = 0
  if tokens >= 1 then
    tokens = tokens - 1
    allowed = 1
  else
    wait = (1 - tokens) / rate
  end
  redis.call('HSET', key, 'tokens', string.format('%.6f', tokens), 'at', string.format('%.6f', now))
  redis.call('PEXPIRE', key, math.ceil(burst / rate * 1000) + 1000)
  redis.set_repl(redis.REPL_ALL)
  return allowed, string.format('%.3f', wait)
end
)lua";
    return text;
}

}  // namespace services
