// HTTP as a proxy in front of the server reads it: framing that two readers could take apart
// differently is refused, every request of a connection is answered in order, and a request the
// server will not read is answered at once.
#include "tests/services/RawConnection.h"
#include "tests/services/ServiceFixture.h"

#include <fstream>

namespace services::test {
namespace {

// What the server sends back for these bytes, written at once, with the connection half-closed.
std::string exchange(int port, const std::string& bytes, int timeoutMs = 3000) {
    RawConnection connection(port);
    EXPECT_TRUE(connection.connected());
    connection.send(bytes);
    connection.shutdownWrite();
    return connection.readUntilClosed(timeoutMs);
}

const std::string signUpBody = R"({"name":"Ada"})";  // 14 bytes

TEST_F(ServiceTest, FramingTwoReadersCouldTakeApartDifferentlyIsRefused) {
    // Each would let a second request ride inside the first's body for one reader and not the other.
    const std::string smuggled = "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case {
        std::string what, headers, body;
    };
    const Case cases[] = {
        {"two different lengths", "Content-Length: 14\r\nContent-Length: 50\r\n", signUpBody + smuggled},
        {"a length and chunks", "Content-Length: 50\r\nTransfer-Encoding: chunked\r\n",
         "0\r\n\r\n" + smuggled},
        {"chunks and a length", "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n",
         "0\r\n\r\n" + smuggled},
        {"an encoding other than chunked", "Transfer-Encoding: gzip, chunked\r\n", "0\r\n\r\n" + smuggled},
        {"two encodings", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
         "0\r\n\r\n" + smuggled},
    };
    for (const Case& c : cases) {
        const std::string answers = exchange(
            server_.port(), "POST /v1/players HTTP/1.1\r\nHost: x\r\n" + c.headers + "\r\n" + c.body);
        EXPECT_EQ(statusesIn(answers), std::vector<int>{400}) << c.what << ":\n" << answers;
        EXPECT_NE(answers.find("malformed_request"), std::string::npos) << c.what;
    }
    // The same bodies with one honest length or chunks are served.
    EXPECT_EQ(statusesIn(exchange(server_.port(),
                                  "POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 14\r\n"
                                  "Content-Length: 14\r\n\r\n" +
                                      signUpBody)),
              std::vector<int>{201});
    EXPECT_EQ(statusesIn(exchange(server_.port(),
                                  "POST /v1/players HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
                                  "chunked\r\n\r\n6\r\n{\"name\r\n8\r\n\":\"Bob\"}\r\n0\r\n\r\n")),
              std::vector<int>{201});
}

TEST_F(ServiceTest, PipelinedRequestsAreAnsweredInOrderAndAHalfCloseIsAnswered) {
    const std::string answers =
        exchange(server_.port(),
                 "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n"
                 "GET /v1/nothing HTTP/1.1\r\nHost: x\r\n\r\n"
                 "POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 14\r\n\r\n" +
                     signUpBody + "GET /v1/boards/Top%20Score/top HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusesIn(answers), (std::vector<int>{200, 404, 201, 200})) << answers;
    // One request and the client's end of sending, in one go: the answer still comes.
    EXPECT_EQ(statusesIn(exchange(server_.port(), "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n")),
              std::vector<int>{200});
    // An HTTP/1.0 request without keep-alive is answered and the connection closed.
    RawConnection old(server_.port());
    old.send("GET /v1/health HTTP/1.0\r\n\r\n");
    EXPECT_EQ(statusesIn(old.readUntilClosed(3000)), std::vector<int>{200});
}

TEST_F(ServiceTest, WhatTheServerWillNotReadIsAnsweredAtOnce) {
    struct Case {
        std::string what, bytes;
        int status;
    };
    const Case cases[] = {
        {"a request line ended by a bare LF", "GET /v1/health HTTP/1.1\nHost: x\n\n", 400},
        {"a header line ended by a bare LF", "GET /v1/health HTTP/1.1\r\nHost: x\n\r\n", 400},
        {"a header over its limit",
         "GET /v1/health HTTP/1.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431},
        {"a path over the header's limit", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n", 431},
    };
    for (const Case& c : cases) {
        // No half-close: the server must answer while the client still holds the connection open.
        RawConnection connection(server_.port());
        ASSERT_TRUE(connection.connected());
        connection.send(c.bytes);
        const std::string answers = connection.readUntilClosed(2000);
        EXPECT_EQ(statusesIn(answers), std::vector<int>{c.status}) << c.what << ":\n" << answers;
    }
}

TEST_F(ServiceTest, AWrongMethodIsToldWhatThePathTakes) {
    const Player ada = signUp("Ada");
    auto client = server_.client();
    struct Case {
        httplib::Result result;
        std::string allow;
    };
    Case cases[] = {
        {client.Post("/v1/health", "", "application/json"), "GET, HEAD"},
        {client.Delete("/v1/players/" + ada.id), "GET, HEAD, PATCH"},
        {client.Get("/v1/boards/Top%20Score/scores"), "POST"},
        {client.Put("/v1/players", "{}", "application/json"), "POST"},
    };
    for (Case& c : cases) {
        ASSERT_TRUE(c.result);
        EXPECT_EQ(c.result->status, 405) << c.allow;
        EXPECT_EQ(c.result->get_header_value("Allow"), c.allow);
        EXPECT_EQ(nlohmann::json::parse(c.result->body).value("error", ""), "method_not_allowed");
    }
    // HEAD answers as GET would, without the body.
    const auto head = client.Head("/v1/health");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
}

TEST_F(ServiceTest, AnUnknownBoardIsEchoedOnlyInPart) {
    const Reply r = get("/v1/boards/" + std::string(5000, 'x') + "/top");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body.value("error", ""), "unknown_board");
    EXPECT_LT(r.body.value("message", "").size(), 200u);
    // Cut on a character boundary: the message stays valid UTF-8 ("é" is two bytes).
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "%C3%A9";
    const Reply cut = get("/v1/boards/x" + accents + "/top");
    EXPECT_EQ(cut.status, 404);
    EXPECT_TRUE(cut.body.is_object()) << "not parsed as JSON";
}

// The most memory the process has held, in kB.
long peakMemoryKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return -1;
}

TEST_F(ServiceTest, AChunkedBodyIsCountedAsItIsReadAndCutOffAtTheLimit) {
    // Keep-alive traffic first, so the peak is that of a serving server.
    EXPECT_EQ(get("/v1/health").status, 200);
    const long before = peakMemoryKb(server_.pid());
    ASSERT_GT(before, 0);
    RawConnection connection(server_.port());
    ASSERT_TRUE(
        connection.send("POST /v1/players HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"));
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";  // 64 KB each
    std::size_t sent = 0;
    while (sent < (std::size_t{128} << 20) && connection.send(chunk)) sent += 0x10000;
    connection.send("0\r\n\r\n");
    const std::string answers = connection.readUntilClosed(3000);
    EXPECT_EQ(statusesIn(answers), std::vector<int>{413}) << answers.substr(0, 300);
    EXPECT_NE(answers.find("body_too_large"), std::string::npos);
    EXPECT_LT(peakMemoryKb(server_.pid()) - before, 8 * 1024) << "the server held the body";
    EXPECT_EQ(get("/v1/health").status, 200);
}

}  // namespace
}  // namespace services::test
