#include "services/GroupCommit.h"

#include <string>

namespace services {

namespace {

// Redis reads a client's pipeline 16 KB at a time and flushes its file between two reads: a group
// that fits one read costs one flush.
constexpr std::size_t groupBytes = 12 * 1024;
constexpr std::size_t groupChanges = 64;

std::size_t sizeOf(const std::vector<RedisCommand>& commands) {
    std::size_t bytes = 0;
    for (const RedisCommand& command : commands)
        for (const std::string& arg : command) bytes += arg.size() + 16;
    return bytes;
}

}  // namespace

GroupCommit::GroupCommit(Exchange exchange, int replicas, int timeoutMs, int lanes)
    : exchange_(std::move(exchange)), replicas_(replicas), timeoutMs_(timeoutMs), lanes_(lanes) {}

std::optional<std::vector<RedisReply>> GroupCommit::commit(std::vector<RedisCommand> commands) {
    Pending mine;
    mine.bytes = sizeOf(commands);
    mine.commands = std::move(commands);
    std::unique_lock lock(mutex_);
    waiting_.push_back(&mine);
    // Whoever finds a lane free sends what waits, its own change or not; a change that came while
    // every lane was busy waits for the next group. No thread of its own: a change that comes alone
    // goes out at once from its own thread.
    while (!mine.done) {
        if (inFlight_ >= lanes_ || waiting_.empty()) {
            mine.wake.wait(lock);
            continue;
        }
        std::vector<Pending*> group = takeGroup();
        ++inFlight_;
        // What is left may go out in a lane still free.
        if (!waiting_.empty() && inFlight_ < lanes_) waiting_.front()->wake.notify_one();
        lock.unlock();
        send(group);
        lock.lock();
        --inFlight_;
        for (Pending* pending : group) {
            pending->done = true;
            if (pending != &mine) pending->wake.notify_one();
        }
        if (!waiting_.empty()) waiting_.front()->wake.notify_one();
    }
    return std::move(mine.replies);
}

std::vector<GroupCommit::Pending*> GroupCommit::takeGroup() {
    std::vector<Pending*> group;
    std::size_t bytes = 0;
    // The first always goes, however large.
    while (!waiting_.empty() && group.size() < groupChanges &&
           (group.empty() || bytes + waiting_.front()->bytes <= groupBytes)) {
        bytes += waiting_.front()->bytes;
        group.push_back(waiting_.front());
        waiting_.pop_front();
    }
    return group;
}

// Runs without the lock: the changes of the group are this thread's alone until they are marked done,
// and their owners wait until then.
void GroupCommit::send(const std::vector<Pending*>& group) {
    std::vector<RedisCommand> commands;
    for (Pending* pending : group)
        for (RedisCommand& command : pending->commands) commands.push_back(std::move(command));
    if (replicas_ > 0) commands.push_back({"WAIT", std::to_string(replicas_), std::to_string(timeoutMs_)});
    auto replies = exchange_(commands);
    if (!replies || replies->size() != commands.size()) {
        for (Pending* pending : group) pending->replies.reset();
        return;
    }
    auto next = replies->begin();
    for (Pending* pending : group) {
        const auto count = static_cast<std::ptrdiff_t>(pending->commands.size());
        pending->replies.emplace(std::make_move_iterator(next), std::make_move_iterator(next + count));
        next += count;
        if (replicas_ > 0) pending->replies->push_back(replies->back());
    }
}

}  // namespace services
