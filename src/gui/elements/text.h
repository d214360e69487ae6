#pragma once
// Text on Qt: lines shaped with QTextLayout, their glyph positions with UTF-8 byte indices,
// wrapping, one-line truncation with "…", painting, and a cache of shaped text.

#include <QFont>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/elements/color.h"
#include "gui/elements/style.h"
#include "gui/runtime/geometry.h"

class QPainter;

namespace halcyra::gui {

struct Font {
  std::string family = SYSTEM_UI_FONT;
  float weight = 400;
  bool italic = false;
  friend bool operator==(const Font&, const Font&) = default;
};

// A stretch of `len` bytes of the text with one font, colour and decoration.
struct TextRun {
  std::size_t len = 0;
  Font font;
  Hsla color;
  std::optional<Hsla> background;
  std::optional<Underline> underline;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The start of one cluster (what the caret can stand before) on a shaped line.
struct ShapedGlyph {
  float x = 0;
  std::size_t index = 0;  // UTF-8 byte offset of the cluster's first character
};

// UTF-8 byte offsets and UTF-16 positions of one text, both ways. Bytes that are not
// UTF-8 become U+FFFD one by one.
class Utf16Map {
 public:
  explicit Utf16Map(std::string_view utf8);
  const QString& text() const { return text_; }
  // The byte offset of a UTF-16 position (the text's length for the end).
  std::size_t to_utf8(int utf16) const;
  // The UTF-16 position of the character that holds byte `utf8`.
  int to_utf16(std::size_t utf8) const;

 private:
  QString text_;
  std::vector<std::size_t> byte_of_unit_;  // one per UTF-16 unit, plus the end
};

class ShapedLine;
class WrappedText;
// A text's glyphs laid out without its colours and decorations, which are painted over them.
struct TextShaping;

class TextSystem {
 public:
  TextSystem();
  // The family that ".SystemUIFont" stands for; the desktop's interface font by default.
  void set_system_font_family(std::string family);
  const std::string& system_font_family() const { return system_family_; }
  QFont qfont(const Font& font, float size) const;

  // `text` as one line; the runs cover it (a last run is stretched or cut to fit).
  std::shared_ptr<const ShapedLine> shape_line(std::string_view text, float font_size,
                                               std::span<const TextRun> runs);
  // `text` broken into lines no wider than `wrap_width` where it can be.
  std::shared_ptr<const WrappedText> shape_wrapped(std::string_view text, float font_size,
                                                   std::span<const TextRun> runs, float wrap_width);

  struct Truncated {
    std::shared_ptr<const ShapedLine> line;
    bool cut = false;
  };
  // One line of at most `width`, cut at a grapheme boundary and ended with `ellipsis`
  // when the whole text does not fit.
  Truncated truncate_line(std::string_view text, float font_size, const TextRun& style, float width,
                          std::string_view ellipsis = "…");
  // The same for a line shaped already with one run.
  Truncated truncate_line(std::shared_ptr<const ShapedLine> full, float width,
                          std::string_view ellipsis = "…");

  // Keeps everything while the cache holds at most CACHE_LIMIT texts, so that a view shown
  // again finds its text shaped; beyond that, forgets what neither this frame nor the one
  // before it used, unless something still holds it (a tree kept for later frames).
  void end_frame();
  static constexpr std::size_t CACHE_LIMIT = 2048;
  std::size_t cached_count() const { return current_.size() + previous_.size(); }

 private:
  template <typename T>
  std::shared_ptr<const T> cached(const std::string& key);
  void store(std::string key, std::shared_ptr<const void> value);
  // The shaping of `key` that a cached text holds, or a new one.
  std::shared_ptr<const TextShaping> shaping(const std::string& key, std::string_view text,
                                             float font_size, std::span<const TextRun> runs,
                                             std::optional<float> wrap_width);

  std::string system_family_;
  std::unordered_map<std::string, std::shared_ptr<const void>> current_;
  std::unordered_map<std::string, std::shared_ptr<const void>> previous_;
  // The shapings of the cached texts by their colour-free keys: text shaped again in other
  // colours (a hover, each frame of a theme blend) shares its shaping.
  std::unordered_map<std::string, std::weak_ptr<const TextShaping>> shapings_;
};

// Shaped text in the colours of its runs. Always held by a shared pointer (the text system
// makes it).
class ShapedTextBase : public std::enable_shared_from_this<ShapedTextBase> {
 public:
  ShapedTextBase(std::shared_ptr<const TextShaping> shaping, std::vector<TextRun> runs);
  virtual ~ShapedTextBase() = default;
  const std::string& text() const;
  float font_size() const;
  std::span<const TextRun> runs() const { return runs_; }
  // A hash of everything the painted text depends on: equal for text that paints the same.
  std::uint64_t fingerprint() const { return fingerprint_; }

 protected:
  // Paints line `i` with its font box centred in a line box of `line_height` at `top`.
  void paint_line(QPainter& painter, int i, Point origin, float top, float line_height) const;
  float line_width(int i) const;
  int line_count() const;

  std::shared_ptr<const TextShaping> shaping_;
  std::vector<TextRun> runs_;
  bool one_color_ = true;
  std::uint64_t fingerprint_ = 0;
};

class ShapedLine : public ShapedTextBase {
 public:
  ShapedLine(std::shared_ptr<const TextShaping> shaping, std::vector<TextRun> runs);
  float width() const { return width_; }
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }
  // In line order: the first at x 0, one per cluster.
  std::span<const ShapedGlyph> glyphs() const;
  // The x of the first glyph whose index is at least `index`; the width when none is.
  float x_for_index(std::size_t index) const;
  // The index of the last glyph, from the end, whose x is at most `x`; 0 when none is.
  std::size_t index_for_x(float x) const;
  // The caret x of a byte offset as Qt places it (for right-to-left text too).
  float caret_x(std::size_t index) const;
  // Paints the line with its top-left corner at `origin` in a line box of `line_height`.
  void paint(QPainter& painter, Point origin, float line_height) const;

 private:
  float width_ = 0;
  float ascent_ = 0;
  float descent_ = 0;
};

class WrappedText : public ShapedTextBase {
 public:
  WrappedText(std::shared_ptr<const TextShaping> shaping, std::vector<TextRun> runs);
  using ShapedTextBase::line_count;
  // The widest line.
  float width() const { return width_; }
  // The text of each line, as broken (UTF-8).
  std::vector<std::string> line_texts() const;
  // Paints the first `lines` lines (all when absent), each `line_height` below the last,
  // aligned within `width`.
  void paint(QPainter& painter, Point origin, float line_height, float width, TextAlign align,
             std::optional<int> lines = std::nullopt) const;

 private:
  float width_ = 0;
};

}  // namespace halcyra::gui
