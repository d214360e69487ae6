/*
 * Shapes and paints a one-line text field from its element's left edge, without sideways scrolling
 * or clipping. Prepaint builds the runs with the composed part underlined, shapes the content or
 * placeholder, and computes the caret or selection quad. Paint draws them once and stores the
 * shaped line and the bounds in the field; the field's scroll is left as it is.
 */
#include "ui/text_input/text_element.h"

#include <string_view>
#include <utility>
#include <vector>

#include "gui/window.h"

namespace halcyra::ui::text_input {
namespace {

// Runs before, inside (underlined) and after the mark, with empty ones dropped: "abc" with a mark
// of {1, 3} gives 1 and 2 (underlined).
std::vector<gui::TextRun> runs_for(const TextInput& field, std::string_view shown,
                                   const gui::TextStyle& style, gui::Hsla color) {
  const gui::Font font{style.font_family, style.font_weight, style.italic};
  auto run = [&](std::size_t len, std::optional<gui::Underline> underline = std::nullopt) {
    return gui::TextRun{len, font, color, std::nullopt, underline};
  };
  std::vector<gui::TextRun> runs;
  if (!field.marked_range || field.content->empty()) {
    runs.push_back(run(shown.size()));
  } else {
    const ByteRange mark = *field.marked_range;
    runs = {run(mark.start), run(mark.length(), gui::Underline{color, 1, false}),
            run(shown.size() - mark.end)};
  }
  std::erase_if(runs, [](const gui::TextRun& r) { return r.len == 0; });
  return runs;
}

gui::Quad filled(gui::Bounds bounds, gui::Hsla color) {
  gui::Quad quad;
  quad.bounds = bounds;
  quad.background = gui::solid(color);
  return quad;
}

// Caret and selection x values are the line's offsets added to the element's left edge, with no
// scroll applied.
PrepaintState layout_field(const TextInput& field, gui::Bounds bounds, gui::Window& window) {
  const gui::TextStyle& style = window.text_style();
  const bool empty = field.content->empty();
  const std::string_view shown = empty ? std::string_view(field.placeholder) : *field.content;
  const gui::Hsla color = empty ? field.colors.placeholder_color : field.colors.text_color;
  const std::vector<gui::TextRun> runs = runs_for(field, shown, style, color);

  PrepaintState state;
  state.line = window.text_system().shape_line(shown, style.font_size, runs);
  auto x_of = [&](std::size_t offset) { return bounds.left() + state.line->x_for_index(offset); };
  const ByteRange selection = field.selected_range;
  if (selection.empty()) {
    state.cursor_quad =
        filled({{x_of(field.cursor_offset()), bounds.top()}, {CURSOR_WIDTH, bounds.size.height}},
               field.colors.cursor_color);
  } else {
    const float left = x_of(selection.start);
    state.selection_quad =
        filled({{left, bounds.top()}, {x_of(selection.end) - left, bounds.size.height}},
               field.colors.selection_color);
  }
  return state;
}

}  // namespace

TextElement::TextElement(gui::Entity<TextInput> input, gui::AppContext cx)
    : input_(std::move(input)), cx_(cx) {}

gui::LayoutId TextElement::request_layout(gui::Window& window) {
  gui::Style style;
  style.layout.width = gui::Length::fraction(1);
  style.layout.height = window.line_height();
  return window.request_layout(style, {});
}

void TextElement::prepaint(gui::Bounds bounds, gui::Window& window) {
  state_ = layout_field(input_.read(cx_), bounds, window);
  // The shown text is appended to the current element record's text when there is a record.
  if (gui::ElementRecord* record = window.current_record()) record->text += state_->line->text();
}

void TextElement::paint(gui::Bounds bounds, gui::Window& window) {
  if (!state_) return;
  // The state is consumed, so a repeated paint without a prepaint does nothing.
  PrepaintState state = *std::exchange(state_, std::nullopt);
  const TextInput& field = input_.read(cx_);
  if (state.selection_quad) window.paint_quad(*state.selection_quad);
  // The line is drawn at the element's origin with no sideways shift and no content mask.
  window.paint_line(*state.line, bounds.origin, window.line_height());
  if (state.cursor_quad && window.interaction().is_focused(field.focus_handle))
    window.paint_quad(*state.cursor_quad);
  // Mouse hits read the stored line and bounds; scroll_x is not written here.
  input_.update(cx_, [&](TextInput& t, gui::Context<TextInput>&) {
    t.last_layout = std::move(state.line);
    t.last_bounds = bounds;
  });
}

}  // namespace halcyra::ui::text_input
