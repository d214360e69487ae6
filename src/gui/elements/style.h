#pragma once
// Styles of elements and the builder that sets them:
// `div().relative().w(44).h_full().flex().flex_row().items_center().gap(12).px(6).rounded(10)`.
// Sizes are logical points; `relative(f)` is a fraction of the parent.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/elements/color.h"
#include "gui/runtime/geometry.h"

namespace halcyra::gui {

// A length: automatic, points, or a fraction of the parent's matching size.
struct Length {
  enum class Kind { Auto, Points, Fraction };
  Kind kind = Kind::Auto;
  float value = 0;

  constexpr Length() = default;
  // Not explicit: a bare number is a length in points wherever styles take one.
  constexpr Length(float points) : kind(Kind::Points), value(points) {}
  constexpr Length(int points) : kind(Kind::Points), value(static_cast<float>(points)) {}
  constexpr Length(double points) : kind(Kind::Points), value(static_cast<float>(points)) {}
  static constexpr Length fraction(float f) {
    Length l;
    l.kind = Kind::Fraction;
    l.value = f;
    return l;
  }
  bool is_auto() const { return kind == Kind::Auto; }
  // Points, or the fraction of `parent` when that is known; none for auto.
  std::optional<float> resolve(std::optional<float> parent) const {
    if (kind == Kind::Points) return value;
    if (kind == Kind::Fraction && parent) return value * *parent;
    return std::nullopt;
  }
  friend bool operator==(Length, Length) = default;
};

constexpr Length relative(float fraction) {
  return Length::fraction(fraction);
}
constexpr Length auto_length() {
  return {};
}

enum class Display { Block, Flex, None };
enum class Position { Relative, Absolute };
enum class FlexDirection { Row, Column };
enum class Align { Start, Center, End, Stretch };
enum class Justify { Start, Center, End, SpaceBetween };
enum class Overflow { Visible, Hidden, Scroll };
enum class Cursor { Default, PointingHand, Text, ResizeRow, ResizeColumn };

// What the layout engine reads.
struct LayoutStyle {
  Display display = Display::Block;
  Position position = Position::Relative;
  Edges<Length> inset;
  Length width, height;
  Length min_width, min_height;  // auto: the automatic minimum of flex items
  Length max_width, max_height;  // auto: none
  Edges<float> padding;
  Edges<float> margin;
  Edges<float> border;
  float column_gap = 0;  // between items of a row
  float row_gap = 0;     // between items of a column
  FlexDirection direction = FlexDirection::Row;
  Align align_items = Align::Stretch;
  std::optional<Align> align_self;
  Justify justify = Justify::Start;
  float grow = 0;
  float shrink = 1;
  Length basis;
  Overflow overflow_x = Overflow::Visible;
  Overflow overflow_y = Overflow::Visible;
};

struct GradientStop {
  Hsla color;
  float position = 0;  // 0..1 along the gradient line
};

// CSS angles: 0 degrees runs from the bottom edge upwards, 180 from the top downwards.
struct LinearGradient {
  float angle = 180;
  GradientStop from;
  GradientStop to;
};

// What a surface is painted with: a colour or a two-stop linear gradient.
struct Fill {
  Hsla color;  // used when `gradient` is absent
  std::optional<LinearGradient> gradient;
  bool transparent() const { return !gradient && color.transparent(); }
};

inline Fill solid(Hsla c) {
  return {c, std::nullopt};
}
inline Fill linear_gradient(float angle, GradientStop from, GradientStop to) {
  return {{}, LinearGradient{angle, from, to}};
}

struct BoxShadow {
  Hsla color;
  Point offset;
  float blur = 0;
  float spread = 0;
  friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

// Two black shadows of alpha 0.1 one point down (blur 3; blur 2, spread -1).
std::vector<BoxShadow> small_shadow();
// Two black shadows of alpha 0.1: (0, 10) blur 15 spread -3; (0, 4) blur 6 spread -4.
std::vector<BoxShadow> large_shadow();

enum class TextAlign { Left, Center, Right };
enum class WhiteSpace { Normal, Nowrap };

struct Underline {
  std::optional<Hsla> color;  // the text colour when absent
  float thickness = 1;
  bool wavy = false;
  friend bool operator==(const Underline&, const Underline&) = default;
};

// A line height relative to the font size, or in points.
struct LineHeight {
  float value = 1.25f;
  bool relative = true;
  float resolve(float font_size) const { return relative ? value * font_size : value; }
  friend bool operator==(LineHeight, LineHeight) = default;
};

// Family name that stands for the desktop's interface font.
inline constexpr const char* SYSTEM_UI_FONT = ".SystemUIFont";

// Text style as inherited down the tree.
struct TextStyle {
  std::string font_family = SYSTEM_UI_FONT;
  float font_size = 16;
  float font_weight = 400;
  bool italic = false;
  Hsla color = black();
  LineHeight line_height;
  TextAlign align = TextAlign::Left;
  std::optional<Underline> underline;
  WhiteSpace white_space = WhiteSpace::Normal;
  bool ellipsis = false;  // a cut line ends with "…"
  std::optional<int> line_clamp;
  float line_height_points() const { return line_height.resolve(font_size); }
};

// The text properties an element sets; the rest comes from its parent.
struct TextStyleRefinement {
  std::optional<std::string> font_family;
  std::optional<float> font_size;
  std::optional<float> font_weight;
  std::optional<bool> italic;
  std::optional<Hsla> color;
  std::optional<LineHeight> line_height;
  std::optional<TextAlign> align;
  std::optional<Underline> underline;
  std::optional<WhiteSpace> white_space;
  std::optional<bool> ellipsis;
  std::optional<int> line_clamp;

  bool empty() const;
  void apply_to(TextStyle& style) const;
};

struct Style {
  LayoutStyle layout;
  std::optional<Fill> background;
  Hsla border_color;
  Corners<float> radii;
  std::vector<BoxShadow> shadows;
  float opacity = 1;
  std::optional<Cursor> cursor;
  TextStyleRefinement text;

  bool clips_x() const { return layout.overflow_x != Overflow::Visible; }
  bool clips_y() const { return layout.overflow_y != Overflow::Visible; }
};

// The builder methods, for every element type that has a `Style& style()` member.
// Each changes the element and returns it as an rvalue, so that a chain can be handed on
// (to `child`, to `AnyElement`, as a return value) and is moved, never copied.
template <typename Self>
class Styled {
 public:
  // display and position
  Self&& flex() {
    return set([](Style& s) { s.layout.display = Display::Flex; });
  }
  Self&& block() {
    return set([](Style& s) { s.layout.display = Display::Block; });
  }
  Self&& display_none() {
    return set([](Style& s) { s.layout.display = Display::None; });
  }
  Self&& relative() {
    return set([](Style& s) { s.layout.position = Position::Relative; });
  }
  Self&& absolute() {
    return set([](Style& s) { s.layout.position = Position::Absolute; });
  }
  Self&& top(Length v) {
    return set([v](Style& s) { s.layout.inset.top = v; });
  }
  Self&& right(Length v) {
    return set([v](Style& s) { s.layout.inset.right = v; });
  }
  Self&& bottom(Length v) {
    return set([v](Style& s) { s.layout.inset.bottom = v; });
  }
  Self&& left(Length v) {
    return set([v](Style& s) { s.layout.inset.left = v; });
  }
  Self&& inset(Length v) { return top(v).right(v).bottom(v).left(v); }
  Self&& inset_0() { return inset(0); }

  // flex
  Self&& flex_row() {
    return set([](Style& s) { s.layout.direction = FlexDirection::Row; });
  }
  Self&& flex_col() {
    return set([](Style& s) { s.layout.direction = FlexDirection::Column; });
  }
  Self&& flex_grow(float g = 1) {
    return set([g](Style& s) { s.layout.grow = g; });
  }
  Self&& flex_shrink(float f = 1) {
    return set([f](Style& s) { s.layout.shrink = f; });
  }
  Self&& flex_shrink_0() { return flex_shrink(0); }
  Self&& flex_basis(Length v) {
    return set([v](Style& s) { s.layout.basis = v; });
  }
  // Grows and shrinks from a zero basis.
  Self&& flex_1() { return flex_grow(1).flex_shrink(1).flex_basis(Length::fraction(0)); }
  // Neither grows nor shrinks.
  Self&& flex_none() { return flex_grow(0).flex_shrink(0); }
  Self&& items_start() { return items(Align::Start); }
  Self&& items_center() { return items(Align::Center); }
  Self&& items_end() { return items(Align::End); }
  Self&& items_stretch() { return items(Align::Stretch); }
  Self&& self_start() { return self_align(Align::Start); }
  Self&& self_center() { return self_align(Align::Center); }
  Self&& self_end() { return self_align(Align::End); }
  Self&& self_stretch() { return self_align(Align::Stretch); }
  Self&& justify_start() { return justify(Justify::Start); }
  Self&& justify_center() { return justify(Justify::Center); }
  Self&& justify_end() { return justify(Justify::End); }
  Self&& justify_between() { return justify(Justify::SpaceBetween); }
  Self&& gap(float v) { return gap_x(v).gap_y(v); }
  Self&& gap_x(float v) {
    return set([v](Style& s) { s.layout.column_gap = v; });
  }
  Self&& gap_y(float v) {
    return set([v](Style& s) { s.layout.row_gap = v; });
  }

  // sizes
  Self&& w(Length v) {
    return set([v](Style& s) { s.layout.width = v; });
  }
  Self&& h(Length v) {
    return set([v](Style& s) { s.layout.height = v; });
  }
  Self&& size(Length v) { return w(v).h(v); }
  Self&& w_full() { return w(Length::fraction(1)); }
  Self&& h_full() { return h(Length::fraction(1)); }
  Self&& size_full() { return w_full().h_full(); }
  Self&& min_w(Length v) {
    return set([v](Style& s) { s.layout.min_width = v; });
  }
  Self&& min_h(Length v) {
    return set([v](Style& s) { s.layout.min_height = v; });
  }
  Self&& max_w(Length v) {
    return set([v](Style& s) { s.layout.max_width = v; });
  }
  Self&& max_h(Length v) {
    return set([v](Style& s) { s.layout.max_height = v; });
  }
  Self&& max_w_full() { return max_w(Length::fraction(1)); }

  // padding and margin
  Self&& p(float v) { return px(v).py(v); }
  Self&& px(float v) { return pl(v).pr(v); }
  Self&& py(float v) { return pt(v).pb(v); }
  Self&& pt(float v) {
    return set([v](Style& s) { s.layout.padding.top = v; });
  }
  Self&& pr(float v) {
    return set([v](Style& s) { s.layout.padding.right = v; });
  }
  Self&& pb(float v) {
    return set([v](Style& s) { s.layout.padding.bottom = v; });
  }
  Self&& pl(float v) {
    return set([v](Style& s) { s.layout.padding.left = v; });
  }
  Self&& m(float v) { return mx(v).my(v); }
  Self&& mx(float v) { return ml(v).mr(v); }
  Self&& my(float v) { return mt(v).mb(v); }
  Self&& mt(float v) {
    return set([v](Style& s) { s.layout.margin.top = v; });
  }
  Self&& mr(float v) {
    return set([v](Style& s) { s.layout.margin.right = v; });
  }
  Self&& mb(float v) {
    return set([v](Style& s) { s.layout.margin.bottom = v; });
  }
  Self&& ml(float v) {
    return set([v](Style& s) { s.layout.margin.left = v; });
  }

  // borders (drawn inside the box) and corners
  Self&& border(float v) { return border_t(v).border_r(v).border_b(v).border_l(v); }
  Self&& border_t(float v) {
    return set([v](Style& s) { s.layout.border.top = v; });
  }
  Self&& border_r(float v) {
    return set([v](Style& s) { s.layout.border.right = v; });
  }
  Self&& border_b(float v) {
    return set([v](Style& s) { s.layout.border.bottom = v; });
  }
  Self&& border_l(float v) {
    return set([v](Style& s) { s.layout.border.left = v; });
  }
  Self&& border_color(Hsla c) {
    return set([c](Style& s) { s.border_color = c; });
  }
  Self&& rounded(float r) {
    return set([r](Style& s) { s.radii = Corners<float>::all(r); });
  }
  Self&& rounded_full() { return rounded(9999); }
  Self&& rounded_tl(float r) {
    return set([r](Style& s) { s.radii.top_left = r; });
  }
  Self&& rounded_tr(float r) {
    return set([r](Style& s) { s.radii.top_right = r; });
  }
  Self&& rounded_br(float r) {
    return set([r](Style& s) { s.radii.bottom_right = r; });
  }
  Self&& rounded_bl(float r) {
    return set([r](Style& s) { s.radii.bottom_left = r; });
  }

  // surface
  Self&& bg(Hsla c) { return bg(solid(c)); }
  Self&& bg(Fill b) {
    return set([&b](Style& s) { s.background = std::move(b); });
  }
  Self&& shadow(std::vector<BoxShadow> v) {
    return set([&v](Style& s) { s.shadows = std::move(v); });
  }
  Self&& shadow_sm() { return shadow(small_shadow()); }
  Self&& shadow_lg() { return shadow(large_shadow()); }
  Self&& opacity(float o) {
    return set([o](Style& s) { s.opacity = o; });
  }
  Self&& overflow_hidden() { return overflow_x_hidden().overflow_y_hidden(); }
  Self&& overflow_x_hidden() {
    return set([](Style& s) { s.layout.overflow_x = Overflow::Hidden; });
  }
  Self&& overflow_y_hidden() {
    return set([](Style& s) { s.layout.overflow_y = Overflow::Hidden; });
  }
  Self&& overflow_y_scroll() {
    return set([](Style& s) { s.layout.overflow_y = Overflow::Scroll; });
  }
  Self&& cursor(Cursor c) {
    return set([c](Style& s) { s.cursor = c; });
  }
  Self&& cursor_pointer() { return cursor(Cursor::PointingHand); }

  // inherited text style
  Self&& font_family(std::string f) {
    return set([&f](Style& s) { s.text.font_family = std::move(f); });
  }
  Self&& text_size(float v) {
    return set([v](Style& s) { s.text.font_size = v; });
  }
  Self&& font_weight(float v) {
    return set([v](Style& s) { s.text.font_weight = v; });
  }
  Self&& italic() {
    return set([](Style& s) { s.text.italic = true; });
  }
  Self&& text_color(Hsla c) {
    return set([c](Style& s) { s.text.color = c; });
  }
  Self&& line_height(LineHeight v) {
    return set([v](Style& s) { s.text.line_height = v; });
  }
  Self&& text_left() {
    return set([](Style& s) { s.text.align = TextAlign::Left; });
  }
  Self&& text_center() {
    return set([](Style& s) { s.text.align = TextAlign::Center; });
  }
  Self&& text_right() {
    return set([](Style& s) { s.text.align = TextAlign::Right; });
  }
  Self&& underline(Underline u = {}) {
    return set([u](Style& s) { s.text.underline = u; });
  }
  Self&& whitespace_nowrap() {
    return set([](Style& s) { s.text.white_space = WhiteSpace::Nowrap; });
  }
  Self&& text_ellipsis() {
    return set([](Style& s) { s.text.ellipsis = true; });
  }
  Self&& line_clamp(int lines) {
    return set([lines](Style& s) { s.text.line_clamp = lines; });
  }
  // One line, clipped, ending in "…" where cut.
  Self&& truncate() { return overflow_hidden().whitespace_nowrap().text_ellipsis(); }

 private:
  Self&& items(Align a) {
    return set([a](Style& s) { s.layout.align_items = a; });
  }
  Self&& self_align(Align a) {
    return set([a](Style& s) { s.layout.align_self = a; });
  }
  Self&& justify(Justify j) {
    return set([j](Style& s) { s.layout.justify = j; });
  }
  template <typename F>
  Self&& set(F&& f) {
    Self& self = static_cast<Self&>(*this);
    f(self.style());
    return std::move(self);
  }
};

// Edits a bare style with the builder methods (hover styles and the like).
class StyleEdit : public Styled<StyleEdit> {
 public:
  explicit StyleEdit(Style& style) : style_(style) {}
  Style& style() { return style_; }

 private:
  Style& style_;
};

}  // namespace halcyra::gui
