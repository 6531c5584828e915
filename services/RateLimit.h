#pragma once
// Token buckets kept in Redis, so that every server process in front of the same Redis draws from
// the same bucket. One Lua script reads, refills and takes in a single atomic step, on Redis's clock
// (the processes' own clocks may disagree).
#include "services/Options.h"
#include "services/Store.h"

#include <string>
#include <vector>

namespace services {

struct RateDecision {
    bool allowed = false;
    double retryAfterSeconds = 0;  // when refused: until the bucket holds a whole token again
};

class RateLimiter {
  public:
    explicit RateLimiter(Store& store) : store_(store) {}

    // Takes one token from the bucket `key` (created full); not Ok when Redis cannot be used (reason says
    // why).
    Stored<RateDecision> take(const std::string& key, const BucketRule& rule);
    // The Redis key of the bucket `key`, for a script that takes its token itself.
    static std::string bucketKey(const std::string& key) { return "rate:" + key; }
    // The burst and the rate as a bucket script takes them.
    static std::vector<std::string> bucketArgs(const BucketRule& rule);

  private:
    Store& store_;
};

}  // namespace services
