#pragma once
// Token buckets kept in Redis, so that every server process in front of the same Redis draws from
// the same bucket. One Lua script reads, refills and takes in a single atomic step, on Redis's clock
// (the processes' own clocks may disagree).
#include "services/Options.h"
#include "services/Store.h"

#include <mutex>
#include <string>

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

  private:
    std::string scriptSha();

    Store& store_;
    std::mutex mutex_;
    std::string sha_;
};

}  // namespace services
