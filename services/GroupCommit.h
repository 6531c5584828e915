#pragma once
// Changes from many requests at once, sent together: the commands of every change waiting are
// pipelined on one connection and followed by one WAIT. A WAIT counts the replicas that have every
// write made before it on its connection, so that one answer confirms the whole group, and each
// change is acknowledged only by the WAIT that covers it. Redis flushes its append-only file and
// feeds its replicas once per turn of its loop; a group is one client's few reads and one block on
// the replicas instead of one for each request.
#include "services/Redis.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace services {

class GroupCommit {
  public:
    // One exchange with the primary: every reply, errors included; absent when it cannot be made.
    using Exchange = std::function<std::optional<std::vector<RedisReply>>(const std::vector<RedisCommand>&)>;

    // replicas 0: no WAIT, the group only shares the exchange. At most `lanes` groups are in flight
    // at once, each on a connection of its own: one group fills while another waits on the disk or
    // the replicas.
    GroupCommit(Exchange exchange, int replicas, int timeoutMs, int lanes = 8);

    // This change's replies, then the WAIT's (when there is one), from the group it went out in;
    // absent when the exchange failed. Blocks until then; the calling thread may carry other
    // requests' groups meanwhile.
    std::optional<std::vector<RedisReply>> commit(std::vector<RedisCommand> commands);

  private:
    struct Pending {
        std::vector<RedisCommand> commands;
        std::size_t bytes = 0;
        std::optional<std::vector<RedisReply>> replies;
        bool done = false;
        std::condition_variable wake;
    };

    // The changes at the front of the queue, as many as one group takes. Under the lock.
    std::vector<Pending*> takeGroup();
    void send(const std::vector<Pending*>& group);

    Exchange exchange_;
    int replicas_;
    int timeoutMs_;
    int lanes_;
    std::mutex mutex_;
    std::deque<Pending*> waiting_;
    int inFlight_ = 0;
};

}  // namespace services
