/*
 * Turns UTF-8 text with styled runs into Qt layouts to measure, truncate and paint, and caches
 * them. shape_line and shape_wrapped fit the runs to the text and build a colour-free shape key
 * plus a paint key. The full key finds a finished ShapedLine or WrappedText in a two-generation
 * cache; the shape key alone finds a TextShaping shared through weak pointers, so recoloured text
 * reuses its layout. A TextShaping holds a Utf16Map, the QTextLayout and, for one line, its
 * clusters. end_frame, run after each frame, rotates the generations and evicts past the limit.
 */
#include "gui/elements/text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/elements/paint_list.h"
#include "text/text.h"

namespace halcyra::gui {

namespace {

// Decodes one UTF-8 sequence at `i`; invalid or truncated sequences give U+FFFD for one byte.
char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  len = 1;
  if (b < 0x80) return b;
  // A lead byte from F0 to F4 takes three continuation bytes, from E0 to EF two, and from C2 to DF
  // one; lead bytes 80 to C1 are invalid.
  int extra = b >= 0xf0 && b <= 0xf4 ? 3 : b >= 0xe0 ? 2 : b >= 0xc2 && b < 0xe0 ? 1 : -1;
  // A sequence whose last continuation byte would lie past the end is invalid, and only its lead
  // byte is consumed.
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return 0xfffd;
  // Keeps the lead byte's payload bits: mask 0x1f for two-byte, 0x0f for three-byte and 0x07 for
  // four-byte sequences.
  char32_t cp = b & (0x3f >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char c = byte(i + static_cast<std::size_t>(k));
    // len is still 1 here, so the byte that broke the sequence is decoded afresh as the next
    // character.
    if ((c & 0xc0) != 0x80) return 0xfffd;
    cp = cp << 6 | (c & 0x3f);
  }
  // Two-byte overlongs are already excluded by the C2 minimum. For example, E0 80 80 decodes to 0,
  // which is below 0x800, and is rejected.
  bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
  if (overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0xfffd;
  len = static_cast<std::size_t>(extra) + 1;
  return cp;
}

// Keys hold the raw bytes of values, so two keys match only for bitwise-equal values.
void append_bytes(std::string& key, const void* data, std::size_t n) {
  key.append(static_cast<const char*>(data), n);
}

// What the shaping of a text depends on. The runs cover the text exactly (see fit_runs), so
// that a key followed by its paint key is as unambiguous as the key alone.
std::string shape_key(char kind, std::string_view text, float size, std::span<const TextRun> runs,
                      float width) {
  std::string key;
  key.reserve(text.size() + 16 + runs.size() * 64);
  // The kind ('l' for a line, 'w' for wrapped text) keeps a line and a wrapped text of the same
  // text apart.
  key.push_back(kind);
  append_bytes(key, &size, sizeof size);
  append_bytes(key, &width, sizeof width);
  for (const TextRun& r : runs) {
    append_bytes(key, &r.len, sizeof r.len);
    key += r.font.family;
    // The terminator stops one family name from running into the bytes that follow it.
    key.push_back('\0');
    append_bytes(key, &r.font.weight, sizeof r.font.weight);
    key.push_back(r.font.italic ? 'i' : 'n');
  }
  key += text;
  return key;
}

// What painting shaped text adds: the runs' colours and decorations.
void append_paint_key(std::string& key, std::span<const TextRun> runs) {
  for (const TextRun& r : runs) {
    append_bytes(key, &r.color, sizeof r.color);
    if (r.background) append_bytes(key, &*r.background, sizeof *r.background);
    key.push_back(r.background ? 'b' : '-');
    if (r.underline) {
      // An underline without its own colour is keyed with a -1 sentinel colour.
      Hsla c = r.underline->color.value_or(Hsla{-1, -1, -1, -1});
      append_bytes(key, &c, sizeof c);
      append_bytes(key, &r.underline->thickness, sizeof r.underline->thickness);
      key.push_back(r.underline->wavy ? 'w' : 's');
    }
    // Each run's entry ends with '|', because an absent underline adds no bytes at all.
    key.push_back('|');
  }
}

// The runs fitted to `len` bytes: a short last run is stretched, runs past the end are cut.
std::vector<TextRun> fit_runs(std::span<const TextRun> runs, std::size_t len) {
  std::vector<TextRun> out;
  std::size_t at = 0;
  for (const TextRun& r : runs) {
    if (at >= len) break;
    TextRun piece = r;
    // Example: for runs of 3 and 5 bytes, len 6 gives 3 and 3, and len 10 gives 3 and 7 (the
    // stretch comes below).
    piece.len = std::min(r.len, len - at);
    // Zero-length runs are dropped, so no format range is ever empty.
    if (piece.len == 0) continue;
    out.push_back(piece);
    at += piece.len;
  }
  if (at < len) {
    // The copy of the last run is used only when nothing was kept, that is when the runs are empty
    // or all of zero length. Empty runs give one default run covering the text. For len 0 this
    // branch is skipped and the result is empty.
    TextRun last = runs.empty() ? TextRun{} : runs.back();
    if (!out.empty()) {
      out.back().len += len - at;
    } else {
      last.len = len;
      out.push_back(last);
    }
  }
  return out;
}

// Text is laid out in pieces of about this many UTF-16 units, cut at grapheme boundaries:
// Qt measures a cursor position from the start of its script run and line, so runs and
// lines of bounded length keep measuring a whole line linear in its length.
constexpr int PIECE_UNITS = 256;

// The ends of the pieces of `text`, the last one its length.
std::vector<int> piece_ends(const QString& text) {
  std::vector<int> ends;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  // Each candidate lies PIECE_UNITS past the last end and moves forward to a grapheme boundary.
  // For 600 units with no cluster across 256 or 512, the ends are 256, 512 and 600. Text up to 256
  // units gives only its length.
  for (int next = PIECE_UNITS; next < text.size(); next = ends.back() + PIECE_UNITS) {
    graphemes.setPosition(next);
    // toNextBoundary returns -1 when no boundary follows.
    if (!graphemes.isAtBoundary() && graphemes.toNextBoundary() < 0) break;
    // A boundary at the text's end is not pushed here, so the length is never listed twice.
    if (graphemes.position() >= text.size()) break;
    ends.push_back(static_cast<int>(graphemes.position()));
  }
  ends.push_back(static_cast<int>(text.size()));
  return ends;
}

// `formats` with each range cut where a piece ends.
QList<QTextLayout::FormatRange> cut_at(const QList<QTextLayout::FormatRange>& formats,
                                       const std::vector<int>& ends) {
  QList<QTextLayout::FormatRange> cut;
  auto end = ends.begin();
  for (const QTextLayout::FormatRange& range : formats) {
    int start = range.start;
    const int stop = range.start + range.length;
    while (end != ends.end() && *end <= start) ++end;
    // Example: a range from 200 to 600 with ends 256, 512 and 600 becomes 200–256, 256–512 and
    // 512–600; an end equal to stop does not cut.
    for (; end != ends.end() && *end < stop; ++end) {
      cut.append({start, *end - start, range.format});
      start = *end;
    }
    cut.append({start, stop - start, range.format});
  }
  return cut;
}

// The start of each cluster on the one line of `layout`. The drawn line measures each cursor
// position from its start, which costs the square of the length over the whole line. The
// positions are taken from a second layout of the same text and formats with a line per piece
// instead: each line is measured from its own start and placed after the ones before it.
std::vector<ShapedGlyph> measure_glyphs(const QTextLayout& layout, const Utf16Map& map) {
  const int length = static_cast<int>(map.text().size());
  QTextLayout measured(map.text(), layout.font());
  QTextOption option = layout.textOption();
  option.setWrapMode(QTextOption::WrapAnywhere);  // lines end where the pieces do
  measured.setTextOption(option);
  // These are the formats already cut at piece ends.
  measured.setFormats(layout.formats());
  measured.beginLayout();
  int start = 0;
  for (int end : piece_ends(map.text())) {
    QTextLine piece = measured.createLine();
    // createLine gives an invalid line once the text is used up.
    if (!piece.isValid()) break;
    // The column count makes each line hold exactly its piece.
    piece.setNumColumns(end - start);
    start = end;
  }
  measured.endLayout();

  std::vector<ShapedGlyph> glyphs;
  int line_index = 0;
  QTextLine line = measured.lineAt(0);
  qreal offset = 0;
  for (int pos = 0; pos < length;) {
    // Moves to the line that holds pos and adds each finished line's width to offset. abs keeps
    // the width positive where the end's x lies left of the start's.
    while (pos >= line.textStart() + line.textLength() && line_index + 1 < measured.lineCount()) {
      offset += std::abs(line.cursorToX(line.textStart() + line.textLength()) -
                         line.cursorToX(line.textStart()));
      line = measured.lineAt(++line_index);
    }
    glyphs.push_back({static_cast<float>(offset + line.cursorToX(pos)), map.to_utf8(pos)});
    // nextCursorPosition steps over a whole cluster, so each cluster gets one entry. The break
    // stops the loop if the position cannot advance.
    int next = measured.nextCursorPosition(pos);
    if (next <= pos) break;
    pos = next;
  }
  return glyphs;
}

}  // namespace

// The glyphs are filled only for unwrapped text. The fingerprint adds the resolved system family
// to the key, because the key names the system font only by its placeholder.
struct TextShaping {
  TextShaping(const TextSystem& system, std::string_view shaped, float size,
              std::span<const TextRun> runs, std::optional<float> wrap_width,
              const std::string& key);

  std::string text;
  float font_size;
  Utf16Map map;
  QTextLayout layout;
  std::vector<ShapedGlyph> glyphs;  // of a single line
  std::uint64_t fingerprint;
};

TextShaping::TextShaping(const TextSystem& system, std::string_view shaped, float size,
                         std::span<const TextRun> runs, std::optional<float> wrap_width,
                         const std::string& key)
    : text(shaped),
      font_size(size),
      map(text),
      layout(map.text(), system.qfont(runs.empty() ? Font{} : runs.front().font, size)),
      fingerprint(Fingerprint('t').add(key).add(system.system_font_family()).value()) {
  QTextOption option;
  option.setWrapMode(wrap_width ? QTextOption::WordWrap : QTextOption::NoWrap);
  // Design metrics match the unhinted fonts from qfont, so advances do not depend on the screen.
  option.setUseDesignMetrics(true);
  layout.setTextOption(option);
  // No foreground: the glyphs take the painter's pen, so that the shaping serves any colour.
  QList<QTextLayout::FormatRange> formats;
  std::size_t at = 0;
  for (const TextRun& r : runs) {
    QTextLayout::FormatRange range;
    range.start = map.to_utf16(at);
    range.length = map.to_utf16(at + r.len) - range.start;
    // The run that reaches the end of the bytes spans to the end of the UTF-16 text.
    if (at + r.len >= text.size()) range.length = static_cast<int>(map.text().size()) - range.start;
    range.format.setFont(system.qfont(r.font, font_size));
    formats.append(range);
    at += r.len;
  }
  // Format boundaries at piece ends keep the layout's runs no longer than a piece, as
  // measure_glyphs needs.
  layout.setFormats(cut_at(formats, piece_ends(map.text())));
  layout.setCacheEnabled(true);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    if (wrap_width) {
      // A negative wrap width is clamped to 0, which puts as little as possible on each line.
      line.setLineWidth(std::max(0.0f, *wrap_width));
    } else {
      // One column more than the text is long keeps all of it on a single line.
      line.setNumColumns(static_cast<int>(map.text().size()) + 1);
    }
  }
  layout.endLayout();
  // Wrapped text keeps no glyph list, so only ShapedLine offers glyphs.
  if (!wrap_width) glyphs = measure_glyphs(layout, map);
}

Utf16Map::Utf16Map(std::string_view utf8) {
  text_.reserve(static_cast<qsizetype>(utf8.size()));
  byte_of_unit_.reserve(utf8.size() + 1);
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t len;
    char32_t cp = decode(utf8, i, len);
    // A code point above the BMP takes a surrogate pair, and both units map to its first byte.
    // Example: "a€😀" gives byte_of_unit_ [0, 1, 4, 4, 8].
    if (cp >= 0x10000) {
      text_.append(QChar(QChar::highSurrogate(cp)));
      text_.append(QChar(QChar::lowSurrogate(cp)));
      byte_of_unit_.push_back(i);
      byte_of_unit_.push_back(i);
    } else {
      text_.append(QChar(static_cast<char16_t>(cp)));
      byte_of_unit_.push_back(i);
    }
    i += len;
  }
  // The end entry lets the text's length map back and forth.
  byte_of_unit_.push_back(utf8.size());
}

std::size_t Utf16Map::to_utf8(int utf16) const {
  if (utf16 < 0) return 0;
  // With [0, 1, 4, 4, 8], position 3, the low surrogate, gives byte 4; positions past the end give
  // 8, and negative ones give 0.
  auto i = std::min(static_cast<std::size_t>(utf16), byte_of_unit_.size() - 1);
  return byte_of_unit_[i];
}

int Utf16Map::to_utf16(std::size_t utf8) const {
  // One less than the first unit starting after the byte is the last unit starting at or before
  // it. With [0, 1, 4, 4, 8], byte 2 gives unit 1, and byte 5 gives unit 3, which the loop steps
  // back to 2.
  auto it = std::upper_bound(byte_of_unit_.begin(), byte_of_unit_.end(), utf8);
  int unit = static_cast<int>(it - byte_of_unit_.begin()) - 1;
  // The first unit of the character that holds the byte.
  while (unit > 0 && byte_of_unit_[static_cast<std::size_t>(unit - 1)] ==
                         byte_of_unit_[static_cast<std::size_t>(unit)])
    --unit;
  return std::max(unit, 0);
}

TextSystem::TextSystem() : system_family_(QGuiApplication::font().family().toStdString()) {}

void TextSystem::set_system_font_family(std::string family) {
  system_family_ = std::move(family);
  // Every cache is cleared, because the keys name ".SystemUIFont" rather than the family it
  // resolves to, so cached layouts would keep the old family.
  current_.clear();
  previous_.clear();
  shapings_.clear();
}

QFont TextSystem::qfont(const Font& font, float size) const {
  QFont f(QString::fromStdString(font.family == SYSTEM_UI_FONT ? system_family_ : font.family));
  // Example: size 13.5 gives 14 pixels, and 0.4 gives at least 1.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  // The weight is clamped to Qt's range of 1 to 1000.
  f.setWeight(static_cast<QFont::Weight>(std::clamp(static_cast<int>(font.weight), 1, 1000)));
  f.setItalic(font.italic);
  // Unhinted outlines give the same advances at every scale and on every machine.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

template <typename T>
std::shared_ptr<const T> TextSystem::cached(const std::string& key) {
  if (auto it = current_.find(key); it != current_.end())
    return std::static_pointer_cast<const T>(it->second);
  // A hit from the previous frame is copied into current_, so it counts as used this frame when
  // end_frame runs.
  if (auto it = previous_.find(key); it != previous_.end()) {
    auto value = it->second;
    current_.emplace(key, value);
    return std::static_pointer_cast<const T>(value);
  }
  return nullptr;
}

void TextSystem::store(std::string key, std::shared_ptr<const void> value) {
  // emplace keeps an existing entry; store is called only after a miss.
  current_.emplace(std::move(key), std::move(value));
}

std::shared_ptr<const TextShaping> TextSystem::shaping(const std::string& key,
                                                       std::string_view text, float font_size,
                                                       std::span<const TextRun> runs,
                                                       std::optional<float> wrap_width) {
  // On a miss, operator[] inserts an empty weak entry, lock fails, and the new shaping is put
  // there. end_frame erases the entries whose shapings died.
  std::weak_ptr<const TextShaping>& entry = shapings_[key];
  if (auto shared = entry.lock()) return shared;
  auto made = std::make_shared<const TextShaping>(*this, text, font_size, runs, wrap_width, key);
  entry = made;
  return made;
}

std::shared_ptr<const ShapedLine> TextSystem::shape_line(std::string_view text, float font_size,
                                                         std::span<const TextRun> runs) {
  // The fitted runs cover the text exactly, so the key and the painting see the same runs.
  std::vector<TextRun> fitted = fit_runs(runs, text.size());
  const std::string shaped = shape_key('l', text, font_size, fitted, 0);
  std::string key = shaped;
  append_paint_key(key, fitted);
  // The full key includes colours and decorations; the shaping below is found by the colour-free
  // part alone.
  if (auto hit = cached<ShapedLine>(key)) return hit;
  auto line = std::make_shared<const ShapedLine>(
      shaping(shaped, text, font_size, fitted, std::nullopt), std::move(fitted));
  store(std::move(key), line);
  return line;
}

std::shared_ptr<const WrappedText> TextSystem::shape_wrapped(std::string_view text, float font_size,
                                                             std::span<const TextRun> runs,
                                                             float wrap_width) {
  std::vector<TextRun> fitted = fit_runs(runs, text.size());
  // The wrap width is part of the shape key, so each width gets its own layout.
  const std::string shaped = shape_key('w', text, font_size, fitted, wrap_width);
  std::string key = shaped;
  append_paint_key(key, fitted);
  if (auto hit = cached<WrappedText>(key)) return hit;
  auto wrapped = std::make_shared<const WrappedText>(
      shaping(shaped, text, font_size, fitted, wrap_width), std::move(fitted));
  store(std::move(key), wrapped);
  return wrapped;
}

TextSystem::Truncated TextSystem::truncate_line(std::string_view text, float font_size,
                                                const TextRun& style, float width,
                                                std::string_view ellipsis) {
  // Only a start of the text that is wider than `width` is shaped: at first as many
  // characters as fit at a fifth of the font size each, twice as many while that still fits
  // (marks and other characters of no width).
  TextRun run = style;
  // Example: width 100 at font size 10 gives 100 / 2 + 8 = 58, then 116 and 232 characters until a
  // prefix overflows. Each prefix tried is shaped and cached.
  std::size_t count = static_cast<std::size_t>(std::max(0.0f, width) / (0.2f * font_size)) + 8;
  for (;;) {
    const std::string_view start = text::first_chars(text, count);
    run.len = start.size();
    auto shaped = shape_line(start, font_size, std::span(&run, 1));
    // The loop ends when the prefix is the whole text, whether or not it fits, or when the prefix
    // is wider than width; the other overload then decides. The 0.01 absorbs rounding.
    if (start.size() == text.size() || shaped->width() > width + 0.01f)
      return truncate_line(std::move(shaped), width, ellipsis);
    count *= 2;
  }
}

TextSystem::Truncated TextSystem::truncate_line(std::shared_ptr<const ShapedLine> full, float width,
                                                std::string_view ellipsis) {
  if (full->width() <= width + 0.01f) return {std::move(full), false};
  // The ellipsis and the cut text take the first run's style only.
  TextRun run = full->runs().empty() ? TextRun{} : full->runs().front();
  run.len = ellipsis.size();
  float mark_width = shape_line(ellipsis, full->font_size(), std::span(&run, 1))->width();
  // The longest prefix ending on a cluster boundary that leaves room for the ellipsis.
  std::size_t keep = 0;
  // The ellipsis goes where the dropped cluster began. Example: clusters at x 0, 6, 12 and 18, an
  // ellipsis 10 wide and width 25 give keep 2, so "ab…" ends at 22. If even the first cluster
  // fails, only the ellipsis remains.
  for (const ShapedGlyph& g : full->glyphs()) {
    if (g.x + mark_width > width + 0.01f) break;
    keep = g.index;
  }
  std::string cut = full->text().substr(0, keep);
  cut += ellipsis;
  run.len = cut.size();
  return {shape_line(cut, full->font_size(), std::span(&run, 1)), true};
}

void TextSystem::end_frame() {
  std::size_t unused = 0;
  // Counts the older entries that were not used this frame.
  for (const auto& entry : previous_) unused += !current_.contains(entry.first);
  // Example: 1500 entries used this frame plus 600 unused ones exceed 2048, so the unused ones go
  // unless something else holds them.
  const bool full = current_.size() + unused > CACHE_LIMIT;
  while (!previous_.empty()) {
    auto node = previous_.extract(previous_.begin());
    // Keys that current_ already holds fail to insert and are dropped, because current_ has the
    // same value.
    if (!full || node.mapped().use_count() > 1) current_.insert(std::move(node));
  }
  // Untouched entries ride along each frame while the cache stays under the limit.
  previous_ = std::move(current_);
  current_.clear();
  std::erase_if(shapings_, [](const auto& entry) { return entry.second.expired(); });
}

ShapedTextBase::ShapedTextBase(std::shared_ptr<const TextShaping> shaping,
                               std::vector<TextRun> runs)
    : shaping_(std::move(shaping)), runs_(std::move(runs)) {
  // With no runs, all_of is true and front() is never called.
  one_color_ =
      std::ranges::all_of(runs_, [&](const TextRun& r) { return r.color == runs_.front().color; });
  std::string paint_key;
  append_paint_key(paint_key, runs_);
  // Equal shaping and equal paint keys give an equal hash.
  fingerprint_ = Fingerprint('t').add(shaping_->fingerprint).add(paint_key).value();
}

const std::string& ShapedTextBase::text() const {
  return shaping_->text;
}

float ShapedTextBase::font_size() const {
  return shaping_->font_size;
}

int ShapedTextBase::line_count() const {
  return shaping_->layout.lineCount();
}

float ShapedTextBase::line_width(int i) const {
  return static_cast<float>(shaping_->layout.lineAt(i).naturalTextWidth());
}

void ShapedTextBase::paint_line(QPainter& painter, int i, Point origin, float top,
                                float line_height) const {
  const QTextLayout& layout = shaping_->layout;
  const Utf16Map& map = shaping_->map;
  QTextLine line = layout.lineAt(i);
  float font_box = static_cast<float>(line.ascent() + line.descent());
  // The font box is centred in the line box. Example: line height 20 with ascent 12 and descent 4
  // puts the box 2 below top.
  float y = origin.y + top + (line_height - font_box) / 2;
  // Subtracting the line's own layout position draws line i at origin plus top, not where the
  // layout placed it.
  QPointF at(origin.x - line.x(), y - line.y());
  const int line_start = line.textStart(), line_end = line.textStart() + line.textLength();
  // The UTF-16 range on this line of the run of `len` bytes from `byte`.
  auto span = [&](std::size_t byte, std::size_t len) {
    // Clips a run's UTF-16 range to this line. A run that reaches the end of the bytes extends to
    // the end of the UTF-16 text.
    const int end = byte + len >= text().size() ? static_cast<int>(map.text().size())
                                                : map.to_utf16(byte + len);
    return std::pair(std::max(map.to_utf16(byte), line_start), std::min(end, line_end));
  };
  std::size_t byte = 0;
  for (const TextRun& r : runs_) {
    auto [from, to] = span(byte, r.len);
    byte += r.len;
    // Backgrounds and underlines are painted before any glyphs, so the glyphs lie over them.
    if (to <= from || (!r.background && !r.underline)) continue;
    float x0 = static_cast<float>(line.cursorToX(from)),
          x1 = static_cast<float>(line.cursorToX(to));
    // For right-to-left text, the end's x can lie left of the start's.
    if (x1 < x0) std::swap(x0, x1);
    if (r.background) {
      // The background fills the whole line box, not only the font box.
      painter.fillRect(QRectF(origin.x + x0, origin.y + top, x1 - x0, line_height),
                       to_qcolor(*r.background));
    }
    if (r.underline) {
      QFontMetricsF metrics(layout.font());
      float baseline = y + static_cast<float>(line.ascent());
      // The underline position is taken below the baseline, from the layout's default font for
      // every run.
      float under = baseline + static_cast<float>(metrics.underlinePos());
      QColor color = to_qcolor(r.underline->color.value_or(r.color));
      float thickness = r.underline->thickness;
      if (!r.underline->wavy) {
        painter.fillRect(QRectF(origin.x + x0, under, x1 - x0, thickness), color);
      } else {
        // A zigzag of two-point steps between the underline and twice its thickness below.
        QPainterPath wave;
        wave.moveTo(origin.x + x0, under);
        bool down = true;
        for (float x = x0 + 2; x <= x1; x += 2, down = !down)
          wave.lineTo(origin.x + x, under + (down ? 2 * thickness : 0));
        painter.strokePath(wave, QPen(color, thickness));
      }
    }
  }
  // The glyphs take the pen's colour: the whole line at once in one colour, else run by run.
  const QPen pen = painter.pen();
  if (one_color_) {
    painter.setPen(to_qcolor(runs_.empty() ? Hsla{} : runs_.front().color));
    line.draw(&painter, at);
  } else {
    byte = 0;
    for (const TextRun& r : runs_) {
      auto [from, to] = span(byte, r.len);
      byte += r.len;
      if (to <= from) continue;
      painter.setPen(to_qcolor(r.color));
      // glyphRuns limits drawing to this run's range, so each run gets its own pen.
      for (const QGlyphRun& glyphs : line.glyphRuns(from, to - from))
        painter.drawGlyphRun(at, glyphs);
    }
  }
  painter.setPen(pen);
}

ShapedLine::ShapedLine(std::shared_ptr<const TextShaping> shaping, std::vector<TextRun> runs)
    : ShapedTextBase(std::move(shaping), std::move(runs)) {
  QTextLine line = shaping_->layout.lineAt(0);
  width_ = static_cast<float>(line.naturalTextWidth());
  ascent_ = static_cast<float>(line.ascent());
  descent_ = static_cast<float>(line.descent());
}

std::span<const ShapedGlyph> ShapedLine::glyphs() const {
  return shaping_->glyphs;
}

float ShapedLine::x_for_index(std::size_t index) const {
  // A byte inside a cluster maps to the start of the next cluster.
  for (const ShapedGlyph& g : glyphs())
    if (g.index >= index) return g.x;
  return width_;
}

std::size_t ShapedLine::index_for_x(float x) const {
  // Any x inside a cluster gives that cluster's start, not the nearer edge.
  for (auto it = glyphs().rbegin(); it != glyphs().rend(); ++it)
    if (it->x <= x) return it->index;
  return 0;
}

float ShapedLine::caret_x(std::size_t index) const {
  // Measures one position on the drawn line itself rather than looking it up in the glyph list.
  return static_cast<float>(shaping_->layout.lineAt(0).cursorToX(shaping_->map.to_utf16(index)));
}

void ShapedLine::paint(QPainter& painter, Point origin, float line_height) const {
  paint_line(painter, 0, origin, 0, line_height);
}

WrappedText::WrappedText(std::shared_ptr<const TextShaping> shaping, std::vector<TextRun> runs)
    : ShapedTextBase(std::move(shaping), std::move(runs)) {
  // With no lines, the width stays 0.
  for (int i = 0; i < line_count(); ++i) width_ = std::max(width_, line_width(i));
}

std::vector<std::string> WrappedText::line_texts() const {
  std::vector<std::string> out;
  for (int i = 0; i < line_count(); ++i) {
    QTextLine line = shaping_->layout.lineAt(i);
    // The UTF-16 ends of each line are turned back into byte offsets of the stored text.
    std::size_t from = shaping_->map.to_utf8(line.textStart());
    std::size_t to = shaping_->map.to_utf8(line.textStart() + line.textLength());
    out.push_back(text().substr(from, to - from));
  }
  return out;
}

void WrappedText::paint(QPainter& painter, Point origin, float line_height, float width,
                        TextAlign align, std::optional<int> lines) const {
  // A count of 0 or less paints nothing.
  int count = lines ? std::min(*lines, line_count()) : line_count();
  for (int i = 0; i < count; ++i) {
    float free = width - line_width(i);
    float dx = align == TextAlign::Center ? free / 2 : align == TextAlign::Right ? free : 0;
    paint_line(painter, i, {origin.x + dx, origin.y}, static_cast<float>(i) * line_height,
               line_height);
  }
}

}  // namespace halcyra::gui
