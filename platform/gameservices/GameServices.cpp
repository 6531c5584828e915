#include "platform/gameservices/GameServices.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Threads.h"
#include "engine/storage/Stores.h"
#include "platform/clock/Clock.h"
#include "platform/gameservices/LocalBoard.h"
#include "platform/gameservices/ServicesApi.h"

namespace platform {

namespace {
GameServices::Config& sharedConfig() {
    static GameServices::Config c;
    return c;
}
// The device's own row on the local board, whichever server account it has.
const std::string kLocalPlayer = "local";

std::string freshName() {
    std::random_device rd;
    return std::string(account::kDefaultName) + " " + std::to_string(1000 + rd() % 9000);
}
}  // namespace

void GameServices::configure(const Config& config) {
    sharedConfig() = config;
}
const GameServices::Config& GameServices::configuration() {
    return sharedConfig();
}

GameServices& GameServices::of(engine::World& world) {
    if (auto* s = world.system<GameServices>()) return *s;
    return world.addSystem<GameServices>(world, sharedConfig(), Key());
}

// What the worker thread shares with the layer. The thread holds it too, so when quitting leaves a
// stuck request behind, the thread still has everything it touches until it ends.
struct GameServices::Worker {
    std::unique_ptr<ServicesApi> api;
    std::filesystem::path dataDir;  // where the local board's file is

    // The local board, opened by the worker when first needed: its file costs the game's thread
    // nothing, and a run that never reports or reads a score leaves none.
    LocalBoard& local() {
        if (!localBoard) localBoard = std::make_unique<LocalBoard>(dataDir);
        return *localBoard;
    }
    // A job calls `finished` once it is over: natively that is as it returns (its requests block
    // the thread), in the browser when its last answer has come in. Jobs run one at a time in the
    // order posted, so a board read asked after a report finds the report on the board.
    using Finished = std::function<void()>;
    using Job = std::function<void(const Finished&)>;

    std::mutex mutex;
    std::condition_variable wake, idle, ended;
    std::deque<Job> jobs;
    std::vector<std::function<void()>> results;
    bool busy = false;
    bool stop = false;
    bool done = false;

    void deliverLater(std::function<void()> result) {
        std::lock_guard lock(mutex);
        results.push_back(std::move(result));
    }
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop || !jobs.empty(); });
            if (stop) break;
            runNext(lock, [] {});
            if (jobs.empty()) idle.notify_all();
        }
        lock.unlock();
        localBoard.reset();  // closed here, off the game's thread
        lock.lock();
        done = true;
        ended.notify_all();
    }
    // Without threads (a browser build without them): starts the jobs waiting on the caller's,
    // each once the one before it has finished.
    void runWaiting() {
        std::unique_lock lock(mutex);
        if (starting) return;  // a job that finished at once: the loop below goes on
        starting = true;
        while (!stop && !busy && !jobs.empty()) runNext(lock, [this] { finishedLater(); });
        starting = false;
    }

  private:
    // The first job waiting, run with the lock let go.
    void runNext(std::unique_lock<std::mutex>& lock, const Finished& finished) {
        auto job = std::move(jobs.front());
        jobs.pop_front();
        busy = true;
        lock.unlock();
        job(finished);
        lock.lock();
        if constexpr (engine::kHasThreads) busy = false;
    }
    void finishedLater() {
        {
            std::lock_guard lock(mutex);
            busy = false;
        }
        runWaiting();
    }

    bool starting = false;  // runWaiting is starting jobs

    std::unique_ptr<LocalBoard> localBoard;
};

GameServices::GameServices(engine::World& /*world*/, Config config, Key) : config_(std::move(config)) {}

GameServices::~GameServices() {
    if (!worker_) return;
    auto& w = *worker_;
    {
        std::lock_guard lock(w.mutex);
        w.stop = true;
        w.jobs.clear();
    }
    w.wake.notify_all();
    if (w.api) w.api->cancel();
    if (!thread_.joinable()) return;
    std::unique_lock lock(w.mutex);
    const bool ended = w.ended.wait_for(lock, std::chrono::duration<double>(config_.quitWaitSeconds),
                                        [&w] { return w.done; });
    lock.unlock();
    if (ended) {
        thread_.join();
    } else {
        engine::log::warn("game services: a request is still under way after {} s; not waiting for it",
                          config_.quitWaitSeconds);
        thread_.detach();
    }
}

// The platform's clock, so that a recorded run's reports go out at the same frames in its replay.
double GameServices::now() const {
    using namespace std::chrono;
    return duration<double>(Clock::device().monotonicNow().time_since_epoch()).count();
}

bool& GameServices::lockstep() {
    static bool on = false;
    return on;
}

const std::string& GameServices::localPlayerId() const {
    return kLocalPlayer;
}

std::string GameServices::backendBoard(const std::string& board) const {
    auto it = config_.boards.find(board);
    if (it != config_.boards.end()) return it->second;
    engine::log::warn("game services: no leaderboard is configured as '{}'; using the name as it is", board);
    return board;
}

void GameServices::initialize() {
    if (initialized_) return;
    initialized_ = true;
    worker_ = std::make_shared<Worker>();
    worker_->dataDir = engine::storage::stores().dataDir();
    std::string why;
    if (config_.url.empty()) {
        engine::log::info("game services: initialised (no server set up: the local leaderboard)");
    } else if (!ServicesApi::usableAddress(config_.url, why)) {
        engine::log::error(
            "game services: the server address '{}' ({}) cannot be used: {}; expected "
            "http://HOST:PORT. The leaderboard stays on this device",
            config_.url, config_.urlSource, why);
    } else {
        worker_->api = std::make_unique<ServicesApi>(
            config_.url,
            ServicesApi::Timeouts{config_.connectTimeoutMs, config_.readTimeoutMs, config_.requestTimeoutMs});
        hasServer_ = true;
        engine::log::info("game services: initialised (server {})", config_.url);
    }
    // A browser build without threads starts the worker's jobs on the main thread as they are
    // posted: the local board's reads and writes take a moment, and its requests
    // (ServicesTransportFetch.cpp) never block.
    if constexpr (engine::kHasThreads) thread_ = std::thread([w = worker_] { w->run(); });
}

void GameServices::post(std::function<void(const std::function<void()>&)> job) {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->jobs.push_back(std::move(job));
    }
    if constexpr (engine::kHasThreads) {
        worker_->wake.notify_one();
    } else {
        worker_->runWaiting();
    }
}

void GameServices::deliver() {
    if (!worker_) return;
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(worker_->mutex);
        ready.swap(worker_->results);
    }
    for (auto& r : ready) r();
}

void GameServices::drain() {
    if (!initialized_) return;
    if constexpr (!engine::kHasThreads) {
        deliver();
        sendForHeldReads();
        return;
    }
    // A read held back for a report is under way too: each round's answers let it go.
    bool held = false;
    do {
        std::unique_lock lock(worker_->mutex);
        worker_->idle.wait(lock, [this] { return worker_->jobs.empty() && !worker_->busy; });
        lock.unlock();
        deliver();
        held = !readsAfterReport_.empty();
        sendForHeldReads();
    } while (held);
}

int GameServices::subscribe(LoginHandler handler) {
    loginHandlers_[nextId_] = std::move(handler);
    return nextId_++;
}
void GameServices::unsubscribe(int id) {
    loginHandlers_.erase(id);
}
int GameServices::addScreenListener(std::function<void()> open) {
    screenListeners_[nextId_] = std::move(open);
    return nextId_++;
}
void GameServices::removeScreenListener(int id) {
    screenListeners_.erase(id);
}

void GameServices::raise(Login l) {
    // A handler may unsubscribe itself.
    auto handlers = loginHandlers_;
    for (auto& [id, h] : handlers)
        if (loginHandlers_.count(id)) h(l);
}

void GameServices::showLeaderboardUI() {
    if (screenListeners_.empty()) {
        engine::log::warn("game services: this scene has no leaderboard screen to show");
        return;
    }
    auto listeners = screenListeners_;
    for (auto& [id, open] : listeners) open();
}

// ---- Worker side -----------------------------------------------------------------------------

void GameServices::ensureSignedIn(ServicesApi* api, const PlayerAccount& acc, const std::string& name,
                                  SignedThen then) {
    if (!api) {
        Signed s;
        s.problem = "no server is set up";
        then(s, acc);
        return;
    }
    if (!acc.signedUp()) {
        signUp(api, Signed{}, name, then);
        return;
    }
    api->player(acc.playerId, [api, acc, name, then = std::move(then)](const ServicesApi::PlayerReply& r) {
        Signed s;
        s.reached = r.status != 0;
        if (r.ok()) {
            s.signedIn = true;
            // A rename made while the server was away goes up now.
            if (r.name != name) {
                api->rename(acc.playerId, acc.token, name,
                            [s, acc, then](const ServicesApi::Reply&) { then(s, acc); });
                return;
            }
            then(s, acc);
            return;
        }
        if (r.status != 404) {
            s.problem = r.status ? "the server answered " + std::to_string(r.status) : r.error;
            then(s, acc);
            return;
        }
        // The server no longer knows this player: sign up again.
        s.forget = true;
        signUp(api, s, name, then);
    });
}

void GameServices::signUp(ServicesApi* api, const Signed& sofar, const std::string& name,
                          const SignedThen& then) {
    api->signUp(name, [api, sofar, then](const ServicesApi::SignUpReply& first) {
        Signed s = sofar;
        s.reached = s.reached || first.status != 0;
        auto taken = [s, then](const ServicesApi::SignUpReply& r) mutable {
            if (r.status == 201) {
                PlayerAccount acc{r.playerId, r.token};
                s.account = acc;
                s.signedIn = acc.signedUp();
                then(s, acc);
                return;
            }
            s.problem = r.status ? "sign-up answered " + std::to_string(r.status) : r.error;
            then(s, PlayerAccount{});
        };
        // A name the server refuses is no reason to stay out.
        if (first.status == 400)
            api->signUp(freshName(), taken);
        else
            taken(first);
    });
}

// ---- Main thread -----------------------------------------------------------------------------

void GameServices::apply(const Signed& s) {
    if (s.forget) account::forget();
    if (s.account) account::save(*s.account);
    online_ = s.reached;
    if (s.signedIn) signedIn_ = true;
}

void GameServices::startManagedInitialization() {
    if (!initialized_) initialize();
    if (signInInFlight_) return;
    signInInFlight_ = true;
    PlayerAccount acc = account::load();
    const std::string name = account::name();
    post([this, w = worker_.get(), acc, name](const Worker::Finished& finished) {
        ensureSignedIn(w->api.get(), acc, name, [this, w, finished](const Signed& s, const PlayerAccount&) {
            w->deliverLater([this, s] {
                signInInFlight_ = false;
                apply(s);
                if (s.signedIn) {
                    engine::log::info("game services: signed in");
                    raise(Login::Succeeded);
                    sendUnposted(0);
                } else {
                    engine::log::info("game services: not signed in ({})", s.problem);
                    if (hasServer_ && account::unposted()) nextRetryAt_ = now() + config_.retrySeconds;
                    raise(Login::Failed);
                }
            });
            finished();
        });
    });
}

void GameServices::reportScore(const std::string& board, int64_t score, ReportCallback done) {
    if (!initialized_) {
        engine::log::warn("game services: a score report before initialisation is dropped");
        return;
    }
    // Kept until the server acknowledges it (or a higher one), so it survives a lost request and a quit.
    auto kept = account::unposted();
    if (!kept || score > *kept) account::setUnposted(score);
    const double t = now();
    if (!pending_ || pending_->board != board) {
        if (pending_) sendPending();
        pending_ = Pending{board, score, t, t, {}};
    }
    pending_->score = score;
    pending_->lastAt = t;
    if (done) pending_->callbacks.push_back(std::move(done));
}

// A report waits for a sign-in under way: sending it beside one would sign up a second player.
bool GameServices::canSendPending() const {
    return !reportInFlight_ && !signInInFlight_;
}

void GameServices::sendForHeldReads() {
    if (pending_ && pending_->urgent && canSendPending()) sendPending();
    if (pending_ || readsAfterReport_.empty()) return;
    auto reads = std::move(readsAfterReport_);
    readsAfterReport_.clear();
    for (auto& read : reads) read();
}

void GameServices::sendPending() {
    Pending p = std::move(*pending_);
    pending_.reset();
    reportInFlight_ = true;
    const std::string backend = backendBoard(p.board);
    PlayerAccount acc = account::load();
    const std::string name = account::name();
    const bool tryServer = hasServer_;
    if (tryServer) ++reportsSent_;
    post([this, w = worker_.get(), p = std::move(p), backend, acc, name,
          tryServer](const Worker::Finished& finished) {
        w->local().post(backend, kLocalPlayer, name, p.score);
        auto report = [this, w, p, tryServer, finished](const Signed& s, bool posted, bool rejected) {
            w->deliverLater([this, p, s, posted, rejected, tryServer] {
                reportInFlight_ = false;
                apply(s);
                if (s.forget) signedIn_ = false;
                auto kept = account::unposted();
                if ((posted || rejected) && kept && *kept <= p.score) account::clearUnposted();
                if (rejected) engine::log::warn("game services: the server refused the score {}", p.score);
                if (tryServer && !posted && !rejected) {
                    engine::log::info("game services: score {} kept to send later ({})", p.score, s.problem);
                    nextRetryAt_ = now() + config_.retrySeconds;
                }
                for (const auto& cb : p.callbacks) cb(posted);
            });
            finished();
        };
        if (!tryServer) {
            report(Signed{}, false, false);
            return;
        }
        ensureSignedIn(
            w->api.get(), acc, name,
            [w, backend, score = p.score, report](const Signed& signedIn, const PlayerAccount& acc) {
                if (!signedIn.signedIn) {
                    report(signedIn, false, false);
                    return;
                }
                w->api->postScore(
                    backend, acc.playerId, acc.token, score, [signedIn, report](const ServicesApi::Reply& r) {
                        Signed s = signedIn;
                        s.reached = s.reached || r.status != 0;
                        const bool posted = r.ok();
                        // A score the server refuses outright (out of its
                        // range) would fail for good.
                        const bool rejected = r.status == 400;
                        if (r.status == 401) s.forget = true;
                        if (!posted)
                            s.problem =
                                r.status ? "the server answered " + std::to_string(r.status) : r.error;
                        report(s, posted, rejected);
                    });
            });
    });
}

void GameServices::sendUnposted(double at) {
    auto kept = account::unposted();
    if (!kept || !hasServer_ || pending_ || reportInFlight_) return;
    pending_ = Pending{"Top Score", *kept, at, at, {}};
    // The one configured board takes the kept score when "Top Score" is not among them.
    if (!config_.boards.count(pending_->board) && !config_.boards.empty())
        pending_->board = config_.boards.begin()->first;
    sendPending();
}

void GameServices::readBoard(const std::string& board, int limit, PageCallback done) {
    if (!initialized_) initialize();
    // A board read after a report must show it: a report still held back (for quiet, or behind a
    // sign-in under way) goes first, and the read follows it on the worker.
    if (pending_) {
        if (canSendPending()) {
            sendPending();
        } else {
            pending_->urgent = true;
            readsAfterReport_.push_back([this, board, limit, done = std::move(done)]() mutable {
                readBoard(board, limit, std::move(done));
            });
            return;
        }
    }
    const std::string backend = backendBoard(board);
    PlayerAccount acc = account::load();
    post([this, w = worker_.get(), backend, limit, acc,
          done = std::move(done)](const Worker::Finished& finished) {
        // The server's page, or else the local board's.
        auto answer = [this, w, backend, limit, done, finished](BoardPage page, bool reached) {
            if (!page.online) page = w->local().page(backend, kLocalPlayer, limit);
            w->deliverLater([this, page, reached, done] {
                online_ = reached && page.online;
                if (done) done(page);
            });
            finished();
        };
        if (!w->api) {
            answer(BoardPage{}, false);
            return;
        }
        w->api->top(backend, limit, [w, backend, acc, answer](const ServicesApi::TopReply& top) {
            BoardPage page;
            if (!top.ok()) {
                answer(page, top.status != 0);
                return;
            }
            page.online = true;
            page.top = top.entries;
            if (!acc.signedUp()) {
                answer(page, true);
                return;
            }
            w->api->standing(backend, acc.playerId, 0,
                             [page, answer](const ServicesApi::StandingReply& own) mutable {
                                 if (own.ok()) page.own = own.player;
                                 answer(page, true);
                             });
        });
    });
}

void GameServices::rename(const std::string& raw, RenameCallback done) {
    if (!initialized_) initialize();
    const std::string name = account::cleanName(raw);
    if (name.empty()) {
        if (done) done(false, "invalid_name");
        return;
    }
    const std::string old = account::name();
    account::setName(name);
    PlayerAccount acc = account::load();
    post([this, w = worker_.get(), acc, name, old, done = std::move(done)](const Worker::Finished& finished) {
        w->local().rename(kLocalPlayer, name);
        auto answer = [this, w, name, old, done, finished](bool refused, const std::string& problem) {
            w->deliverLater([this, w, name, old, refused, problem, done] {
                if (refused) {
                    account::setName(old);
                    post([w, old](const Worker::Finished& over) {
                        w->local().rename(kLocalPlayer, old);
                        over();
                    });
                }
                if (done) done(!refused, problem);
            });
            finished();
        };
        if (!w->api || !acc.signedUp()) {
            answer(false, {});
            return;
        }
        w->api->rename(acc.playerId, acc.token, name, [answer](const ServicesApi::Reply& r) {
            // Only a name the server refuses is undone; an unreachable server hears it at the next sign-in.
            const bool refused = r.status == 400;
            std::string problem;
            if (!r.ok()) problem = r.status ? r.error : "offline";
            answer(refused, problem);
        });
    });
}

void GameServices::frameEnd() {
    if (engine::kHasThreads && lockstep() && worker_ && !hasServer_) {
        // The local board's answers to this frame's requests arrive at its end. A server's would
        // hold the frame up on the network: those are not waited for (nor on the tape).
        std::unique_lock lock(worker_->mutex);
        worker_->idle.wait(lock, [this] { return worker_->jobs.empty() && !worker_->busy; });
    }
    deliver();
    if (!initialized_) return;
    const double t = now();
    // Without a server a report costs a local write only: nothing to coalesce.
    const double quiet = hasServer_ ? config_.coalesceSeconds : 0.0;
    if (pending_ && canSendPending() &&
        (pending_->urgent || t - pending_->lastAt >= quiet ||
         t - pending_->firstAt >= config_.maxWaitSeconds))
        sendPending();
    sendForHeldReads();
    if (hasServer_ && !pending_ && !reportInFlight_ && !signInInFlight_ && nextRetryAt_ > 0 &&
        t >= nextRetryAt_) {
        nextRetryAt_ = 0;
        sendUnposted(t);
    }
}

}  // namespace platform
