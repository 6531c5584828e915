#include "engine/storage/KillAtWrite.h"

#include <atomic>
#include <csignal>

#include <unistd.h>

namespace engine::storage {

namespace {
// Writes left before the kill; 0 when the hook is not armed.
std::atomic<int> writesLeft_{0};
}  // namespace

void killAtWrite(int n) {
    writesLeft_.store(n > 0 ? n : 0);
}

namespace detail {
void beforeWrite() {
    int left = writesLeft_.load(std::memory_order_relaxed);
    while (left > 0 && !writesLeft_.compare_exchange_weak(left, left - 1)) {
    }
    if (left != 1) return;
    // Nothing is flushed or closed on the way out: exactly what a kill leaves.
    ::kill(::getpid(), SIGKILL);
    ::_exit(137);
}
}  // namespace detail

}  // namespace engine::storage
