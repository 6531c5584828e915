// The game-services client of a browser build. A page may not block on the network, and the
// client's calls are blocking ones made by a worker the browser build has no thread for, so this
// client reaches no server: every address is refused at start-up (the leaderboard stays on the
// device, as with no server set up) and a request made all the same answers "not reached".
#include "platform/gameservices/ServicesApi.h"

namespace platform {

struct ServicesApi::Impl {};

namespace {
const char* const kNoServer = "the browser build reaches no game-services server";

template <class R>
R notReached() {
    R r;
    r.error = kNoServer;
    return r;
}
}  // namespace

bool ServicesApi::usableAddress(const std::string&, std::string& why) {
    why = kNoServer;
    return false;
}

ServicesApi::ServicesApi(const std::string&, Timeouts) {}
ServicesApi::~ServicesApi() = default;
void ServicesApi::cancel() {}

ServicesApi::SignUpReply ServicesApi::signUp(const std::string&) {
    return notReached<SignUpReply>();
}
ServicesApi::PlayerReply ServicesApi::player(const std::string&) {
    return notReached<PlayerReply>();
}
ServicesApi::Reply ServicesApi::rename(const std::string&, const std::string&, const std::string&) {
    return notReached<Reply>();
}
ServicesApi::Reply ServicesApi::postScore(const std::string&, const std::string&, const std::string&,
                                          int64_t) {
    return notReached<Reply>();
}
ServicesApi::TopReply ServicesApi::top(const std::string&, int) {
    return notReached<TopReply>();
}
ServicesApi::StandingReply ServicesApi::standing(const std::string&, const std::string&, int) {
    return notReached<StandingReply>();
}

}  // namespace platform
