/*
 * Turns a stream failure into one sentence for the user: HTTP client failures get fixed wordings,
 * and any other failure gets its outermost message with the first character upper-cased and a full
 * stop.
 */
#include "audio/sentence.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "http/http.h"

namespace halcyra::audio {

namespace {

bool is_http_client_error(Error::Kind kind) {
  using enum Error::Kind;
  return kind == HttpStatus || kind == HttpTimeout || kind == HttpConnect || kind == HttpOther;
}

// Full Unicode upper-casing of the first character ("ß" becomes "SS").
std::string capitalise(const std::string& text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t end = 0;
  UChar32 c;
  // U8_NEXT decodes the first code point and moves `end` past its bytes; an ill-formed first
  // sequence gives a negative `c`, and the text is then returned unchanged.
  U8_NEXT(s, end, static_cast<std::int32_t>(text.size()), c);
  if (c < 0) return text;
  std::string first;
  icu::UnicodeString(c).toUpper(icu::Locale::getRoot()).toUTF8String(first);
  return first + text.substr(static_cast<std::size_t>(end));
}

}  // namespace

std::string user_sentence(const Error& error) {
  if (is_http_client_error(error.kind())) {
    if (error.kind() == Error::Kind::HttpStatus) {
      const int code = error.http_status();
      return fmt::format("The server returned {} {}.", code, http::reason_phrase(code));
    }
    if (error.kind() == Error::Kind::HttpTimeout) return "The connection timed out.";
    // This looks through the whole chain, so an HttpOther error whose cause is a connect failure
    // also gets this sentence; other HttpOther errors fall through to their message.
    if (error.has_cause(Error::Kind::HttpConnect)) return "Couldn't connect to the server.";
  }
  // An empty outermost message would otherwise print as a bare full stop.
  if (error.message().empty()) return "Stream failed to load.";
  return capitalise(error.message()) + ".";
}

}  // namespace halcyra::audio
