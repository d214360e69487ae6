/*
 * Checks fetch_latest against a local HTTP server: each AnswerCase routes one reply to
 * /releases/VERSION, then compares the returned text with the expected one and checks that exactly
 * one GET was sent, with that target and the library's User-Agent. The cases expect white space,
 * leading lowercase v's and bidi controls stripped, a suffix kept, and unparsable, overlong or
 * non-success answers to give no version.
 */
#include "update_check/fetch.h"

#include <gtest/gtest.h>

#include "http/http.h"
#include "support/http_server.h"

namespace halcyra::update_check {
namespace {

using test_support::HttpServer;
using test_support::Reply;

struct AnswerCase {
  std::string name;
  Reply reply;
  std::optional<std::string> latest;
  // Lets gtest name a failing case by its name instead of dumping the reply.
  friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
};

class FetchLatest : public testing::TestWithParam<AnswerCase> {
 protected:
  void SetUp() override { http::global_init(); }
  HttpServer server;
};

TEST_P(FetchLatest, ReadsTheVersionText) {
  server.route("/releases/VERSION", GetParam().reply);
  EXPECT_EQ(fetch_latest(server.origin()), GetParam().latest);
  ASSERT_EQ(server.requests().size(), 1u);
  const auto request = server.requests()[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/releases/VERSION");
  EXPECT_EQ(request.header("User-Agent"), http::USER_AGENT);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FetchLatest,
    testing::Values(
        AnswerCase{"LeadingVAndLineBreak", Reply::ok("v0.7.0\n"), "0.7.0"},
        AnswerCase{"EveryLeadingV", Reply::ok("vv0.7.0"), "0.7.0"},
        AnswerCase{"SuffixKept", Reply::ok("  0.7.0-rc.1\r\n"), "0.7.0-rc.1"},
        AnswerCase{"UnicodeWhiteSpace", Reply::ok("\u3000v0.7.0\u00a0\u2028"), "0.7.0"},
        AnswerCase{"SameVersion", Reply::ok("0.6.6"), "0.6.6"},
        // An override in the suffix would reverse the settings footer that shows it.
        AnswerCase{"BidiControlsDropped", Reply::ok("\u2067v0.7.0-\u202Ecr\u202C\u2069"),
                   "0.7.0-cr"},
        AnswerCase{"SixtyFourBytes", Reply::ok("0.7.0" + std::string(59, ' ')), "0.7.0"},
        AnswerCase{"SixtyFiveBytes", Reply::ok("0.7.0" + std::string(60, ' ')), std::nullopt},
        AnswerCase{"CapitalV", Reply::ok("V1.0.0"), std::nullopt},
        AnswerCase{"TwoParts", Reply::ok("1.0"), std::nullopt},
        AnswerCase{"Empty", Reply::ok(""), std::nullopt},
        AnswerCase{"NotFound", Reply::status(404, "0.7.0"), std::nullopt},
        AnswerCase{"ServerError", Reply::status(503), std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Nothing normally listens on port 1 of the loopback address, so the connection fails and the
// fetch must give no version.
TEST(FetchLatestOffline, NoServerGivesNone) {
  http::global_init();
  EXPECT_EQ(fetch_latest("http://127.0.0.1:1"), std::nullopt);
}

}  // namespace
}  // namespace halcyra::update_check
