/*
 * Runs numbered jobs in forked child processes and hands each outcome to the caller. The parent,
 * in a single loop, fills the free places, sleeps in poll until a pipe has news or a deadline is
 * near, collects the output and reaps the workers that ended. A worker writes its payload into its
 * own pipe, and the closing of that pipe marks the end. Every job gets one call of done, also when
 * no process could be started. The browser build reports each job as failed without calling work.
 */
#include "tools/validator/WorkerPool.h"

#ifdef __EMSCRIPTEN__

// A browser page runs no processes of its own, so it has no workers: every job says so.
namespace tools {

void runInWorkers(size_t count, int, double, const std::function<std::string(size_t)>&,
                  const std::function<void(size_t, JobOutcome)>& done) {
    for (size_t job = 0; job < count; ++job)
        done(job, {false, {}, "a browser runs no worker processes", 0.0, 0.0});
}

}  // namespace tools

#else

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include <fmt/format.h>

namespace tools {

namespace {

using Clock = std::chrono::steady_clock;

// A running child as the parent sees it. The parent owns the descriptor and the pid until the
// child has ended: it must close the one and reap the other through endOf.
struct Worker {
    pid_t pid = -1;
    int fd = -1;  // the read end of the pipe the worker writes its payload into
    size_t job = 0;
    Clock::time_point started;
    std::string payload;
};

// A pipe may take only part of a long text at a time, so the rest is offered again, and a write
// broken off by a signal is repeated.
void writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

// What became of a worker that has closed its pipe or been killed, and the processor time it used.
std::string endOf(pid_t pid, bool killed, double timeout, double* cpuSeconds = nullptr) {
    int status = 0;
    rusage usage{};
    // wait4 blocks until the child ends, so this is called only after its pipe has closed or it
    // was killed. It also reaps the child and gives the processor time of that child alone.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (cpuSeconds)
        *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    // Tested before the signal, since a worker stopped by SIGKILL would otherwise be described as
    // a crash. An empty answer at the end means a normal exit with status 0, which the caller
    // takes as success.
    if (killed) return fmt::format("the worker hung (no result after {:.0f} s) and was stopped", timeout);
    if (WIFSIGNALED(status))
        return fmt::format("the worker crashed (signal {}, {})", WTERMSIG(status),
                           ::strsignal(WTERMSIG(status)));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return fmt::format("the worker exited with status {}", WEXITSTATUS(status));
    return {};
}

}  // namespace

void runInWorkers(size_t count, int workers, double timeoutSeconds,
                  const std::function<std::string(size_t)>& work,
                  const std::function<void(size_t, JobOutcome)>& done) {
    if (workers < 1) workers = 1;
    std::vector<Worker> running;
    size_t next = 0;
    // Whatever the streams hold would otherwise be written once more by every worker.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);

    auto start = [&](size_t job) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            done(job, {false, {}, fmt::format("no pipe for a worker: {}", std::strerror(errno)), 0.0});
            return;
        }
        Clock::time_point t0 = Clock::now();
        pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            // The job is reported at once and takes no place among the running, so the loop goes
            // on to the next job.
            done(job, {false, {}, fmt::format("no worker process: {}", std::strerror(errno)), 0.0});
            return;
        }
        if (pid == 0) {
            ::close(fds[0]);
            // The fork copied the parent's read ends of the other workers' pipes, which this
            // worker has no use for.
            for (const Worker& w : running) ::close(w.fd);
            writeAll(fds[1], work(job));
            ::close(fds[1]);
            // Straight out: the parent's buffers, handlers and static objects are the parent's.
            ::_exit(0);
        }
        ::close(fds[1]);
        // The parent's write end is closed before another worker can be forked, so no later worker
        // inherits it. Otherwise the end of this worker's output would not show until that other
        // worker had ended too.
        running.push_back({pid, fds[0], job, t0, {}});
    };

    while (next < count || !running.empty()) {
        while (next < count && running.size() < size_t(workers)) start(next++);
        // Reached with nothing running when the last starts all failed; their jobs are already
        // reported, and the loop ends.
        if (running.empty()) continue;

        std::vector<pollfd> polls;
        Clock::time_point now = Clock::now();
        double wait = timeoutSeconds;
        for (const Worker& w : running) {
            polls.push_back({w.fd, POLLIN, 0});
            // The sleep lasts until the nearest deadline: with a limit of 180 s and a worker
            // started 170 s ago, it is at most 10 s.
            wait = std::min(wait, timeoutSeconds - std::chrono::duration<double>(now - w.started).count());
        }
        // The extra millisecond makes up for the fraction cut off, so poll does not wake just
        // short of the deadline. A deadline already past gives 1 ms rather than a negative time,
        // which would wait without limit.
        int ms = int(std::max(0.0, wait) * 1000.0) + 1;
        if (::poll(polls.data(), polls.size(), ms) < 0 && errno != EINTR) {
            // Nothing more can be heard from the workers: stop them and say so for each job.
            std::string why = fmt::format("the workers cannot be watched: {}", std::strerror(errno));
            for (Worker& w : running) {
                ::kill(w.pid, SIGKILL);
                ::close(w.fd);
                // Called only to reap the killed worker; its text is dropped in favour of the
                // reason above.
                endOf(w.pid, true, 0.0);
                done(w.job, {false, {}, why, 0.0});
            }
            running.clear();
            for (; next < count; ++next) done(next, {false, {}, why, 0.0});
            return;
        }

        now = Clock::now();
        // Goes backwards so that erasing an entry moves only those already handled, and polls[i]
        // keeps matching running[i].
        for (size_t i = running.size(); i-- > 0;) {
            Worker& w = running[i];
            double seconds = std::chrono::duration<double>(now - w.started).count();
            bool finished = false, killed = false;
            if (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buf[4096];
                // Reads at most one buffer per round; anything left makes poll return again at
                // once. Zero bytes mean that the worker has closed its end and the payload is
                // complete.
                ssize_t n = ::read(w.fd, buf, sizeof buf);
                if (n > 0)
                    w.payload.append(buf, size_t(n));
                else if (n == 0 || errno != EINTR)
                    finished = true;
            }
            // Also applies to a worker that has just sent something, so steady output does not
            // extend the limit. One whose pipe has closed is already finished and is not killed.
            if (!finished && seconds >= timeoutSeconds) {
                ::kill(w.pid, SIGKILL);
                finished = killed = true;
            }
            if (!finished) continue;
            ::close(w.fd);
            JobOutcome out;
            out.seconds = seconds;
            out.failure = endOf(w.pid, killed, timeoutSeconds, &out.cpuSeconds);
            out.ok = out.failure.empty();
            if (out.ok) out.payload = std::move(w.payload);
            // Copied out first, because erasing the entry makes w invalid.
            size_t job = w.job;
            running.erase(running.begin() + long(i));
            done(job, std::move(out));
        }
    }
}

}  // namespace tools

#endif
