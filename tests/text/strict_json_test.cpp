#include "text/strict_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyra::text {
namespace {

// Refuses every repeat and notes the path of the object where a key came twice.
std::vector<std::string> seen;
bool note_path(std::span<const JsonStep> path, std::string_view key) {
  std::string text;
  for (const JsonStep& step : path) text += step.element ? "[]" : "." + step.key;
  seen.push_back(text + " " + std::string(key));
  return true;
}

bool refuse_none(std::span<const JsonStep>, std::string_view) {
  return false;
}

TEST(StrictJson, RepeatsAreReportedWithThePathOfTheirObject) {
  seen.clear();
  auto parsed =
      parse_strict_json(R"({"a": [1, {"b": {"c": 1, "c": 2}}], "d": 1, "d": 2})", note_path);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), "duplicate key \"c\"");
  EXPECT_FALSE(parse_strict_json(R"({"d": 1, "d": 2})", note_path));
  EXPECT_THAT(seen, testing::ElementsAre(".a[].b c", " d"));
}

TEST(StrictJson, ReadsTheDocumentWhenNoRepeatIsRefused) {
  auto parsed = parse_strict_json(R"( {"x": {"y": 1, "y": 2}, "z": [true]} )", refuse_none);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ((*parsed)["x"]["y"], 2);
  EXPECT_EQ((*parsed)["z"][0], true);
}

TEST(StrictJson, TextThatIsNotOneValueGivesTheParsersMessage) {
  for (std::string_view text : {"", "{", "{} {}", "[1,]"}) {
    auto parsed = parse_strict_json(text, refuse_none);
    ASSERT_FALSE(parsed) << text;
    EXPECT_THAT(parsed.error(), testing::HasSubstr("parse error")) << text;
  }
}

}  // namespace
}  // namespace halcyra::text
