#include "audio/title.h"

#include <algorithm>

#include "text/text.h"

namespace halcyra::audio {

std::optional<std::string> stream_title(std::string_view text) {
  // Only a bounded start is looked at, with room for what is dropped from it: a title of
  // megabytes costs no more than the largest one a metadata block holds.
  std::string title = text::without_bidi_controls(text::first_bytes(text, 2 * MAX_TITLE_BYTES));
  std::erase(title, '\0');
  const std::string_view trimmed =
      text::trim_unicode(text::first_bytes(text::trim_unicode(title), MAX_TITLE_BYTES));
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace halcyra::audio
