/*
 * Tests the version parser, its ordering and is_newer: parse must take exactly three dot-separated
 * decimal numbers, each at most 2^64 - 1, optionally followed by a suffix starting with '-' or '+'
 * that is dropped, and reject anything else, white space and a leading v included. Parsed versions
 * compare number by number, and is_newer gives false for text that does not parse.
 */
#include "update_check/version.h"

#include <gtest/gtest.h>

#include <string>

namespace halcyra::update_check {
namespace {

struct ParseCase {
  std::string text;
  std::optional<Version> version;
};

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, AcceptsThreeDecimalNumbersOnly) {
  EXPECT_EQ(parse(GetParam().text), GetParam().version) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Parse,
    testing::Values(ParseCase{"0.6.6", Version{0, 6, 6}}, ParseCase{"0.6.10", Version{0, 6, 10}},
                    ParseCase{"007.08.09", Version{7, 8, 9}},
                    ParseCase{"18446744073709551615.0.1", Version{18446744073709551615u, 0, 1}},
                    ParseCase{"0.7.0-rc.1", Version{0, 7, 0}},
                    ParseCase{"0.6.6+build.5", Version{0, 6, 6}},
                    ParseCase{"1.2.3-a+b", Version{1, 2, 3}}, ParseCase{"1.2.3-", Version{1, 2, 3}},
                    ParseCase{"", std::nullopt}, ParseCase{"1.0", std::nullopt},
                    ParseCase{"1.0.0.0", std::nullopt}, ParseCase{"V1.0.0", std::nullopt},
                    ParseCase{"v1.0.0", std::nullopt}, ParseCase{"1..0", std::nullopt},
                    ParseCase{".1.0", std::nullopt}, ParseCase{"1.0.", std::nullopt},
                    ParseCase{"1.0.x", std::nullopt}, ParseCase{"1.0.0 ", std::nullopt},
                    ParseCase{" 1.0.0", std::nullopt}, ParseCase{"1.+0.0", std::nullopt},
                    ParseCase{"-1.0.0", std::nullopt}, ParseCase{"1.0.0x-rc", std::nullopt},
                    ParseCase{"18446744073709551616.0.0", std::nullopt},
                    ParseCase{"1.0.0\n", std::nullopt}));

TEST(Compare, NumbersCompareByValueInOrder) {
  EXPECT_GT(*parse("0.6.10"), *parse("0.6.9"));
  EXPECT_GT(*parse("1.0.0"), *parse("0.99.99"));
  EXPECT_GT(*parse("0.7.0"), *parse("0.6.100"));
  // The suffix takes no part in the comparison, so a release candidate equals its release.
  EXPECT_EQ(*parse("0.7.0-rc.1"), *parse("0.7.0"));
}

struct NewerCase {
  std::string text;
  bool newer;
};

class IsNewer : public testing::TestWithParam<NewerCase> {};

TEST_P(IsNewer, ComparesWithTheRunningVersion) {
  EXPECT_EQ(is_newer(GetParam().text), GetParam().newer) << GetParam().text;
}

// The cases place the running version at 0.6.6: 0.6.7 is newer and 0.6.5 is not, 0.6.6-rc.2 parses
// to 0.6.6 and so is not newer, while 0.7.0-rc.1 is.
INSTANTIATE_TEST_SUITE_P(Cases, IsNewer,
                         testing::Values(NewerCase{"0.6.7", true}, NewerCase{"0.6.10", true},
                                         NewerCase{"0.7.0", true}, NewerCase{"1.0.0", true},
                                         NewerCase{"0.7.0-rc.1", true}, NewerCase{"0.6.6", false},
                                         NewerCase{"0.6.6+build", false},
                                         NewerCase{"0.6.6-rc.2", false}, NewerCase{"0.6.5", false},
                                         NewerCase{"0.5.99", false}, NewerCase{"1.0", false},
                                         NewerCase{"", false}));

}  // namespace
}  // namespace halcyra::update_check
