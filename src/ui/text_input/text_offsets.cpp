/*
 * Implements the offset helpers over UTF-8 text with ICU: single characters are stepped with the
 * U8_NEXT macro, grapheme and word stops come from break iterators opened directly on the UTF-8
 * bytes. UTF-16 conversion walks from the start one character at a time, counting bytes and units
 * together until its stop condition holds. Word motion first lists every segment between word
 * boundaries that holds an alphanumeric character, then scans that list. When ICU fails to open an
 * iterator, grapheme steps fall back to single characters and the word list comes back empty, so
 * word moves go to 0 or to the text's end.
 */
#include "ui/text_input/text_offsets.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace halcyra::ui::text_input {
namespace {

struct Character {
  std::size_t bytes;
  std::size_t utf16_units;
};

// The character at `at`; a byte that starts no valid sequence counts as one unit, as Qt
// shows it (U+FFFD).
Character character_at(std::string_view text, std::size_t at) {
  std::int32_t i = static_cast<std::int32_t>(at);
  UChar32 c;
  U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
  // Code points above U+FFFF take a surrogate pair; an ill-formed sequence sets c negative and
  // counts one unit. E.g. U+1F600 at byte 0 moves i from 0 to 4 and gives {4, 2}.
  return {static_cast<std::size_t>(i) - at, c > 0xFFFF ? 2u : 1u};
}

struct Position {
  std::size_t bytes = 0;
  std::size_t units = 0;
};

// Steps over whole characters from the start until `stop` holds or the text ends.
template <typename Stop>
Position walk(std::string_view text, Stop stop) {
  Position at;
  // Checks stop before each step, so a stop inside a character is only met at that character's
  // end. E.g. in "aé" (3 bytes) a byte offset of 2 walks to bytes 3, units 2, counting é whole.
  while (at.bytes < text.size() && !stop(at)) {
    const Character c = character_at(text, at.bytes);
    at.bytes += c.bytes;
    at.units += c.utf16_units;
  }
  return at;
}

struct BreakIteratorCloser {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
struct TextCloser {
  void operator()(UText* text) const { utext_close(text); }
};

// ICU iterates the UTF-8 bytes in place, so its indices are byte offsets.
class Breaks {
 public:
  // ICU calls do nothing once status holds an error, so the single check after both opens covers a
  // failure in either.
  Breaks(UBreakIteratorType type, std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // Passing nullptr makes ICU allocate the UText, freed by TextCloser; ICU reads the bytes in
    // place, so the text must outlive this object.
    text_.reset(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
    // The empty locale string selects ICU's root rules; the text is attached just below.
    iterator_.reset(ubrk_open(type, "", nullptr, 0, &status));
    if (U_SUCCESS(status)) ubrk_setUText(iterator_.get(), text_.get(), &status);
    ok_ = U_SUCCESS(status);
  }
  bool ok() const { return ok_; }
  // The last boundary before `offset`, or the first after it.
  std::optional<std::size_t> preceding(std::size_t offset) const {
    // ICU takes int32 offsets; UBRK_DONE, meaning no boundary on that side, becomes nullopt.
    return done_or(ubrk_preceding(iterator_.get(), static_cast<std::int32_t>(offset)));
  }
  std::optional<std::size_t> following(std::size_t offset) const {
    return done_or(ubrk_following(iterator_.get(), static_cast<std::int32_t>(offset)));
  }
  // All boundaries in text order, both ends included.
  std::vector<std::size_t> all() const {
    std::vector<std::size_t> out;
    // ubrk_first gives 0 and ubrk_next runs on until UBRK_DONE, so a non-empty text lists 0 first
    // and its length last; an empty text lists only 0.
    for (std::int32_t b = ubrk_first(iterator_.get()); b != UBRK_DONE;
         b = ubrk_next(iterator_.get()))
      out.push_back(static_cast<std::size_t>(b));
    return out;
  }

 private:
  static std::optional<std::size_t> done_or(std::int32_t boundary) {
    if (boundary == UBRK_DONE) return std::nullopt;
    return static_cast<std::size_t>(boundary);
  }
  std::unique_ptr<UText, TextCloser> text_;
  std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator_;
  bool ok_ = false;
};

bool is_alphanumeric(UChar32 c) {
  // Letters in the broad sense (the Alphabetic property), or decimal digits, letter numbers and
  // other numbers.
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto category = static_cast<UCharCategory>(u_charType(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

bool holds_alphanumeric(std::string_view segment) {
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(segment.size());
  while (i < length) {
    UChar32 c;
    U8_NEXT(segment.data(), i, length, c);
    // An ill-formed sequence leaves c negative and is skipped rather than passed to the property
    // lookups.
    if (c >= 0 && is_alphanumeric(c)) return true;
  }
  return false;
}

std::vector<ByteRange> words(std::string_view text) {
  std::vector<ByteRange> out;
  Breaks breaks(UBRK_WORD, text);
  if (!breaks.ok()) return out;
  const std::vector<std::size_t> bounds = breaks.all();
  // Pairs neighbouring boundaries into segments and drops those of spaces or punctuation. E.g.
  // "foo, bar" has bounds 0, 3, 4, 5, 8 and keeps {0,3} and {5,8}.
  for (std::size_t i = 1; i < bounds.size(); ++i) {
    ByteRange segment{bounds[i - 1], bounds[i]};
    if (holds_alphanumeric(text.substr(segment.start, segment.length()))) out.push_back(segment);
  }
  return out;
}

}  // namespace

std::size_t utf16_from_byte(std::string_view text, std::size_t byte_offset) {
  return walk(text, [byte_offset](const Position& at) { return at.bytes >= byte_offset; }).units;
}

std::size_t byte_from_utf16(std::string_view text, std::size_t utf16_offset) {
  return walk(text, [utf16_offset](const Position& at) { return at.units >= utf16_offset; }).bytes;
}

std::size_t previous_grapheme_start(std::string_view text, std::size_t offset) {
  // Clamping first makes an offset past the end step back from the end.
  offset = std::min(offset, text.size());
  if (offset == 0) return 0;
  Breaks breaks(UBRK_CHARACTER, text);
  // The fallback goes to the start of the character holding offset − 1, one code point back.
  if (!breaks.ok()) return clamp_to_character(text, offset - 1);
  // preceding gives the last boundary below offset, so an offset inside a cluster goes to that
  // cluster's start.
  return breaks.preceding(offset).value_or(0);
}

std::size_t next_grapheme_start(std::string_view text, std::size_t offset) {
  // No boundary follows the end, so the end is returned without opening ICU.
  if (offset >= text.size()) return text.size();
  Breaks breaks(UBRK_CHARACTER, text);
  // The fallback steps one code point, or one ill-formed byte, forward.
  if (!breaks.ok()) return offset + character_at(text, offset).bytes;
  return breaks.following(offset).value_or(text.size());
}

std::size_t previous_word_start(std::string_view text, std::size_t offset) {
  std::size_t start = 0;
  for (const ByteRange& word : words(text)) {
    // Words come in text order, so the first word starting at or after offset ends the scan; a
    // word holding offset still counts. In "foo, bar", offset 6 gives 5 and offset 5 gives 0.
    if (word.start >= offset) break;
    start = word.start;
  }
  return start;
}

std::size_t next_word_end(std::string_view text, std::size_t offset) {
  for (const ByteRange& word : words(text))
    if (word.end > offset) return word.end;
  return text.size();
}

std::size_t clamp_to_character(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  // UTF-8 trail bytes have the form 10xxxxxx; stepping back over them stops on the lead byte.
  // Offsets 0 and the length are left as they are.
  while (offset > 0 && offset < text.size() && U8_IS_TRAIL(static_cast<std::uint8_t>(text[offset])))
    --offset;
  return offset;
}

}  // namespace halcyra::ui::text_input
