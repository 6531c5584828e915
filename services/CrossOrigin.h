#pragma once
// Answers to pages of other origins (the game built for the browser, served from its own site):
// the origins listed at start may call the API from a page, every other is left to the browser's
// same-origin rule. With none listed (the default) no answer carries a cross-origin header.
#include "services/HttpMessage.h"

#include <string>
#include <string_view>
#include <vector>

namespace services {

class CrossOrigin {
  public:
    explicit CrossOrigin(std::vector<std::string> allowed) : allowed_(std::move(allowed)) {}

    // A browser's preflight (OPTIONS with Origin and Access-Control-Request-Method) on a path that
    // takes `methods`: 204 with what a listed origin may send, 403 for another origin. False, and
    // nothing answered, for any other request, or when no origin is listed.
    bool answerPreflight(const Request& req, std::string_view methods, Response& res) const;
    // The headers every answer carries: the origin echoed when it is listed. The answer depends on
    // the origin, so any cache is told so, whatever the origin.
    void addHeaders(const Request& req, Response& res) const;

    // Whether text is an origin as a browser sends it: http or https, a host, maybe a port, no path.
    static bool isOrigin(std::string_view text);

  private:
    bool listed(const Request& req) const;

    std::vector<std::string> allowed_;
};

}  // namespace services
