/*
 * Turns the command line into a Settings value, or into a help request or one error message. The
 * loop works left to right on a local Settings that starts from the defaults, and hands it over
 * only after the last argument has passed, so a caller never gets half-read settings. The first
 * fault found ends the parse. Options with a single value keep the last one given, while
 * sentinels, read replicas, boards and origins add up.
 */
#include "services/Options.h"

#include "services/CrossOrigin.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace services {

namespace {

// The whole text has to be the number: "80a" stops at the 'a', so ptr is not end, and an empty
// text or one too large for T comes back with an error code. from_chars skips no leading space and
// takes no '+'.
template <class T>
bool parseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end;
}

bool parseReal(const std::string& text, double& out) {
    // from_chars for doubles is in GCC 12's library; the check keeps out NaN and infinities.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end && std::isfinite(out);
}

// Line ends at the tail are cut, since an editor's final newline would otherwise become part of
// the password; spaces and inner line breaks stay. An empty file gives an empty string and still
// counts as read.
bool readSecretFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return true;
}

bool parseHostPort(const std::string& text, HostPort& out) {
    // The last colon splits, so a host may hold colons itself: "::1:6379" gives host "::1" and
    // port 6379. An empty host or port is refused, and so is port 0; out is written only on
    // success.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    int port = 0;
    if (!parseNumber(text.substr(colon + 1), port) || port < 1 || port > 65535) return false;
    out = HostPort{text.substr(0, colon), port};
    return true;
}

}  // namespace

// The defaults are typed out here by hand, so a changed default in Settings needs the same change
// in this text.
std::string usage() {
    return "tumbrelix-services: the game-services server (players and leaderboards over HTTP, kept in "
           "Redis)\n"
           "\n"
           "  --listen ADDR              address to listen on (default 127.0.0.1)\n"
           "  --port N                   port to listen on; 0 picks a free one (default 8080)\n"
           "  --reuse-port               share the port with other servers started with it too\n"
           "  --redis-host HOST          Redis server (default 127.0.0.1)\n"
           "  --redis-port N             Redis port (default 6379)\n"
           "  --redis-password-file F    send AUTH with the first line of F\n"
           "  --redis-timeout-ms N       connect and command time-out (default 2000)\n"
           "  --sentinel HOST:PORT       a Redis Sentinel to ask for the primary; repeat for each (then\n"
           "                             --redis-host and --redis-port are not used)\n"
           "  --sentinel-primary NAME    the primary's name at the sentinels (default tumbrelix)\n"
           "  --replica-acks N           acknowledge a change once N replicas have it (default 1 with\n"
           "                             --sentinel, else 0)\n"
           "  --replica-ack-timeout-ms N how long to wait for them before answering 503 (default 500)\n"
           "  --read-replica HOST:PORT   a Redis replica to read boards and names from; repeat for more\n"
           "  --threads N                threads working on requests, one request each at a time "
           "(default 128)\n"
           "  --request-timeout-ms N     time a client has to send a whole request, from its connection "
           "or\n"
           "                             the previous answer; also to take an answer (default 5000)\n"
           "  --max-body BYTES           largest request body accepted (default 4096)\n"
           "  --max-score N              largest |score| accepted (default 1000000000000)\n"
           "  --max-top N                most entries one top read returns (default 100)\n"
           "  --max-neighbours N         most neighbours on each side of a player (default 10)\n"
           "  --rate-burst N             requests a player may make at once (default 20)\n"
           "  --rate-per-second R        a player's sustained request rate (default 2)\n"
           "  --signup-burst N           sign-ups one client address may make at once (default 10)\n"
           "  --signup-per-second R      sustained sign-ups per client address (default 0.2)\n"
           "  --board NAME               a leaderboard to serve; repeat for more (default \"Top Score\")\n"
           "  --allow-origin ORIGIN      let pages of ORIGIN (https://host[:port]) call the server from a\n"
           "                             browser; repeat for more (default none)\n"
           "  --help                     this text\n";
}

ParsedOptions parseOptions(std::span<const std::string> args) {
    ParsedOptions result;
    Settings settings;
    bool boardsGiven = false;
    // Returns a copy of result with settings still absent, which is how a caller tells a failure.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Later arguments are not looked at, but an earlier bad one has already ended the parse:
        // "--port x --help" reports the port.
        if (option == "--help" || option == "-h") {
            result.help = true;
            return result;
        }
        // An option without a value has to be handled above the next check, or it would swallow
        // the argument after it, or be refused as the last one.
        if (option == "--reuse-port") {
            settings.reusePort = true;
            continue;
        }
        if (i + 1 >= args.size())
            return fail("option " + option + " needs a value (or is unknown; see --help)");
        // The next argument is the value whatever it looks like, so "--port -1" reaches the range
        // check and gets its message.
        const std::string& value = args[++i];
        // Reads into a long long and checks the range before narrowing, so a value too large for
        // an int is refused instead of cut down; out changes only on success. The bounds have to
        // fit the type of out.
        auto integer = [&](auto& out, long long lo, long long hi) {
            long long n = 0;
            if (!parseNumber(value, n) || n < lo || n > hi) {
                result.error = "option " + option + ": expected a whole number from " + std::to_string(lo) +
                               " to " + std::to_string(hi) + ", got \"" + value + "\"";
                return false;
            }
            out = static_cast<std::remove_reference_t<decltype(out)>>(n);
            return true;
        };
        // A refused number such as -1 may already be in out; that does not matter because the
        // settings are dropped on false.
        auto positive = [&](double& out) {
            if (!parseReal(value, out) || out <= 0) {
                result.error = "option " + option + ": expected a number above 0, got \"" + value + "\"";
                return false;
            }
            return true;
        };
        bool ok = true;
        if (option == "--listen") {
            settings.listenAddress = value;
        } else if (option == "--port") {
            ok = integer(settings.port, 0, 65535);
        } else if (option == "--redis-host") {
            settings.redisHost = value;
        } else if (option == "--redis-port") {
            ok = integer(settings.redisPort, 1, 65535);
        } else if (option == "--redis-password-file") {
            if (!readSecretFile(value, settings.redisPassword))
                return fail("option --redis-password-file: cannot read \"" + value + "\"");
        } else if (option == "--redis-timeout-ms") {
            ok = integer(settings.redisTimeoutMs, 1, 600'000);
        } else if (option == "--sentinel" || option == "--read-replica") {
            HostPort address;
            if (!parseHostPort(value, address))
                return fail("option " + option + ": expected HOST:PORT, got \"" + value + "\"");
            (option == "--sentinel" ? settings.sentinels : settings.readReplicas).push_back(address);
        } else if (option == "--sentinel-primary") {
            if (value.empty()) return fail("option --sentinel-primary: a name expected");
            settings.sentinelPrimary = value;
        } else if (option == "--replica-acks") {
            // integer needs a plain number to write to. Storing it in the optional makes a given 0
            // differ from no option at all, which means 1 with sentinels.
            int acks = 0;
            ok = integer(acks, 0, 16);
            settings.replicaAcks = acks;
        } else if (option == "--replica-ack-timeout-ms") {
            ok = integer(settings.replicaAckTimeoutMs, 1, 60'000);
        } else if (option == "--request-timeout-ms") {
            ok = integer(settings.requestTimeoutMs, 10, 600'000);
        } else if (option == "--threads") {
            ok = integer(settings.threads, 1, 4096);
        } else if (option == "--max-body") {
            ok = integer(settings.maxBodyBytes, 64, 1 << 20);
        } else if (option == "--max-score") {
            // Past 2^53 doubles skip whole numbers: 2^53 + 1 would be stored as 2^53.
            ok = integer(settings.maxScore, 1, largestExactScore);
        } else if (option == "--max-top") {
            ok = integer(settings.maxTop, 1, 1000);
        } else if (option == "--max-neighbours") {
            ok = integer(settings.maxNeighbours, 0, 100);
        } else if (option == "--rate-burst") {
            ok = positive(settings.playerRate.burst);
        } else if (option == "--rate-per-second") {
            ok = positive(settings.playerRate.perSecond);
        } else if (option == "--signup-burst") {
            ok = positive(settings.signupRate.burst);
        } else if (option == "--signup-per-second") {
            ok = positive(settings.signupRate.perSecond);
        } else if (option == "--board") {
            // The first --board replaces the built-in "Top Score" and later ones add to the list:
            // "--board A --board B" leaves A and B. The flag is needed since the list is not empty
            // at the start.
            if (!boardsGiven) settings.boards.clear();
            boardsGiven = true;
            if (value.empty() || value.size() > 64 || value.find('/') != std::string::npos)
                return fail("option --board: a name of 1 to 64 bytes without '/' expected, got \"" + value +
                            "\"");
            settings.boards.push_back(value);
        } else if (option == "--allow-origin") {
            if (!CrossOrigin::isOrigin(value))
                return fail(
                    "option --allow-origin: expected an origin as a browser sends it (https://host or "
                    "http://host:port, lower case, no path), got \"" +
                    value + "\"");
            settings.allowedOrigins.push_back(value);
        } else {
            return fail("unknown option " + option + " (see --help)");
        }
        if (!ok) return result;
    }
    // With no arguments the loop does not run and the defaults come back.
    result.settings = std::move(settings);
    return result;
}

}  // namespace services
