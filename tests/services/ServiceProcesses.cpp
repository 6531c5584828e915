/*
 * Starts Redis and the service as child processes, waits until each is ready, and ends them again.
 * Both go through ChildProcess, which holds one process at a time together with the pipe and
 * buffer for its output. Redis is ready when it answers on its port with its own folder; the
 * service is ready when it prints the line that names its port. Redis must be started first, since
 * the service is given its port.
 */
#include "tests/services/ServiceProcesses.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

// POSIX leaves this declaration to the program. It hands the test's environment on to the
// children.
extern char** environ;

namespace services::test {

namespace {

using Clock = std::chrono::steady_clock;

// True once the Redis on the port answers, and is ours: its folder is the one it was started in (a
// test running beside this one may have started its own on the same port a moment earlier). Redis
// answers -LOADING until its append-only file is read.
bool redisAnswers(int port, const std::string& dir) {
    const int fd = connectLoopback(port);
    if (fd < 0) return false;
    timeval timeout{1, 0};
    // Reads give up after a second, so something that accepts the connection but stays silent
    // can't hold up the caller's polling.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // PING first: CONFIG answers even while the file is loading, PING does not.
    const std::string ask = "PING\r\nCONFIG GET dir\r\n";
    std::string reply;
    if (::write(fd, ask.data(), ask.size()) == static_cast<ssize_t>(ask.size())) {
        char chunk[1024];
        // The answer is an array of two bulk strings: "dir" and the folder.
        while (reply.find(dir + "\r\n") == std::string::npos && !reply.starts_with("-")) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0) break;
            reply.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // A ready Redis sends "+PONG", then "*2" for the array, then "dir" and the folder. While it
    // loads, the reply starts with "-" instead. The folder is matched with its line ends, so a
    // longer path that merely contains it does not pass.
    return reply.starts_with("+PONG\r\n*2") && reply.find("\r\n" + dir + "\r\n") != std::string::npos;
}

// The first port the kernel hands out to outgoing connections: ports below it are not taken by
// the tests' own client connections between a Redis being killed and started again.
int firstEphemeralPort() {
    // Used when the range can't be read.
    int low = 32768;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(range, "%d", &low) != 1) low = 32768;
        std::fclose(range);
    }
    return low;
}

bool portIsFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The probe socket is closed again right away, so a true result only says that the port was
    // free a moment ago.
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

}  // namespace

int freeLoopbackPort() {
    static std::mt19937 random(std::random_device{}());
    const int high = firstEphemeralPort() - 1;
    // With outgoing ports from 32768 the choice is 10000 to 32767. If they began at 10500, it
    // would be 9499 to 10499, so there is a choice of about a thousand ports even then.
    const int low = std::min(10000, high - 1000);
    std::uniform_int_distribution<int> pick(low, high);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = pick(random);
        if (portIsFree(port)) return port;
    }
    // No free port found in a hundred tries.
    return 0;
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::filesystem::path& log,
                         bool captureStdout) {
    // Ends a process started earlier, so its pid and pipe are not overwritten and lost.
    kill();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (captureStdout) {
        // O_CLOEXEC closes both ends in the child when it executes the program; only the copy made
        // onto its standard output stays open.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // These point into argv's strings, which outlive the spawn call. The cast is needed only for
    // the C signature.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const int failed = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its write end. If it kept it, reading would never report the end of
    // output after the child exits.
    if (captureStdout) {
        ::close(pipeFds[1]);
        stdout_ = pipeFds[0];
    }
    if (failed != 0) {
        pid_ = -1;
        return false;
    }
    return true;
}

// Returns one line without its newline and keeps what follows in buffered_ for the next call. An
// empty string means that time ran out, the output ended or no pipe is open; an empty line looks
// the same.
std::string ChildProcess::readLine(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const auto newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd{stdout_, POLLIN, 0};
        if (stdout_ < 0 || left <= 0 || ::poll(&fd, 1, static_cast<int>(left)) <= 0) return {};
        char chunk[512];
        const ssize_t n = ::read(stdout_, chunk, sizeof chunk);
        if (n <= 0) return {};
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

bool ChildProcess::running() {
    if (pid_ < 0) return false;
    int status = 0;
    // 0 means the child has not exited. Any other result forgets the pid, so a later kill can't
    // signal an unrelated process that was given the same number.
    if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
}

// Waits until the child is gone, so it blocks unless the signal ends the process. Output not yet
// read is dropped, so that the next process's first line starts clean.
void ChildProcess::kill(int signal) {
    if (pid_ > 0) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (stdout_ >= 0) ::close(stdout_);
    stdout_ = -1;
    buffered_.clear();
}

bool RedisProcess::start() {
    // After a first success the port is kept, so a restarted Redis is found where its clients
    // expect it.
    if (port_ != 0) return startOn(port_);
    // Another program may take the free port between the look and the start: then try another.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (startOn(freeLoopbackPort())) return true;
    return false;
}

bool RedisProcess::startOn(int port) {
    std::error_code ignored;
    // Symbolic links are resolved because redisAnswers compares the folder as text.
    const std::string dir = std::filesystem::canonical(dir_, ignored).string();  // as Redis reports it
    // A copy of its own: the sentinels rewrite the file of a Redis they reconfigure (CONFIG REWRITE).
    const std::filesystem::path conf = dir_ / "redis.conf";
    // Copied only when absent, so a restart keeps what was rewritten in it.
    if (!std::filesystem::exists(conf)) std::filesystem::copy_file(TUMBRELIX_REDIS_CONF, conf, ignored);
    std::vector<std::string> argv{
        "redis-server", conf.string(), "--port", std::to_string(port), "--dir", dir, "--daemonize",
        "no",           "--logfile",   ""};
    argv.insert(argv.end(), extraArgs_.begin(), extraArgs_.end());
    if (!process_.start(argv, dir_ / "redis.log", false)) return false;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // Also stops when the process has exited, for instance because its port was taken, instead of
    // waiting the full 20 seconds.
    while (Clock::now() < deadline && process_.running()) {
        if (redisAnswers(port, dir)) {
            // Set only on success: after a failed first attempt it is still 0, and start goes on
            // to another port.
            port_ = port;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    process_.kill();
    return false;
}

bool ServerProcess::start(int redisPort, const std::vector<std::string>& options) {
    // Port 0 lets the kernel choose, so no free port has to be guessed; the real one is read from
    // the first line printed.
    std::vector<std::string> argv{TUMBRELIX_SERVICES_BIN, "--port", "0", "--redis-port",
                                  std::to_string(redisPort)};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!process_.start(argv, dir_ / "server.log", true)) return false;
    const std::string line = process_.readLine(20'000);
    // The last colon, so that one inside the address doesn't matter: a line ending in ":41234"
    // gives 41234.
    const auto colon = line.rfind(':');
    if (!line.starts_with("tumbrelix-services listening on") || colon == std::string::npos) {
        process_.kill();
        return false;
    }
    port_ = std::atoi(line.c_str() + colon + 1);
    return port_ > 0;
}

httplib::Client ServerProcess::client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tumbrelix-services-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so the string holds the real name afterwards.
    // On failure path_ stays empty, and the destructor then removes nothing.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// The caller owns the descriptor and must close it; -1 means no connection. SOCK_CLOEXEC keeps it
// out of the spawned servers, where a copy would hold the connection open after the test closed
// its own.
int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace services::test
