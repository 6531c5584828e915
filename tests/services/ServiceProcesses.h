#pragma once
// A real redis-server and a real tumbrelix-services, each a child process of the test, on loopback
// ports of their own and in a temporary folder that goes away with the fixture.
#include <httplib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace services::test {

class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { kill(); }

    // Starts argv[0] (searched in PATH); with captureStdout, its standard output is readable by line.
    bool start(const std::vector<std::string>& argv, const std::filesystem::path& log, bool captureStdout);
    // A line of its standard output, waiting at most timeoutMs; empty at end of output or time-out.
    std::string readLine(int timeoutMs);
    bool running();
    int pid() const { return pid_; }
    // SIGKILL by default, then waits for the process to end.
    void kill(int signal = 9);

  private:
    int pid_ = -1;
    int stdout_ = -1;
    std::string buffered_;
};

class RedisProcess {
  public:
    // extraArgs go after the test's redis.conf on its command line (a replica's --replicaof, say).
    explicit RedisProcess(std::filesystem::path dir, std::vector<std::string> extraArgs = {})
        : dir_(std::move(dir)), extraArgs_(std::move(extraArgs)) {}
    // On a free loopback port (a new one on the first start, the same one afterwards); waits until
    // this Redis answers, which it does only once its append-only file is loaded.
    bool start();
    void kill() { process_.kill(); }
    int port() const { return port_; }

  private:
    bool startOn(int port);

    std::filesystem::path dir_;
    std::vector<std::string> extraArgs_;
    int port_ = 0;
    ChildProcess process_;
};

class ServerProcess {
  public:
    explicit ServerProcess(std::filesystem::path dir) : dir_(std::move(dir)) {}
    // Waits for the line that names the port it listens on.
    bool start(int redisPort, const std::vector<std::string>& options = {});
    void kill() { process_.kill(); }
    int port() const { return port_; }
    int pid() const { return process_.pid(); }
    httplib::Client client() const;

  private:
    std::filesystem::path dir_;
    int port_ = 0;
    ChildProcess process_;
};

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A free loopback port below the range the kernel takes outgoing connections' ports from.
int freeLoopbackPort();
// A connected socket to the port on 127.0.0.1, or -1.
int connectLoopback(int port);

}  // namespace services::test
