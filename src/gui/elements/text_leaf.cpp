/*
 * Lays out, prepares and paints one leaf of text in the text style inherited from the window.
 * request_layout takes the style and the text system from the window and adds the leaf to the
 * layout as a measured node. measure then sizes the text as one line, or wraps it at the width it
 * is offered. prepaint chooses the line or the wrapped lines that fit the laid-out bounds and adds
 * the text it shows to the enclosing element record. paint draws that text, shaping it again first
 * when the paint-time style changed the colour or the underline. The one-line shape of the whole
 * text is kept in full_ and reused by these steps.
 */
#include "gui/elements/text_leaf.h"

#include <algorithm>
#include <limits>

#include "gui/elements/window.h"

namespace halcyra::gui {

bool Text::single_line() const {
  // The text stays on a single line either when wrapping is turned off or when it is clamped to
  // one line.
  return style_.white_space == WhiteSpace::Nowrap || style_.line_clamp == 1;
}

// The run covers the whole text (its byte length) in the style's font, colour and underline; the
// fourth field is left empty.
TextRun Text::run() const {
  return {text_.size(), Font{style_.font_family, style_.font_weight, style_.italic}, style_.color,
          std::nullopt, style_.underline};
}

// Shapes the whole text the first time it is asked for and returns the kept shape after that;
// measure, prepaint and paint all read it.
const std::shared_ptr<const ShapedLine>& Text::full_line() {
  if (!full_) {
    TextRun r = run();
    full_ = system_->shape_line(text_, style_.font_size, std::span(&r, 1));
  }
  return full_;
}

LayoutId Text::request_layout(Window& window) {
  // The style and the text system are taken here, so measure, prepaint and paint must run after
  // request_layout.
  style_ = window.text_style();
  system_ = &window.text_system();
  return window.layout_engine().add_measured(LayoutStyle{}, this);
}

Size Text::measure(KnownSize known, AvailableSpace width, AvailableSpace) {
  const float line_height = style_.line_height_points();
  // A line of a known width is shaped, at paint time, only as far as it shows.
  if (single_line() && known.width) return {*known.width, line_height};
  const float line_width = full_line()->width();
  if (single_line()) return {line_width, line_height};
  float limit = known.width           ? *known.width
                : width.is_definite() ? width.value
                : width.kind == AvailableSpace::Kind::MinContent
                    ? 0
                    : std::numeric_limits<float>::infinity();
  // The text fits on one line, so it needs no wrapping and its height is one line.
  if (line_width <= limit) return {known.width.value_or(line_width), line_height};
  TextRun r = run();
  auto wrapped = system_->shape_wrapped(text_, style_.font_size, std::span(&r, 1), limit);
  int lines = wrapped->line_count();
  // A clamp caps the lines that are counted; for example, 5 wrapped lines with a clamp of 3 give a
  // height of 3 line heights.
  if (style_.line_clamp) lines = std::min(lines, *style_.line_clamp);
  return {known.width.value_or(wrapped->width()), line_height * static_cast<float>(lines)};
}

void Text::prepaint(Bounds bounds, Window& window) {
  bool cut = false;
  std::string laid_out;
  if (single_line()) {
    if (style_.ellipsis) {
      // Truncates the shape already made by measure when there is one, and otherwise shapes and
      // truncates straight from the text.
      auto truncated =
          full_ ? system_->truncate_line(full_, bounds.size.width)
                : system_->truncate_line(text_, style_.font_size, run(), bounds.size.width);
      line_ = std::move(truncated.line);
      cut = truncated.cut;
    } else {
      line_ = full_line();
    }
    laid_out = line_->text();
  } else if (full_line()->width() <= bounds.size.width + 0.01f) {
    line_ = full_line();
    laid_out = text_;
  } else {
    TextRun r = run();
    wrapped_ = system_->shape_wrapped(text_, style_.font_size, std::span(&r, 1), bounds.size.width);
    std::vector<std::string> lines = wrapped_->line_texts();
    std::size_t shown = style_.line_clamp
                            ? std::min(lines.size(), static_cast<std::size_t>(*style_.line_clamp))
                            : lines.size();
    for (std::size_t i = 0; i < shown; ++i) laid_out += lines[i];
    // Lines past the clamp are not reported, and the record is then marked as cut.
    cut = shown < lines.size();
  }
  // The text is appended, so several text leaves under one record join together, and once one of
  // them is cut the record stays cut.
  if (ElementRecord* record = window.current_record()) {
    record->text += laid_out;
    record->text_cut = record->text_cut || cut;
  }
}

void Text::restyle(const TextStyle& painted, float width) {
  style_.color = painted.color;
  style_.underline = painted.underline;
  TextRun r = run();
  if (wrapped_) {
    wrapped_ = system_->shape_wrapped(text_, style_.font_size, std::span(&r, 1), width);
  } else if (line_) {
    // The run must cover only the text of the shown line, which is shorter than text_ when the
    // line was truncated.
    r.len = line_->text().size();
    line_ = system_->shape_line(line_->text(), style_.font_size, std::span(&r, 1));
  }
}

void Text::paint(Bounds bounds, Window& window) {
  // Hover styles reach the text only now, after it was shaped in the layout's style.
  const TextStyle& painted = window.text_style();
  if (painted.color != style_.color || painted.underline != style_.underline)
    restyle(painted, bounds.size.width);
  const float line_height = style_.line_height_points();
  if (wrapped_) {
    window.paint_wrapped(*wrapped_, bounds.origin, line_height, bounds.size.width, style_.align,
                         style_.line_clamp);
    return;
  }
  float free = bounds.size.width - line_->width();
  // The spare width gives the shift for the alignment; for example, 40 spare points move a centred
  // line by 20.
  float dx = style_.align == TextAlign::Center  ? free / 2
             : style_.align == TextAlign::Right ? free
                                                : 0;
  // A cut line starts at the left edge whatever the alignment.
  if (free < 0) dx = 0;
  window.paint_line(*line_, {bounds.origin.x + dx, bounds.origin.y}, line_height);
}

}  // namespace halcyra::gui
