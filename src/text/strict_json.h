#pragma once
// Reading JSON from outside strictly, in time linear in its length: the reader's own
// parser keeps the last of a key given twice without a word, so the objects whose keys
// matter are checked for repeats while the text is read.

#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

namespace halcyra::text {

// One step from the root to a nested value: a key of an object, or an element of an array.
struct JsonStep {
  std::string key;  // empty for an array element
  bool element = false;
};

// Whether a repeat of `key` in the object at `path` (the steps from the root) is refused.
using RepeatRefused = bool (*)(std::span<const JsonStep> path, std::string_view key);

// The value of `text`, or a description of why it is refused: the parser's message for
// text that is not one JSON value, "duplicate key \"…\"" for a refused repeat.
std::expected<nlohmann::json, std::string> parse_strict_json(std::string_view text,
                                                             RepeatRefused refused);

}  // namespace halcyra::text
