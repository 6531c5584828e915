#include "platform/gameservices/ServicesApi.h"

#include <httplib.h>

#include <fmt/format.h>

namespace platform {

struct ServicesApi::Impl {
    explicit Impl(const std::string& url) : client(url) {}
    httplib::Client client;
};

namespace {
// Only the scheme, host and port: httplib's client takes no path.
std::string origin(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t slash = url.find('/', start);
    return slash == std::string::npos ? url : url.substr(0, slash);
}

ServicesApi::Reply replyOf(const httplib::Result& r) {
    ServicesApi::Reply out;
    if (!r) {
        out.error = httplib::to_string(r.error());
        return out;
    }
    out.status = r->status;
    out.body = nlohmann::json::parse(r->body, nullptr, false);
    if (out.body.is_discarded()) out.body = nlohmann::json();
    if (!out.ok()) out.error = out.body.is_object() ? out.body.value("error", "") : "";
    return out;
}

httplib::Headers bearer(const std::string& token) {
    return {{"Authorization", "Bearer " + token}};
}
}  // namespace

ServicesApi::ServicesApi(const std::string& baseUrl, Timeouts timeouts)
    : impl_(std::make_unique<Impl>(origin(baseUrl))) {
    auto& c = impl_->client;
    c.set_connection_timeout(std::chrono::milliseconds(timeouts.connectMs));
    c.set_read_timeout(std::chrono::milliseconds(timeouts.readMs));
    c.set_write_timeout(std::chrono::milliseconds(timeouts.readMs));
    c.set_keep_alive(true);
}

ServicesApi::~ServicesApi() = default;

std::string ServicesApi::encodeSegment(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += char(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

ServicesApi::Reply ServicesApi::signUp(const std::string& name) {
    if (!impl_->client.is_valid()) return {0, {}, "not a usable address"};
    return replyOf(
        impl_->client.Post("/v1/players", nlohmann::json{{"name", name}}.dump(), "application/json"));
}

ServicesApi::Reply ServicesApi::player(const std::string& playerId) {
    if (!impl_->client.is_valid()) return {0, {}, "not a usable address"};
    return replyOf(impl_->client.Get("/v1/players/" + encodeSegment(playerId)));
}

ServicesApi::Reply ServicesApi::rename(const std::string& playerId, const std::string& token,
                                       const std::string& name) {
    if (!impl_->client.is_valid()) return {0, {}, "not a usable address"};
    return replyOf(impl_->client.Patch("/v1/players/" + encodeSegment(playerId), bearer(token),
                                       nlohmann::json{{"name", name}}.dump(), "application/json"));
}

ServicesApi::Reply ServicesApi::postScore(const std::string& board, const std::string& playerId,
                                          const std::string& token, int64_t score) {
    if (!impl_->client.is_valid()) return {0, {}, "not a usable address"};
    return replyOf(impl_->client.Post("/v1/boards/" + encodeSegment(board) + "/scores", bearer(token),
                                      nlohmann::json{{"playerId", playerId}, {"score", score}}.dump(),
                                      "application/json"));
}

ServicesApi::Reply ServicesApi::top(const std::string& board, int limit) {
    if (!impl_->client.is_valid()) return {0, {}, "not a usable address"};
    return replyOf(impl_->client.Get(fmt::format("/v1/boards/{}/top?limit={}", encodeSegment(board), limit)));
}

ServicesApi::Reply ServicesApi::standing(const std::string& board, const std::string& playerId,
                                         int neighbours) {
    if (!impl_->client.is_valid()) return {0, {}, "not a usable address"};
    return replyOf(impl_->client.Get(fmt::format("/v1/boards/{}/players/{}?neighbours={}",
                                                 encodeSegment(board), encodeSegment(playerId), neighbours)));
}

}  // namespace platform
