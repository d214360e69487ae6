/*
 * Tests the reading of theme files and the building of the theme list. A file is JSON with a
 * `themes` array of objects, each with a `name` and a `colors` map. `build_theme_list` parses
 * several file texts, drops and logs any file that fails, and sorts the themes it keeps.
 * `LogCapture` hooks a ring-buffer sink onto the named logger for its lifetime so that the logged
 * failures can be checked. `file_with` wraps theme objects in a file whose other top-level keys
 * the parser has to skip.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <string>
#include <vector>

#include "logging/logging.h"
#include "theme/bundled.h"
#include "theme/theme_file.h"

namespace halcyra::theme {
namespace {

// Collects what the target logs while it lives.
class LogCapture {
 public:
  // The sink keeps the last 64 formatted lines. The pattern writes level, logger name and message,
  // which is the `error halcyra::theme …` prefix the list test matches.
  explicit LogCapture(std::string_view target)
      : logger_(logging::get(target)),
        sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)) {
    sink_->set_pattern("%l %n %v");
    logger_->sinks().push_back(sink_);
  }
  // The logger is shared and outlives the capture, so the sink must be taken off again. The cast
  // to the base sink pointer lets `std::erase` compare it with the vector's elements.
  ~LogCapture() {
    std::erase(logger_->sinks(), std::static_pointer_cast<spdlog::sinks::sink>(sink_));
  }
  std::vector<std::string> lines() const { return sink_->last_formatted(); }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

// The extra `$schema`, `name` and nested `author` keys are there to check that unknown top-level
// keys, even structured ones, are skipped.
std::string file_with(std::string_view themes) {
  return std::string(R"({"$schema": "x", "name": "File", "author": {"any": [1, 2]}, "themes": [)") +
         std::string(themes) + "]}";
}

TEST(ThemeFile, ReadsNamesAndColoursAndIgnoresOtherKeys) {
  // `mode` and `highlight` are unknown theme keys and must be ignored, while `background` is given
  // twice in one colour map.
  const auto file = parse_theme_file(file_with(
      R"({"name": "One", "mode": 7, "highlight": {"a": 1},
          "colors": {"background": "#000000", "base.red": "#FF0000", "background": "#FFFFFF"}},
         {"name": "Two", "colors": {}})"));
  ASSERT_TRUE(file) << file.error().full();
  ASSERT_EQ(file->themes.size(), 2u);
  EXPECT_EQ(file->themes[0].name, "One");
  // A key given twice keeps its later value.
  EXPECT_EQ(file->themes[0].colors.at("background"), "#FFFFFF");
  EXPECT_EQ(file->themes[0].colors.at("base.red"), "#FF0000");
  EXPECT_EQ(file->themes[1].name, "Two");
  EXPECT_TRUE(file->themes[1].colors.empty());
}

TEST(ThemeFile, RejectsMalformedFiles) {
  struct Case {
    std::string text;
    std::string message_part;
  };
  // Each case pairs an input with a fragment its error text must contain. Positional errors name
  // the theme index, as in `themes[1]`.
  const Case cases[] = {
      {"{\"themes\": [", "parse error"},
      {"", "parse error"},
      {"[]", "expected struct ThemeFile"},
      {R"({"name": "File"})", "missing field \"themes\""},
      {R"({"themes": [], "themes": []})", "duplicate field \"themes\""},
      {R"({"themes": {}})", "expected a sequence"},
      {file_with(R"("Haze")"), "expected struct ThemeConfig"},
      {file_with(R"({"colors": {}})"), "themes[0]: missing field \"name\""},
      {file_with(R"({"name": "A", "colors": {}}, {"name": "B"})"),
       "themes[1]: missing field \"colors\""},
      {file_with(R"({"name": 5, "colors": {}})"), "expected a string"},
      {file_with(R"({"name": "A", "colors": []})"), "expected a map"},
      {file_with(R"({"name": "A", "colors": {"base.red": 16711680}})"), "\"base.red\""},
      {file_with(R"({"name": "A", "colors": {"background": null}})"), "expected a string"},
  };
  for (const Case& c : cases) {
    const auto file = parse_theme_file(c.text);
    ASSERT_FALSE(file) << c.text;
    EXPECT_NE(file.error().full().find(c.message_part), std::string::npos)
        << c.text << " -> " << file.error().full();
  }
}

// A `themes` key nested in another object or in a colour map must not count as a second top-level
// `themes` field.
TEST(ThemeFile, NestedThemesKeysAreNotRepeats) {
  const auto file = parse_theme_file(
      R"({"meta": {"themes": 1}, "themes": [{"name": "A", "colors": {"themes": "#000"}}]})");
  ASSERT_TRUE(file) << file.error().full();
  EXPECT_EQ(file->themes.size(), 1u);
}

// `{oops` fails with a line-1 parse error. `broken` fails at `themes[0]` because its colour is a
// number, and the whole file is dropped, so "Lost" never appears. The kept themes come light
// first, lower-cased names ordering "apple" before "Zed", then the dark "Night".
TEST(ThemeList, SkipsFilesThatDoNotParseAndLogsThem) {
  const std::string light = file_with(R"({"name": "Zed", "colors": {"background": "#FFFFFF"}},
                                         {"name": "apple", "colors": {"background": "#EEEEEE"}})");
  const std::string dark = file_with(R"({"name": "Night", "colors": {"background": "#000000"}})");
  const std::string broken = file_with(R"({"name": "Lost", "colors": {"background": 0}})");
  const std::string_view files[] = {light, "{oops", dark, broken};
  LogCapture log("halcyra::theme");
  const auto list = build_theme_list(files);
  std::vector<std::string> names;
  for (const BundledTheme& entry : list) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"apple", "Zed", "Night"}));
  const auto lines = log.lines();
  // There is one line per failed file, in the order the files were given.
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.starts_with("error halcyra::theme failed to parse theme: ")) << line;
  }
  EXPECT_NE(lines[0].find("line 1"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("themes[0]"), std::string::npos) << lines[1];
}

// "Same", "same" and "SAME" all lower-case to "same", so they keep their file order. "b" comes
// first, and names starting with é sort after the plain letters.
TEST(ThemeList, SortsByFullyLowerCasedNameKeepingFileOrderOnTies) {
  // Lower-cased, "éa" comes before "éb"; compared as written, "Éb" would come first.
  const std::string file = file_with(R"({"name": "Éb", "colors": {"background": "#FFF"}},
                                        {"name": "éa", "colors": {"background": "#FFF"}},
                                        {"name": "Same", "colors": {"background": "#FFF", "border": "#111"}},
                                        {"name": "same", "colors": {"background": "#FFF"}},
                                        {"name": "SAME", "colors": {"background": "#FFF", "border": "#222"}},
                                        {"name": "b", "colors": {"background": "#FFF"}})");
  const std::string_view files[] = {file};
  std::vector<std::string> names;
  for (const BundledTheme& entry : build_theme_list(files)) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "Same", "same", "SAME", "éa", "Éb"}));
}

// The match is exact, so case and trailing spaces count. Any name that is not in the list, the
// empty one included, falls back to Alpine Light.
TEST(SelectedTheme, ExactNameElseAlpineLight) {
  struct Case {
    std::string_view stored;
    std::string_view want;
  };
  const Case cases[] = {
      {"Alpine Dark", "Alpine Dark"},   {"Tokyo", "Tokyo"},   {"alpine dark", "Alpine Light"},
      {"Alpine Dark ", "Alpine Light"}, {"", "Alpine Light"}, {"No Such Theme", "Alpine Light"},
      {"Alpine Light", "Alpine Light"},
  };
  for (const Case& c : cases) {
    const BundledTheme& entry = BundledTheme::selected(c.stored);
    EXPECT_EQ(entry.name, c.want) << c.stored;
    // A reference into the list itself.
    EXPECT_GE(&entry, &BUNDLED_THEMES[0]);
    EXPECT_LE(&entry, &BUNDLED_THEMES[BUNDLED_THEMES.size() - 1]);
  }
}

}  // namespace
}  // namespace halcyra::theme
