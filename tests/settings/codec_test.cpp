/*
 * Tests of the settings codec. encode turns a Settings record into pretty-printed JSON text, which
 * is compared byte for byte with golden texts, and decode reads text back into a record or fails
 * for the whole text with a message. The golden texts fix the key order, the indentation, the
 * sorting of favourites, the escaping and the way floats are written. Table-driven cases list the
 * texts that decode must reject, and the texts it accepts with the record each one gives,
 * including clamping, trimming and skipped keys. The last test checks the window-ratio keys,
 * labels and heights in both directions.
 */
#include "settings/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace halcyra::settings {
namespace {

// The exact text encode gives for the defaults. Every key is written, absent optional values
// appear as null, and the keys follow a fixed order that is not alphabetical. No newline follows
// the closing brace.
const char* const DEFAULT_FILE = R"({
  "favorite_station_urls": [
    "https://ice1.somafm.com/groovesalad-128-mp3",
    "https://live.wostreaming.net/direct/ppm-jazz24aac256-ibc1",
    "https://stream.radioparadise.com/aac-320",
    "https://stream.wqxr.org/wqxr",
    "https://stream0.wfmu.org/freeform-128k"
  ],
  "recent_station_urls": [],
  "last_station_url": null,
  "search_query": "",
  "always_on_top": false,
  "theme": null,
  "volume": 0.4,
  "autoplay": true,
  "quit_on_close": false,
  "window_ratio": "golden",
  "window_position": null,
  "check_for_updates": true
})";

// Every field is set away from its default, so the golden text below covers each key with a real
// value. The favourites are inserted in reverse order so that the encoded list shows them sorted.
Settings full_record() {
  Settings s;
  s.favorite_station_urls = {"https://b.example/2", "https://a.example/1"};
  s.recent_station_urls = {"https://r.example/new", "https://r.example/old"};
  s.last_station_url = "https://r.example/new";
  // Non-ASCII letters and double quotes in one value, to exercise both cases of string writing.
  s.search_query = "Ünï \"q\"";
  s.always_on_top = true;
  s.theme = "Nord Dark";
  s.volume = 1.0f;
  s.autoplay = false;
  s.quit_on_close = true;
  s.window_ratio = WindowRatio::Classic;
  // A negative fraction and a zero, so the golden text shows both "-12.5" and "0.0".
  s.window_position = WindowPosition{"6F9619FF-8B86-D011-B42D-00C04FC964FF", -12.5f, 0.0f};
  s.check_for_updates = false;
  return s;
}

// The favourites come out sorted, the non-ASCII letters stay as UTF-8 bytes while the quotes are
// escaped with a backslash, and whole floats keep a ".0".
const char* const FULL_FILE = R"({
  "favorite_station_urls": [
    "https://a.example/1",
    "https://b.example/2"
  ],
  "recent_station_urls": [
    "https://r.example/new",
    "https://r.example/old"
  ],
  "last_station_url": "https://r.example/new",
  "search_query": "Ünï \"q\"",
  "always_on_top": true,
  "theme": "Nord Dark",
  "volume": 1.0,
  "autoplay": false,
  "quit_on_close": true,
  "window_ratio": "classic",
  "window_position": {
    "display": "6F9619FF-8B86-D011-B42D-00C04FC964FF",
    "x": -12.5,
    "y": 0.0
  },
  "check_for_updates": false
})";

TEST(Encode, DefaultsGiveTheGoldenFile) {
  EXPECT_EQ(encode(Settings::defaults()), DEFAULT_FILE);
}

// After a round trip, the golden text decodes to a record equal to the one that produced it, so no
// field is lost.
TEST(Encode, FullRecordGivesTheGoldenFileAndReadsBack) {
  EXPECT_EQ(encode(full_record()), FULL_FILE);
  EXPECT_EQ(decode(FULL_FILE), full_record());
}

// Each value must appear in its shortest form that parses back to the same float. For example, one
// third needs all eight digits of "0.33333334", and 16777216 still keeps its ".0".
TEST(Encode, FloatsAreTheShortestTextThatReadsBackAsTheSameFloat) {
  struct Case {
    float value;
    const char* text;
  };
  for (const Case& c : {Case{0.4f, "0.4"}, Case{1.0f, "1.0"}, Case{0.0f, "0.0"}, Case{0.1f, "0.1"},
                        Case{1.0f / 3.0f, "0.33333334"}, Case{-1.5f, "-1.5"},
                        Case{16777216.0f, "16777216.0"}, Case{1234.5677f, "1234.5677"}}) {
    Settings s;
    s.volume = c.value;
    std::string bytes = encode(s).value();
    // The trailing comma is part of the search, so the match covers the whole number and not a
    // prefix, such as "0.4" inside "0.45".
    EXPECT_NE(bytes.find(std::string("\"volume\": ") + c.text + ","), std::string::npos)
        << c.text << "\n"
        << bytes;
    // decode clamps volume into 0..1, as the DecodeReads cases for 3 and -1 show. So -1.5 reads
    // back as 0, and 16777216 and 1234.5677 read back as 1. The expected value is clamped the same
    // way.
    s.volume = std::clamp(c.value, 0.0f, 1.0f);
    EXPECT_EQ(decode(bytes)->volume, s.volume) << c.text;
  }
}

// JSON has no token for infinity, so an infinite coordinate is written as null instead of failing
// the encode.
TEST(Encode, NonFiniteNumbersAreWrittenAsNull) {
  Settings s;
  s.window_position = WindowPosition{std::nullopt, std::numeric_limits<float>::infinity(), 1};
  EXPECT_NE(encode(s)->find("\"x\": null"), std::string::npos);
}

// 0xFF can never occur in UTF-8, so encode returns no value rather than writing text that cannot
// be read back.
TEST(Encode, InvalidUtf8FailsToEncode) {
  Settings s;
  s.search_query = "\xff";
  EXPECT_FALSE(encode(s).has_value());
}

class DecodeFails : public testing::TestWithParam<std::string> {};

// The whole decode must fail, with no partly read record, and the error must carry a non-empty
// message.
TEST_P(DecodeFails, RejectsTheWholeFile) {
  auto decoded = decode(GetParam());
  ASSERT_FALSE(decoded.has_value()) << GetParam();
  EXPECT_FALSE(decoded.error().full().empty());
}

// The rejected cases are blank or truncated text, text after the object, a top level that is not
// an object, a comment, a byte-order mark, and duplicate keys at either level. Also rejected are
// wrong types, including null for fields that are not optional, ratio keys that are unknown or
// capitalised differently, a position lacking x or y, and numbers beyond float range. The last
// case lies just past the largest float, which DecodeReads accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeFails,
    testing::Values(
        "", " \n", "{", "{} x", "{}{}", "[]", "null", "\"settings\"", "// note\n{}",
        "\xEF\xBB\xBF{}",  // byte-order mark
        R"({"volume": 0.5, "volume": 0.6})", R"({"window_position": {"x": 1, "x": 2, "y": 3}})",
        R"({"volume": "0.5"})", R"({"volume": true})", R"({"volume": null})", R"({"autoplay": 1})",
        R"({"autoplay": null})", R"({"always_on_top": "true"})", R"({"quit_on_close": 0})",
        R"({"check_for_updates": []})", R"({"search_query": null})", R"({"theme": 3})",
        R"({"last_station_url": false})", R"({"favorite_station_urls": null})",
        R"({"favorite_station_urls": ["a", 1]})", R"({"recent_station_urls": "a"})",
        R"({"window_ratio": "wide"})", R"({"window_ratio": "Golden"})", R"({"window_ratio": null})",
        R"({"window_position": {"x": 1}})", R"({"window_position": {"y": 1}})",
        R"({"window_position": {"x": "1", "y": 2}})",
        R"({"window_position": {"display": 5, "x": 1, "y": 2}})", R"({"window_position": []})",
        // Numbers a 32-bit float cannot hold.
        R"({"volume": 1e39})", R"({"volume": -1e39})", R"({"volume": 1e400})",
        R"({"window_position": {"x": 3.4028236e38, "y": 0}})"),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Returns the defaults with one change applied, so each expectation states only what differs from
// them.
Settings with(auto change) {
  Settings s = Settings::defaults();
  change(s);
  return s;
}

struct DecodeCase {
  std::string bytes;
  Settings expected;
};

class DecodeReads : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeReads, GivesTheRecord) {
  auto decoded = decode(GetParam().bytes);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().full();
  EXPECT_EQ(*decoded, GetParam().expected) << GetParam().bytes;
}

std::string repeated(std::string_view text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}

// Builds a JSON array of the strings "u0" up to "u<count-1>". For example, 3 gives
// ["u0","u1","u2"].
std::string recent_list_of(int count) {
  std::string list = "[";
  for (int i = 0; i < count; ++i) list += (i ? ",\"u" : "\"u") + std::to_string(i) + "\"";
  return list + "]";
}

// Accepted cases: whitespace around the object, missing keys keeping their defaults, and unknown
// keys skipped even when they hold duplicates. Null is accepted for the optional fields, extra
// keys inside window_position are ignored, and its keys may come in any order.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeReads,
    testing::Values(
        DecodeCase{"{}", Settings::defaults()},
        DecodeCase{" \t\r\n{} \r\n\t", Settings::defaults()},
        DecodeCase{R"({"volume": 3})", with([](Settings& s) { s.volume = 1.0f; })},
        DecodeCase{R"({"volume": -1})", with([](Settings& s) { s.volume = 0.0f; })},
        DecodeCase{R"({"volume": 0.25})", with([](Settings& s) { s.volume = 0.25f; })},
        DecodeCase{R"({"favorite_station_urls": []})",
                   with([](Settings& s) { s.favorite_station_urls.clear(); })},
        DecodeCase{R"({"favorite_station_urls": ["b", "a", "b"]})", with([](Settings& s) {
                     // Duplicates are dropped and the set keeps the addresses sorted.
                     s.favorite_station_urls = {"a", "b"};
                   })},
        DecodeCase{R"({"recent_station_urls": )" + recent_list_of(25) + "}", with([](Settings& s) {
                     // Of the 25 addresses, only the first twenty are kept, in list order.
                     for (int i = 0; i < 20; ++i) {
                       s.recent_station_urls.push_back("u" + std::to_string(i));
                     }
                   })},
        // A search text beyond what the search field keeps is cut to it, in characters.
        DecodeCase{
            R"({"search_query": ")" + repeated("\u00e9", MAX_SEARCH_QUERY_CHARS + 5) + "\"}",
            with([](Settings& s) { s.search_query = repeated("\u00e9", MAX_SEARCH_QUERY_CHARS); })},
        DecodeCase{R"({"extra": {"a": 1, "a": [2]}, "more": [{"q": null}], "volume": 0.5})",
                   with([](Settings& s) { s.volume = 0.5f; })},
        DecodeCase{R"({"last_station_url": null, "theme": null, "window_position": null})",
                   Settings::defaults()},
        DecodeCase{R"({"last_station_url": "u", "theme": "Nord Dark", "window_ratio": "compact"})",
                   with([](Settings& s) {
                     s.last_station_url = "u";
                     s.theme = "Nord Dark";
                     s.window_ratio = WindowRatio::Compact;
                   })},
        DecodeCase{R"({"window_position": {"x": 10, "y": 20.5, "width": 3}})",
                   with([](Settings& s) {
                     s.window_position = WindowPosition{{}, 10, 20.5f};
                   })},
        DecodeCase{R"({"window_position": {"display": null, "x": -4, "y": 0}})",
                   with([](Settings& s) {
                     s.window_position = WindowPosition{{}, -4, 0};
                   })},
        DecodeCase{R"({"window_position": {"y": 2, "display": "D", "x": 1}})",
                   with([](Settings& s) {
                     s.window_position = WindowPosition{"D", 1, 2};
                   })},
        DecodeCase{
            R"({"window_position": {"x": 3.4028235e38, "y": 1e-50}})", with([](Settings& s) {
              // 1e-50 is below the smallest float and reads as 0. The largest float itself reads
              // exactly, while the case one unit above it is rejected.
              s.window_position = WindowPosition{{}, std::numeric_limits<float>::max(), 0.0f};
            })}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Each ratio has a lowercase key for the file, a label for display, and a content height.
// ratio_from_key takes only the key: a label or empty text gives nothing.
TEST(WindowRatios, KeysLabelsAndHeights) {
  struct Case {
    WindowRatio ratio;
    std::string_view key, label;
    float height;
  };
  for (const Case& c : {Case{WindowRatio::Compact, "compact", "4:3", 467},
                        Case{WindowRatio::Classic, "classic", "√2", 495},
                        Case{WindowRatio::Golden, "golden", "Golden", 566}}) {
    EXPECT_EQ(ratio_key(c.ratio), c.key);
    EXPECT_EQ(ratio_label(c.ratio), c.label);
    EXPECT_EQ(ratio_content_height(c.ratio), c.height);
    EXPECT_EQ(ratio_from_key(c.key), c.ratio);
  }
  EXPECT_EQ(ratio_from_key("4:3"), std::nullopt);
  EXPECT_EQ(ratio_from_key(""), std::nullopt);
}

}  // namespace
}  // namespace halcyra::settings
