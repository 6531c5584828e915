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
#include <cstdlib>
#include <thread>

extern char** environ;

namespace services::test {

namespace {

using Clock = std::chrono::steady_clock;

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

// True once Redis answers +PONG (it says -LOADING while it reads its append-only file).
bool redisAnswers(int port) {
    const int fd = connectLoopback(port);
    if (fd < 0) return false;
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const char ping[] = "PING\r\n";
    char reply[64] = {};
    const bool ok = ::write(fd, ping, sizeof ping - 1) == sizeof ping - 1 &&
                    ::read(fd, reply, sizeof reply - 1) > 0 && std::string(reply).starts_with("+PONG");
    ::close(fd);
    return ok;
}

}  // namespace

int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::filesystem::path& log,
                         bool captureStdout) {
    kill();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (captureStdout) {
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
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const int failed = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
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
    if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
}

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
    if (port_ != 0) return startOn(port_);
    // Another program may take the free port between the look and the start: then try another.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (startOn(freeLoopbackPort())) return true;
    return false;
}

bool RedisProcess::startOn(int port) {
    const std::string dir = dir_.string();
    if (!process_.start({"redis-server", TUMBRELIX_REDIS_CONF, "--port", std::to_string(port), "--dir", dir,
                         "--daemonize", "no", "--logfile", ""},
                        dir_ / "redis.log", false))
        return false;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline && process_.running()) {
        if (redisAnswers(port)) {
            port_ = port;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    process_.kill();
    return false;
}

bool ServerProcess::start(int redisPort, const std::vector<std::string>& options) {
    std::vector<std::string> argv{TUMBRELIX_SERVICES_BIN, "--port", "0", "--redis-port",
                                  std::to_string(redisPort)};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!process_.start(argv, dir_ / "server.log", true)) return false;
    const std::string line = process_.readLine(20'000);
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
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace services::test
