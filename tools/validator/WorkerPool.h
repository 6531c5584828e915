// Jobs run in worker processes forked from this one, a few at a time: the game keeps class-wide
// state and the engine process-wide state, so two worlds never share a process, and every job
// starts from the same state whichever worker runs it and whatever ran before.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tools {

struct JobOutcome {
    bool ok = false;
    std::string payload;      // what the job returned, when ok
    std::string failure;      // why there is no payload: a crash, a hang, an exit status
    double seconds = 0.0;     // wall time the worker spent on it
    double cpuSeconds = 0.0;  // processor time it used: what the job costs one worker left alone
};

// Runs jobs 0 to count - 1 with at most `workers` at once, each in a process of its own; `work`
// runs in the worker and returns the payload, `done` runs here as each job ends, in the order they
// end. A worker that outlives `timeoutSeconds` is killed and reported as hung.
void runInWorkers(size_t count, int workers, double timeoutSeconds,
                  const std::function<std::string(size_t)>& work,
                  const std::function<void(size_t, JobOutcome)>& done);

}  // namespace tools
