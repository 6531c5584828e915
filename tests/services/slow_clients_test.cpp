// Clients that send slowly or not at all cost the server sockets, not the threads that serve the
// others; each request has a deadline for arriving whole.
#include "tests/services/RawConnection.h"
#include "tests/services/ServiceFixture.h"

#include <memory>

namespace services::test {
namespace {

TEST_F(ServiceTest, IdleAndSlowClientsDoNotHoldUpOthers) {
    // More of each than the server has threads (128): served one connection per thread, the health
    // request below would wait for the idle ones' time-out (5 s) at the least.
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 300; ++i) open.push_back(std::make_unique<RawConnection>(server_.port()));
    for (int i = 0; i < 150; ++i) {
        auto slow = std::make_unique<RawConnection>(server_.port());
        slow->send("GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        open.push_back(std::move(slow));
    }
    for (const auto& connection : open) ASSERT_TRUE(connection->connected());
    auto client = server_.client();
    client.set_read_timeout(3);
    for (int i = 0; i < 3; ++i) {
        const auto health = client.Get("/v1/health");
        ASSERT_TRUE(health) << "no answer while idle and slow clients are connected";
        EXPECT_EQ(health->status, 200);
    }
    EXPECT_EQ(signUp("Ada").id.size(), 32u);
}

class RequestDeadlineTest : public ServiceTest {
  protected:
    std::vector<std::string> serverOptions() const override { return {"--request-timeout-ms", "300"}; }
};

TEST_F(RequestDeadlineTest, ATrickleOrSilenceIsCutOffAtTheDeadline) {
    // A byte every 50 ms would keep a per-read time-out of any length waiting for ever.
    RawConnection trickle(server_.port());
    ASSERT_TRUE(trickle.send("GET /v1/health HTTP/1.1\r\nX-Slow: "));
    bool cut = false;
    for (int i = 0; i < 60 && !cut; ++i) cut = !trickle.send("a") || trickle.closedWithin(50);
    EXPECT_TRUE(cut) << "still open after 3 s of trickling";

    RawConnection silent(server_.port());
    EXPECT_TRUE(silent.closedWithin(3000));

    // Between the requests of one connection the same deadline runs from the last answer.
    RawConnection kept(server_.port());
    kept.send("GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusesIn(kept.readUntilClosed(3000)), std::vector<int>{200});
    EXPECT_TRUE(kept.closedWithin(0)) << "kept open past the deadline";

    // A request sent in time is served as ever.
    EXPECT_EQ(get("/v1/health").status, 200);
}

}  // namespace
}  // namespace services::test
