// An acknowledged score outlives both processes being killed outright.
#include "tests/services/ServiceFixture.h"

#include <signal.h>

namespace services::test {
namespace {

TEST_F(ServiceTest, AnAcknowledgedScoreSurvivesKillingServerAndRedis) {
    const Player ada = signUp("Ada");
    const Reply posted = post(ada, 4242);
    ASSERT_EQ(posted.status, 200);

    server_.kill();  // SIGKILL, no chance to flush anything
    redis_.kill();
    ASSERT_TRUE(redis_.start());  // the same folder and port; ready once its append-only file is read
    ASSERT_TRUE(server_.start(redis_.port()));

    const Reply top = get("/v1/boards/Top%20Score/top");
    ASSERT_EQ(top.status, 200);
    ASSERT_EQ(top.body["entries"].size(), 1u);
    EXPECT_EQ(top.body["entries"][0]["playerId"], ada.id);
    EXPECT_EQ(top.body["entries"][0]["name"], "Ada");
    EXPECT_EQ(top.body["entries"][0]["score"], 4242);
    // The token still works and the lower score is still ignored.
    EXPECT_EQ(post(ada, 1).body["best"], 4242);
}

}  // namespace
}  // namespace services::test
