#include "services/RateLimit.h"

#include <charconv>

namespace services {

namespace {

// The bucket's hash {tokens, at} expires once it would have refilled anyway: an absent bucket is a
// full one, so idle players cost no memory. Buckets are neither written to the append-only file nor
// sent to replicas: a bucket lost with a restart is a full one, and the post that follows pays for
// one disk flush (its score), not two.
const std::string bucketScript = R"lua(
redis.set_repl(redis.REPL_NONE)
local burst = tonumber(ARGV[1])
local rate = tonumber(ARGV[2])
local clock = redis.call('TIME')
local now = tonumber(clock[1]) + tonumber(clock[2]) / 1000000
local state = redis.call('HMGET', KEYS[1], 'tokens', 'at')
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
redis.call('HSET', KEYS[1], 'tokens', string.format('%.6f', tokens), 'at', string.format('%.6f', now))
redis.call('PEXPIRE', KEYS[1], math.ceil(burst / rate * 1000) + 1000)
return {allowed, string.format('%.3f', wait)}
)lua";

std::string realText(double value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc{} ? std::string(text, end) : std::string("1");
}

}  // namespace

std::string RateLimiter::scriptSha() {
    std::lock_guard lock(mutex_);
    if (sha_.empty()) {
        // Redis names the script; a Redis that restarted since answers NOSCRIPT and gets the text.
        auto reply = store_.run({"SCRIPT", "LOAD", bucketScript});
        if (reply.outcome == Outcome::Ok && reply.value.type == RedisReply::Type::String)
            sha_ = reply.value.text;
    }
    return sha_;
}

Stored<RateDecision> RateLimiter::take(const std::string& key, const BucketRule& rule) {
    const std::string sha = scriptSha();
    if (sha.empty()) return {Outcome::Unavailable, {}, "it cannot be reached"};
    auto reply =
        store_.script(bucketScript, sha, {"rate:" + key}, {realText(rule.burst), realText(rule.perSecond)});
    if (reply.outcome != Outcome::Ok) return {reply.outcome, {}, reply.reason};
    if (reply.value.type != RedisReply::Type::Array || reply.value.elements.size() != 2)
        return {Outcome::Refused, {}, "it gave a rate answer of another form"};
    RateDecision decision;
    decision.allowed = reply.value.elements[0].integer == 1;
    const std::string& wait = reply.value.elements[1].text;
    std::from_chars(wait.data(), wait.data() + wait.size(), decision.retryAfterSeconds);
    return {Outcome::Ok, decision, {}};
}

}  // namespace services
