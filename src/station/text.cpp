#include "station/text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <limits>

namespace halcyra::station {

namespace {

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Full lower-case mapping of one code point alone: a string of one code point has no
// casing context, so the root locale's rules apply without the final-sigma rule.
void append_lower(icu::UnicodeString& out, UChar32 code_point) {
  UChar source[U16_MAX_LENGTH];
  int32_t length = 0;
  U16_APPEND_UNSAFE(source, length, code_point);
  UChar lowered[8];  // a full mapping has at most three code points
  UErrorCode status = U_ZERO_ERROR;
  int32_t lowered_length = u_strToLower(lowered, 8, source, length, "", &status);
  if (U_FAILURE(status)) {
    out.append(code_point);
    return;
  }
  out.append(lowered, 0, lowered_length);
}

}  // namespace

std::string fold(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposed;
  if (U_SUCCESS(status)) {
    decomposed = nfd->normalize(icu::UnicodeString::fromUTF8(text), status);
  }
  if (U_FAILURE(status)) {  // only when ICU's data is missing: fold without decomposing
    decomposed = icu::UnicodeString::fromUTF8(text);
  }

  icu::UnicodeString folded;
  for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
    UChar32 code_point = decomposed.char32At(i);
    if (U_GET_GC_MASK(code_point) & U_GC_M_MASK) continue;
    append_lower(folded, code_point);
  }
  std::string result;
  folded.toUTF8String(result);
  return result;
}

std::uint64_t take_number(std::string_view& cursor) {
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  while (!cursor.empty() && is_ascii_digit(cursor.front())) {
    std::uint64_t digit = static_cast<std::uint64_t>(cursor.front() - '0');
    value = value > (MAX - digit) / 10 ? MAX : value * 10 + digit;
    cursor.remove_prefix(1);
  }
  return value;
}

std::strong_ordering natural_cmp(std::string_view first, std::string_view second) {
  const std::string first_folded = fold(first);
  const std::string second_folded = fold(second);
  std::string_view a = first_folded;
  std::string_view b = second_folded;
  // A byte walk is a code point walk here: UTF-8 byte order is code point order, and an
  // ASCII digit byte never occurs inside a multi-byte character.
  while (true) {
    if (b.empty()) return a.empty() ? std::strong_ordering::equal : std::strong_ordering::greater;
    if (a.empty()) return std::strong_ordering::less;
    if (is_ascii_digit(a.front()) && is_ascii_digit(b.front())) {
      std::uint64_t a_value = take_number(a);
      std::uint64_t b_value = take_number(b);
      if (a_value != b_value) return a_value <=> b_value;
      continue;
    }
    unsigned char a_byte = static_cast<unsigned char>(a.front());
    unsigned char b_byte = static_cast<unsigned char>(b.front());
    if (a_byte != b_byte) return a_byte <=> b_byte;
    a.remove_prefix(1);
    b.remove_prefix(1);
  }
}

}  // namespace halcyra::station
