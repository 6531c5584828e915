/*
 * Runs the token-bucket script through the Store and turns its two-element answer into a
 * RateDecision; a failed call passes its outcome and reason on.
 */
#include "services/RateLimit.h"

#include "services/BucketScript.h"
#include "services/LuaScript.h"

#include <charconv>

namespace services {

namespace {

// Built on the first call and kept, so the text is hashed once.
const LuaScript& bucketScript() {
    static const LuaScript script(bucketLua() + R"lua(
local allowed, wait = take(KEYS[1], ARGV[1], ARGV[2])
return {allowed, wait}
)lua");
    return script;
}

// Writes the shortest text that reads back as the same double, 0.2 as "0.2", in any locale.
std::string realText(double value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc{} ? std::string(text, end) : std::string("1");
}

}  // namespace

std::vector<std::string> RateLimiter::bucketArgs(const BucketRule& rule) {
    return {realText(rule.burst), realText(rule.perSecond)};
}

Stored<RateDecision> RateLimiter::take(const std::string& key, const BucketRule& rule) {
    const LuaScript& lua = bucketScript();
    auto reply = store_.script(lua.source, lua.sha1, {bucketKey(key)}, bucketArgs(rule));
    if (reply.outcome != Outcome::Ok) return {reply.outcome, {}, reply.reason};
    if (reply.value.type != RedisReply::Type::Array || reply.value.elements.size() != 2)
        return {Outcome::Refused, {}, "it gave a rate answer of another form"};
    RateDecision decision;
    decision.allowed = reply.value.elements[0].integer == 1;
    // The wait comes as text because Redis cuts a Lua number in a reply to a whole one: 0.5 would
    // arrive as 0.
    const std::string& wait = reply.value.elements[1].text;
    std::from_chars(wait.data(), wait.data() + wait.size(), decision.retryAfterSeconds);
    return {Outcome::Ok, decision, {}};
}

}  // namespace services
