/*
 * Converts the settings record to and from its JSON file text through one table of fields. Each
 * field pairs a key with a reader, which checks the value's type and stores it in a member, and a
 * writer, which turns that member back into JSON. encode walks the table in order, so keys come
 * out in table order. decode starts from the defaults, parses strictly with repeated keys refused
 * at the top level and inside the window position, and hands each known key to its field's reader,
 * stopping at the first error. It then clamps the volume, cuts the search text and trims the
 * recent list.
 */
#include "settings/codec.h"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "text/strict_json.h"
#include "text/text.h"

namespace halcyra::settings {

namespace {

// Written in field order; read into the reader's plain document, which it builds in time
// linear in the file's length.
using Json = nlohmann::ordered_json;
using Document = nlohmann::json;

// Builds a message that names the key, the kind wanted and the JSON type found, such as "volume":
// expected a number, found string.
Error type_error(std::string_view key, std::string_view expected, const Document& value) {
  return Error::other(
      fmt::format("\"{}\": expected {}, found {}", key, expected, value.type_name()));
}

// The value as the nearest double to the float's shortest round-trip text, so that the
// writer's shortest double text is that same text: 0.4f is written 0.4, not 0.4000000059.
Json float_json(float value) {
  // A NaN or infinity has no JSON number form, so it is written as null; read_float refuses that
  // null on the next decode as not a number.
  if (!std::isfinite(value)) return nullptr;
  char text[32];
  // to_chars without a precision gives the shortest text that reads back as the same float;
  // parsing that text as a double gives the double nearest it, so 0.4f becomes "0.4" and then the
  // double 0.4.
  auto written = std::to_chars(text, text + sizeof text, value);
  double widened = 0.0;
  std::from_chars(text, written.ptr, widened);
  return widened;
}

// An edited number that a float cannot hold would turn infinite and be written back as
// null, which the next start rejects; such a file is refused now instead.
Result<float> read_float(std::string_view key, const Document& value) {
  if (!value.is_number()) return fail(type_error(key, "a number", value));
  constexpr double ROUNDS_TO_INFINITY = 0x1.ffffffp127;  // halfway from FLT_MAX to 2^128
  constexpr double FLOAT_MAX = std::numeric_limits<float>::max();
  double number = value.get<double>();
  // Written as a negated < so that a NaN, which compares false, is refused as well.
  if (!(std::fabs(number) < ROUNDS_TO_INFINITY)) {
    return fail(Error::other(
        fmt::format("\"{}\": {} is out of range for a 32-bit float", key, value.dump())));
  }
  // A value above FLT_MAX but below the halfway mark is clamped to FLT_MAX, so the cast never
  // receives a double outside the float range; integers in the file pass through the same path via
  // get<double>.
  return static_cast<float>(std::clamp(number, -FLOAT_MAX, FLOAT_MAX));
}

Result<std::string> read_string(std::string_view key, const Document& value) {
  if (!value.is_string()) return fail(type_error(key, "a string", value));
  return value.get<std::string>();
}

Result<std::optional<std::string>> read_optional_string(std::string_view key,
                                                        const Document& value) {
  // Null reads as absent, matching json_of, which writes an absent string as null, so a cleared
  // station or theme survives a save and load.
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) return fail(type_error(key, "a string or null", value));
  return value.get<std::string>();
}

Result<bool> read_bool(std::string_view key, const Document& value) {
  if (!value.is_boolean()) return fail(type_error(key, "true or false", value));
  return value.get<bool>();
}

Result<std::vector<std::string>> read_strings(std::string_view key, const Document& value) {
  if (!value.is_array()) return fail(type_error(key, "an array of strings", value));
  std::vector<std::string> texts;
  for (const Document& element : value) {
    // The first non-string element fails the whole list, and the message names that element's type
    // rather than the array's.
    if (!element.is_string()) return fail(type_error(key, "an array of strings", element));
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

Result<WindowRatio> read_ratio(std::string_view key, const Document& value) {
  auto text = read_string(key, value);
  if (!text) return fail(std::move(text.error()));
  // Only the three stored keys match, and the comparison is exact, so "Golden" or "GOLDEN" is an
  // unknown ratio.
  auto ratio = ratio_from_key(*text);
  if (!ratio) return fail(Error::other(fmt::format("\"{}\": unknown ratio \"{}\"", key, *text)));
  return *ratio;
}

Result<std::optional<WindowPosition>> read_window_position(std::string_view key,
                                                           const Document& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_object()) return fail(type_error(key, "an object or null", value));
  WindowPosition position;
  // Both coordinates are required; an error for a bad coordinate names "x" or "y" rather than the
  // outer key.
  for (std::string_view coordinate : {"x", "y"}) {
    auto found = value.find(coordinate);
    if (found == value.end()) {
      return fail(Error::other(fmt::format("\"{}\": missing \"{}\"", key, coordinate)));
    }
    auto number = read_float(coordinate, *found);
    if (!number) return fail(std::move(number.error()));
    (coordinate == "x" ? position.x : position.y) = *number;
  }
  // display may be absent or null, and both leave it unset.
  if (auto display = value.find("display"); display != value.end()) {
    auto text = read_optional_string("display", *display);
    if (!text) return fail(std::move(text.error()));
    position.display = std::move(*text);
  }
  return position;
}

Result<std::set<std::string>> read_string_set(std::string_view key, const Document& value) {
  auto texts = read_strings(key, value);
  if (!texts) return fail(std::move(texts.error()));
  // Duplicate addresses in the file collapse into one and the set holds them in byte order, so the
  // next write can list them in a different order from the file.
  return std::set<std::string>(texts->begin(), texts->end());
}

Json json_of(bool value) {
  return value;
}
Json json_of(float value) {
  return float_json(value);
}
Json json_of(const std::string& value) {
  return value;
}
Json json_of(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json();
}
Json json_of(const std::set<std::string>& values) {
  return values;
}
Json json_of(const std::vector<std::string>& values) {
  return values;
}
Json json_of(WindowRatio ratio) {
  return ratio_key(ratio);
}
Json json_of(const std::optional<WindowPosition>& position) {
  if (!position) return nullptr;
  // ordered_json keeps insertion order, so the position is written with its keys as display, x, y.
  return Json{{"display", json_of(position->display)},
              {"x", json_of(position->x)},
              {"y", json_of(position->y)}};
}

// One key of the file: how it is read into the record and written from it.
struct Field {
  std::string_view key;
  // Stores into the record only when the value reads successfully; a failed read leaves the member
  // as it was.
  Result<void> (*read)(std::string_view key, const Document& value, Settings& settings);
  Json (*write)(const Settings& settings);
};

// Adapts a typed reader to the table's shared signature: the reader yields a value of the member's
// type, which is moved into that member.
template <auto member, auto reader>
Result<void> read_member(std::string_view key, const Document& value, Settings& settings) {
  auto read = reader(key, value);
  if (!read) return fail(std::move(read.error()));
  settings.*member = std::move(*read);
  return {};
}

template <auto member>
Json write_member(const Settings& settings) {
  return json_of(settings.*member);
}

// Builds one table row whose read and write address the same member, so a key cannot be read into
// one member and written from another.
template <auto member, auto reader>
constexpr Field field(std::string_view key) {
  return {key, read_member<member, reader>, write_member<member>};
}

// Field order is key order in the file.
constexpr Field FIELDS[] = {
    field<&Settings::favorite_station_urls, read_string_set>("favorite_station_urls"),
    field<&Settings::recent_station_urls, read_strings>("recent_station_urls"),
    field<&Settings::last_station_url, read_optional_string>("last_station_url"),
    field<&Settings::search_query, read_string>("search_query"),
    field<&Settings::always_on_top, read_bool>("always_on_top"),
    field<&Settings::theme, read_optional_string>("theme"),
    field<&Settings::volume, read_float>("volume"),
    field<&Settings::autoplay, read_bool>("autoplay"),
    field<&Settings::quit_on_close, read_bool>("quit_on_close"),
    field<&Settings::window_ratio, read_ratio>("window_ratio"),
    field<&Settings::window_position, read_window_position>("window_position"),
    field<&Settings::check_for_updates, read_bool>("check_for_updates"),
};

// Repeats count in the record's own objects: the top level and the window position.
bool repeat_refused(std::span<const text::JsonStep> path, std::string_view) {
  // An empty path is the top level. A one-step path through a key (not an array element) named
  // window_position is the position object. Repeats anywhere else, such as inside an unknown key's
  // value, are let through.
  return path.empty() || (path.size() == 1 && !path[0].element && path[0].key == "window_position");
}

}  // namespace

Result<std::string> encode(const Settings& settings) {
  Json record = Json::object();
  // Keys are set in FIELDS order on an ordered object, so the dump lists them in that order.
  for (const Field& field : FIELDS) record[std::string(field.key)] = field.write(settings);
  // dump throws on a string that is not valid UTF-8; catching it turns that into an error result
  // instead of an exception.
  try {
    return record.dump(2);
  } catch (const Json::exception& error) {
    return fail(Error::other(error.what()));
  }
}

Result<Settings> decode(std::string_view bytes) {
  // The reader skips a byte-order mark on its own; the file format has none.
  if (bytes.starts_with("\xEF\xBB\xBF")) return fail(Error::other("leading byte-order mark"));

  // A repeated key in the refused objects fails here, before any field is read.
  auto parsed = text::parse_strict_json(bytes, repeat_refused);
  if (!parsed) return fail(Error::other(parsed.error()));
  const Document& record = *parsed;
  if (!record.is_object()) return fail(type_error("settings", "an object", record));

  // Starting from the defaults is what lets a missing key keep its default value, the default
  // favourites included.
  Settings settings = Settings::defaults();
  for (const auto& [key, value] : record.items()) {
    // Each file key is looked up by a linear search over the twelve table rows; a key with no row
    // is skipped, so extra keys do not stop a load.
    const Field* field = std::find_if(std::begin(FIELDS), std::end(FIELDS),
                                      [&](const Field& f) { return f.key == key; });
    if (field == std::end(FIELDS)) continue;
    // The first bad value fails the whole decode, and the partly filled record is dropped.
    if (auto read = field->read(field->key, value, settings); !read) {
      return fail(std::move(read.error()));
    }
  }

  // Bounds values read from an edited file: 1.5 becomes 1.0 and -0.2 becomes 0.0.
  settings.volume = std::clamp(settings.volume, 0.0f, 1.0f);
  // The search text is counted in characters, not bytes.
  settings.search_query =
      std::string(text::first_chars(settings.search_query, MAX_SEARCH_QUERY_CHARS));
  // The list is newest first, so the cut drops the oldest: 25 entries keep the first 20.
  if (settings.recent_station_urls.size() > MAX_RECENT_STATIONS) {
    settings.recent_station_urls.resize(MAX_RECENT_STATIONS);
  }
  return settings;
}

}  // namespace halcyra::settings
