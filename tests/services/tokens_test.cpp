/*
 * Checks the credentials handed to a new player and the parsers that read them back. The first
 * test makes a hundred sets and feeds each to isPlayerId(), bearerToken() and hashToken(), after
 * initTokens() has succeeded; the other two pin down the accepted forms, 32 characters for an id
 * and 64 for a token.
 */
#include "services/Tokens.h"

#include <gtest/gtest.h>

#include <set>

namespace services {
namespace {

TEST(Tokens, CredentialsAreFreshAndOnlyTheirHashIsKept) {
    ASSERT_TRUE(initTokens());
    // Ids and tokens go into one set, so a repeat of either kind makes insert() return false.
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const Credentials c = newCredentials();
        EXPECT_TRUE(isPlayerId(c.playerId));
        EXPECT_TRUE(bearerToken("Bearer " + c.token));
        EXPECT_EQ(c.tokenHash, hashToken(c.token));
        EXPECT_NE(c.tokenHash, c.token);
        EXPECT_TRUE(seen.insert(c.playerId).second);
        EXPECT_TRUE(seen.insert(c.token).second);
    }
}

TEST(Tokens, BearerHeaderParsing) {
    const std::string token(64, 'a');
    EXPECT_EQ(bearerToken("Bearer " + token), token);
    EXPECT_EQ(bearerToken("bearer " + token), token);
    EXPECT_EQ(bearerToken("Bearer   " + token + " "), token);
    // The wrong lengths are 65 and 63; the entries with 'A' and 'g' have the right 64, so the
    // character alone is refused.
    const std::vector<std::string> refused{"",
                                           "Bearer",
                                           "Bearer ",
                                           "Basic " + token,
                                           "Bearer " + token + "a",
                                           "Bearer " + std::string(63, 'a'),
                                           "Bearer " + std::string(64, 'A'),
                                           "Bearer " + std::string(63, 'a') + "g",
                                           token};
    for (const std::string& bad : refused) EXPECT_FALSE(bearerToken(bad)) << bad;
}

TEST(Tokens, PlayerIdForm) {
    EXPECT_TRUE(isPlayerId(std::string(32, '0')));
    EXPECT_FALSE(isPlayerId(std::string(31, '0')));
    EXPECT_FALSE(isPlayerId(std::string(33, '0')));
    // 31 zeros and one more character make the right length, so the refusal comes from the last
    // character.
    EXPECT_FALSE(isPlayerId(std::string(31, '0') + "/"));
    EXPECT_FALSE(isPlayerId(std::string(31, '0') + "F"));
}

}  // namespace
}  // namespace services
