// The browser build's requests, through the page's fetch: a page may not block on the network,
// and a build without threads has no worker to block, so each request is handed to the browser
// and its answer comes back to C++ from the page's event loop, between frames.
//
// The page's own fetch() rather than emscripten's fetch library: that one reads a whole answer
// before the size cap could apply, and opens an IndexedDB database of its own at every start. Here
// a declared length over the cap is refused before the body is read, a body that grows past it is
// cut off, and one timer bounds the whole exchange (connect, answer and all), as natively.
//
// The server's answers must carry the page's origin (its --allow-origin): a browser keeps any
// other from the page, and that reaches the game as a server it cannot reach.
#include <emscripten.h>

#include <map>
#include <string>

#include <fmt/format.h>

#include "platform/gameservices/ServicesApi.h"
#include "platform/gameservices/ServicesTransport.h"

// Starts request `id`; the page calls tumbrelix_services_body and tumbrelix_services_answered
// with its answer, or with why there is none (the body then holds the reason).
// clang-format off
EM_JS(void, tumbrelix_services_fetch,
      (int id, const char* url, const char* method, const char* token, const char* body, int totalMs,
       int maxBytes), {
  var requests = Module["tumbrelixServicesRequests"] || (Module["tumbrelixServicesRequests"] = {});
  var controller = new AbortController();
  var request = { controller: controller, why: "" };
  requests[id] = request;
  var timer = setTimeout(function () {
    request.why = "no whole answer within " + totalMs + " ms";
    controller.abort();
  }, totalMs);
  var finish = function (status, bytes, tooLarge) {
    clearTimeout(timer);
    if (requests[id] !== request) return;  // cancelled, or already answered
    delete requests[id];
    var at = Module["_tumbrelix_services_body"](id, bytes.length);
    if (at && bytes.length) HEAPU8.set(bytes, at);
    Module["_tumbrelix_services_answered"](id, status, tooLarge ? 1 : 0);
  };
  var fail = function (why, tooLarge) {
    finish(0, new TextEncoder().encode(why), tooLarge);
  };
  var tooLarge = function () {
    controller.abort();
    fail("over " + maxBytes + " bytes", true);
  };
  var headers = {};
  var bearer = UTF8ToString(token);
  if (bearer) headers["Authorization"] = "Bearer " + bearer;
  var text = UTF8ToString(body);
  if (text) headers["Content-Type"] = "application/json";
  fetch(UTF8ToString(url), {
    method: UTF8ToString(method),
    headers: headers,
    body: text ? text : undefined,
    signal: controller.signal,
    cache: "no-store",
    credentials: "omit",
    redirect: "manual",
  }).then(function (res) {
    if (res.type === "opaqueredirect") return fail("the server answered with a redirect", false);
    if (Number(res.headers.get("Content-Length")) > maxBytes) return tooLarge();
    var reader = res.body.getReader();
    var chunks = [];
    var size = 0;
    var next = function () {
      return reader.read().then(function (part) {
        if (part.done) {
          var whole = new Uint8Array(size);
          var filled = 0;
          chunks.forEach(function (c) { whole.set(c, filled); filled += c.length; });
          return finish(res.status, whole, false);
        }
        size += part.value.length;
        if (size > maxBytes) return tooLarge();
        chunks.push(part.value);
        return next();
      });
    };
    return next();
  }).catch(function (e) {
    fail(request.why || "the page could not reach the server (" + ((e && e.message) || e) + ")", false);
  });
});

// Ends request `id` at once; its answer is never delivered.
EM_JS(void, tumbrelix_services_abort, (int id), {
  var requests = Module["tumbrelixServicesRequests"] || {};
  var request = requests[id];
  if (!request) return;
  delete requests[id];
  request.controller.abort();
});
// clang-format on

namespace platform {

namespace {
struct Waiting {
    const void* owner = nullptr;  // the transport's Impl
    ServicesTransport::Done done;
    std::string body;
};
// The requests under way, by id: the page's answers find theirs here.
std::map<int, Waiting>& waiting() {
    static std::map<int, Waiting> w;
    return w;
}
int nextRequestId = 1;
}  // namespace

struct ServicesTransport::Impl {
    std::string origin;  // http://host:port
    Timeouts timeouts;
    bool cancelled = false;

    void dropWaiting() {
        auto& all = waiting();
        for (auto it = all.begin(); it != all.end();) {
            if (it->second.owner == this) {
                tumbrelix_services_abort(it->first);
                it = all.erase(it);
            } else {
                ++it;
            }
        }
    }
};

ServicesTransport::ServicesTransport(const std::string& host, int port, Timeouts timeouts)
    : impl_(std::make_unique<Impl>()) {
    const bool v6 = host.find(':') != std::string::npos;
    impl_->origin = fmt::format("http://{}{}{}:{}", v6 ? "[" : "", host, v6 ? "]" : "", port);
    impl_->timeouts = timeouts;
}

ServicesTransport::~ServicesTransport() {
    impl_->dropWaiting();
}

void ServicesTransport::cancel() {
    impl_->cancelled = true;
    impl_->dropWaiting();
}

void ServicesTransport::send(const Request& request, const Done& done) {
    if (impl_->cancelled) {
        // Its owner is going away: nothing is left to hear it.
        return;
    }
    const int id = nextRequestId++;
    waiting()[id] = Waiting{impl_.get(), done, {}};
    const std::string url = impl_->origin + request.path;
    tumbrelix_services_fetch(id, url.c_str(), request.method.c_str(), request.token.c_str(),
                             request.body.c_str(), impl_->timeouts.totalMs,
                             static_cast<int>(ServicesApi::kMaxAnswerBytes));
}

}  // namespace platform

// The page's answer to request `id`, in two calls: room for its body (or for why there was none),
// then its status (0: none).
extern "C" EMSCRIPTEN_KEEPALIVE char* tumbrelix_services_body(int id, int size) {
    auto it = platform::waiting().find(id);
    if (it == platform::waiting().end() || size < 0) return nullptr;
    it->second.body.resize(static_cast<size_t>(size));
    return it->second.body.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE void tumbrelix_services_answered(int id, int status, int tooLarge) {
    auto it = platform::waiting().find(id);
    if (it == platform::waiting().end()) return;
    platform::Waiting w = std::move(it->second);
    platform::waiting().erase(it);
    platform::ServicesTransport::Exchange x;
    if (status == 0) {
        x.error = std::move(w.body);
        x.tooLarge = tooLarge != 0;
    } else {
        x.status = status;
        x.body = std::move(w.body);
    }
    w.done(std::move(x));
}
