/*
 * Parses the text of one theme file into ThemeConfig records and stops at the first problem with a
 * descriptive Error. parse_theme_file parses the JSON with a callback that counts top-level
 * "themes" keys, because the parsed document keeps only one of them. It then checks the document's
 * shape and hands each array element to parse_config, which uses string_field for "name" and
 * copies the "colors" object's string values.
 */
#include "theme/theme_file.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace halcyra::theme {
namespace {

using nlohmann::json;

// `where` is a prefix such as "themes[2]: " that places the message within the file.
Result<std::string> string_field(const json& record, std::string_view where, const char* key) {
  const auto found = record.find(key);
  if (found == record.end())
    return fail(Error::other(fmt::format("{}missing field \"{}\"", where, key)));
  if (!found->is_string()) {
    return fail(Error::other(fmt::format("{}\"{}\": invalid type {}, expected a string", where, key,
                                         found->type_name())));
  }
  return found->get<std::string>();
}

Result<ThemeConfig> parse_config(const json& record, std::size_t index) {
  const std::string where = fmt::format("themes[{}]: ", index);
  if (!record.is_object()) {
    return fail(Error::other(
        fmt::format("{}invalid type {}, expected struct ThemeConfig", where, record.type_name())));
  }
  ThemeConfig config;
  auto name = string_field(record, where, "name");
  if (!name) return fail(std::move(name.error()));
  config.name = std::move(*name);
  const auto colors = record.find("colors");
  if (colors == record.end()) return fail(Error::other(where + "missing field \"colors\""));
  if (!colors->is_object()) {
    return fail(Error::other(
        fmt::format("{}\"colors\": invalid type {}, expected a map", where, colors->type_name())));
  }
  // This keeps every colour value as text; read_color interprets it later when the theme is
  // resolved.
  for (const auto& [key, value] : colors->items()) {
    if (!value.is_string()) {
      return fail(
          Error::other(fmt::format("{}\"colors\".\"{}\": invalid type {}, expected a string", where,
                                   key, value.type_name())));
    }
    config.colors.insert_or_assign(key, value.get<std::string>());
  }
  return config;
}

}  // namespace

Result<ThemeFile> parse_theme_file(std::string_view text) {
  // The reader keeps only the last of repeated keys, so "themes" is counted while parsing.
  int themes_keys = 0;
  // Key events for the top-level object's own keys arrive at depth 1. Returning true keeps every
  // value in the built document.
  const json::parser_callback_t count_themes = [&](int depth, json::parse_event_t event,
                                                   json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 && parsed == "themes") ++themes_keys;
    return true;
  };
  json document;
  try {
    // Malformed text throws a json exception, which becomes this file's error below.
    document = json::parse(text, count_themes);
  } catch (const json::exception& e) {
    return fail(Error::other(e.what()));
  }
  if (!document.is_object()) {
    return fail(Error::other(
        fmt::format("invalid type {}, expected struct ThemeFile", document.type_name())));
  }
  // The count is used here because the document keeps a single "themes" entry even when the key is
  // repeated.
  if (themes_keys == 0) return fail(Error::other("missing field \"themes\""));
  if (themes_keys > 1) return fail(Error::other("duplicate field \"themes\""));
  // With exactly one key counted and the document an object, the "themes" entry exists.
  const json& themes = document.at("themes");
  if (!themes.is_array()) {
    return fail(Error::other(
        fmt::format("\"themes\": invalid type {}, expected a sequence", themes.type_name())));
  }
  ThemeFile file;
  for (std::size_t i = 0; i < themes.size(); ++i) {
    auto config = parse_config(themes[i], i);
    // One bad theme fails the whole file, so the file's earlier valid themes are dropped too.
    if (!config) return fail(std::move(config.error()));
    file.themes.push_back(std::move(*config));
  }
  return file;
}

}  // namespace halcyra::theme
