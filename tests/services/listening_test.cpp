// A port another server holds is refused, not silently shared, unless every server sharing it asks.
#include "tests/services/ServiceFixture.h"

#include <fstream>
#include <sstream>

namespace services::test {
namespace {

std::string logOf(const TemporaryFolder& folder) {
    std::ifstream in(folder.path() / "server.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ServiceTest, AnOccupiedPortIsRefusedWithAClearMessage) {
    ServerProcess second(folder_.path());
    EXPECT_FALSE(second.start(redis_.port(), {"--port", std::to_string(server_.port())}));
    const std::string log = logOf(folder_);
    EXPECT_NE(log.find("cannot listen on 127.0.0.1:" + std::to_string(server_.port())), std::string::npos)
        << log;
    EXPECT_NE(log.find("in use"), std::string::npos) << log;
    EXPECT_NE(log.find("--reuse-port"), std::string::npos) << log;
    EXPECT_EQ(get("/v1/health").status, 200);  // the first one is untouched
}

TEST_F(ServiceTest, ServersThatAskForItShareAPort) {
    TemporaryFolder other;
    ServerProcess first(other.path());
    ASSERT_TRUE(first.start(redis_.port(), {"--reuse-port"}));
    ServerProcess second(other.path());
    EXPECT_TRUE(second.start(redis_.port(), {"--port", std::to_string(first.port()), "--reuse-port"}))
        << logOf(other);
    first.kill();
    EXPECT_EQ(second.client().Get("/v1/health")->status, 200);
}

}  // namespace
}  // namespace services::test
