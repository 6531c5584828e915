// The game-services layer: sign-in, score reports, leaderboard reads and the leaderboard screen.
//
//   auto& gs = platform::GameServices::of(world);   // the world's layer, added on first use
//   if (!gs.isInitialized()) gs.initialize();
//   gs.startManagedInitialization();                // signs in; raises login succeeded or failed
//   gs.reportScore("Top Score", 12);                 // coalesced, sent from the worker thread
//   gs.showLeaderboardUI();                          // the scene's LeaderboardScreen opens
//
// Every network call runs on one worker, one job at a time, each request with a deadline for the
// whole exchange; its results wait in a queue and arrive at the next frame boundary, on the main
// thread, so the frame never waits on the network. Natively the worker is a thread whose requests
// block; a browser build without threads starts each job on the main thread and its requests go
// out through the page's fetch, the job going on as each answer comes in. The server's address is Config::url
// (the --services option, else the plain store's "GameServicesURL"); without one, with one the client cannot
// use, or while it cannot be reached, reports and reads go to the local leaderboard (LocalBoard), which also
// keeps every report so the offline board is current. An answer that does not fit is taken as no answer
// (ServicesApi).
//
// Reports coalesce: a report replaces the one still waiting, and the wait restarts, so a run of
// points sends one request with the latest value. The best score not yet acknowledged by the
// server is kept in the protected store and sent again once the server answers (at sign-in, and
// every retrySeconds while one is kept).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "platform/gameservices/BoardPage.h"
#include "platform/gameservices/PlayerAccount.h"

namespace platform {

class LocalBoard;
class ServicesApi;

class GameServices : public engine::System {
    struct Key {
        explicit Key() = default;
    };

  public:
    struct Config {
        std::string url;                            // empty: the local leaderboard only
        std::string urlSource = "GameServicesURL";  // where the address came from, for messages
        double coalesceSeconds = 1.0;               // quiet time after the last report before it is sent
        double maxWaitSeconds = 5.0;                // a report never waits longer than this for quiet
        double retrySeconds = 30.0;                 // between attempts to send a kept unposted score
        int connectTimeoutMs = 2000;
        int readTimeoutMs = 3000;
        int requestTimeoutMs = 5000;   // the most one request may take, answer and all
        double quitWaitSeconds = 1.0;  // the most the layer's end waits for a request under way
        // Configured leaderboard names and the back end's identifiers.
        std::map<std::string, std::string> boards{{"Top Score", "Top Score"}};
    };
    enum class Login { Succeeded, Failed };
    using LoginHandler = std::function<void(Login)>;
    using ReportCallback = std::function<void(bool posted)>;
    using PageCallback = std::function<void(const BoardPage&)>;
    using RenameCallback = std::function<void(bool ok, const std::string& problem)>;

    // The configuration new layers take (the console setup fills it from the options and the store).
    static void configure(const Config& config);
    static const Config& configuration();

    static GameServices& of(engine::World& world);
    GameServices(engine::World& world, Config config, Key);
    ~GameServices() override;
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // The runtime: once per process (here: per layer). Reports and reads work only after it.
    void initialize();
    bool isInitialized() const { return initialized_; }
    // Signs in: signs up once (the token is kept in the protected store), else checks the kept
    // account; raises login succeeded or login failed at a frame boundary.
    void startManagedInitialization();
    bool signedIn() const { return signedIn_; }
    bool online() const { return online_; }  // the last call reached the server

    int subscribe(LoginHandler handler);
    void unsubscribe(int id);

    // Reports `score` to the leaderboard configured as `board`. `done` hears whether the server
    // took it (false when it went to the local board only).
    void reportScore(const std::string& board, int64_t score, ReportCallback done = {});
    // The top `limit` and the local player's own place, from the server or else the local board. It
    // shows every report made before it.
    void readBoard(const std::string& board, int limit, PageCallback done);
    // Changes the display name, here at once and on the server when it answers.
    void rename(const std::string& name, RenameCallback done);
    // The local player's user name (the social profile's, as the player chose it).
    std::string userName() const { return account::name(); }
    const std::string& localPlayerId() const;

    // The leaderboard screen: the listeners (LeaderboardScreen) open it.
    void showLeaderboardUI();
    int addScreenListener(std::function<void()> open);
    void removeScreenListener(int id);

    // Requests sent to the server so far, by kind (tests, the console).
    int reportsSent() const { return reportsSent_; }
    bool hasPendingReport() const { return pending_.has_value() || reportInFlight_; }
    // Waits (the main thread) until the worker is idle, then delivers. For tests and the console.
    // A browser build cannot wait for the page's answers: there it delivers what has come in.
    void drain();

    void frameEnd() override;
    // In a checked recording or replay (RunTape::checked) every frame waits for the worker's answers to its
    // requests, so they arrive at the same frame in the replay. Only the local board answers there: the
    // server's answers are not on the tape, so such a run keeps to this device.
    static bool& lockstep();

  private:
    struct Pending {
        std::string board;
        int64_t score = 0;
        double firstAt = 0, lastAt = 0;
        std::vector<ReportCallback> callbacks;
        bool urgent = false;  // a board read waits for it: no quiet time
    };
    struct Worker;
    struct Signed {  // what a worker job learnt of the account
        bool reached = false;
        bool signedIn = false;
        std::optional<PlayerAccount> account;  // a new account to keep
        bool forget = false;                   // the kept account is no longer valid
        std::string problem;
    };

    double now() const;
    std::string backendBoard(const std::string& board) const;
    // Queues a job for the worker; the job calls the function it is given once it is over.
    void post(std::function<void(const std::function<void()>&)> job);
    void deliver();
    bool canSendPending() const;
    // Sends a report that board reads wait for, once it may go, and then those reads.
    void sendForHeldReads();
    void sendPending();
    void sendUnposted(double at);
    void raise(Login l);
    void apply(const Signed& s);
    // Worker side: `then` hears what signing in learnt and the account as it then is.
    using SignedThen = std::function<void(const Signed&, const PlayerAccount&)>;
    static void ensureSignedIn(ServicesApi* api, const PlayerAccount& account, const std::string& name,
                               SignedThen then);
    static void signUp(ServicesApi* api, const Signed& sofar, const std::string& name,
                       const SignedThen& then);

    Config config_;
    bool initialized_ = false;
    bool signedIn_ = false;
    bool online_ = false;
    std::map<int, LoginHandler> loginHandlers_;
    std::map<int, std::function<void()>> screenListeners_;
    int nextId_ = 1;
    std::optional<Pending> pending_;
    // Board reads asked for while a report was held back; asked again once it is on its way.
    std::vector<std::function<void()>> readsAfterReport_;
    bool reportInFlight_ = false;
    bool signInInFlight_ = false;
    double nextRetryAt_ = 0;
    int reportsSent_ = 0;

    // The worker thread's share, kept alive by the thread too: a request stuck past quitting is
    // left behind rather than waited for.
    std::shared_ptr<Worker> worker_;
    bool hasServer_ = false;  // a server is set up and its address is usable
    std::thread thread_;
};

}  // namespace platform
