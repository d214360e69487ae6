/*
 * Builds the text pieces that song lookups use: a form-encoded key/value pair appended to a URL's
 * query, percent-encoded path segments, a matching key made only of letters and digits, and a
 * substring search that ignores ASCII case. Both encoders use append_percent and is_ascii_alnum,
 * so each non-ASCII UTF-8 byte is escaped on its own. normalize decodes code points with ICU,
 * while the search walks raw bytes and skips UTF-8 continuation bytes.
 */
#include "song_info/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "http/url.h"
#include "station/text.h"
#include "text/text.h"

namespace halcyra::song_info {
namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// Writes the high nibble first, so byte 0xE9 becomes "%E9" with uppercase hex digits.
void append_percent(std::string& out, unsigned char byte) {
  out += '%';
  out += HEX[byte >> 4];
  out += HEX[byte & 0xF];
}

bool is_ascii_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The URL standard's application/x-www-form-urlencoded byte serializer.
std::string form_encode(std::string_view text) {
  std::string out;
  // Only ASCII letters, digits and "*-._" pass through and a space becomes "+", so "a&b c" encodes
  // as "a%26b+c".
  for (unsigned char c : text) {
    if (is_ascii_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_')
      out += static_cast<char>(c);
    else if (c == ' ')
      out += '+';
    else
      append_percent(out, c);
  }
  return out;
}

// Accepts a code point that has the Alphabetic property or is any kind of number, so punctuation,
// symbols and spaces are rejected and normalize drops them.
bool is_alphanumeric(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const int8_t type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::string with_query(std::string_view base, std::string_view key, std::string_view value) {
  std::string out(base);
  if (!http::is_url(base)) return out;
  // The pair goes at the end of the query, before any fragment.
  const std::size_t fragment = std::min(out.find('#'), out.size());
  const std::size_t query = out.find('?');
  std::string pair = form_encode(key) + "=" + form_encode(value);
  if (query == std::string::npos || query > fragment)
    pair.insert(0, "?");
  else if (fragment > query + 1)
    pair.insert(0, "&");
  out.insert(fragment, pair);
  return out;
}

std::string path_encode(std::string_view text) {
  std::string out;
  // Keeps ASCII letters and digits plus the listed marks. Every other byte, including '/', '?' and
  // space, is escaped, so "AC/DC" becomes "AC%2FDC".
  for (unsigned char c : text) {
    switch (c) {
      case '!':
      case '$':
      case '&':
      case '\'':
      case '(':
      case ')':
      case '*':
      case '+':
      case ',':
      case '-':
      case '.':
      case ';':
      case '=':
      case '@':
      case '_':
      case '~':
        out += static_cast<char>(c);
        break;
      default:
        if (is_ascii_alnum(c))
          out += static_cast<char>(c);
        else
          append_percent(out, c);
    }
  }
  return out;
}

std::string normalize(std::string_view text) {
  const std::string folded = station::fold(text);
  std::string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(folded.data());
  const int32_t length = static_cast<int32_t>(folded.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    // U8_NEXT moves i past one code point and gives a negative c for ill-formed bytes, which the c
    // >= 0 test then drops.
    U8_NEXT(bytes, i, length, c);
    if (c == '&')
      out += "and";
    else if (c >= 0 && is_alphanumeric(c))
      out.append(folded, start, i - start);
  }
  return out;
}

std::optional<std::size_t> find_ascii_case_insensitive(std::string_view haystack,
                                                       std::string_view needle) {
  if (needle.size() > haystack.size()) return std::nullopt;
  for (std::size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
    // Continuation bytes of UTF-8 never start a match.
    if ((static_cast<unsigned char>(haystack[at]) & 0xC0) == 0x80) continue;
    bool same = true;
    for (std::size_t k = 0; k < needle.size() && same; ++k)
      same = text::ascii_lower(haystack[at + k]) == text::ascii_lower(needle[k]);
    if (same) return at;
  }
  return std::nullopt;
}

}  // namespace halcyra::song_info
