/*
 * Shapes and paints a one-line text field, and answers input-method queries about it for the
 * frame. Prepaint reads the field, splits the shown text into runs with the composed part
 * underlined, and shapes the content, or the placeholder when it is empty. It then picks the
 * sideways scroll that keeps the caret visible and builds either the caret quad or the selection
 * quad. Paint uses that state once: it registers a FieldInput for the field's focus handle, draws
 * inside a mask that cuts only the sides, then writes the shaped line, the bounds and the scroll
 * back into the field, where mouse hits and input-method geometry are measured.
 */
#include "ui/text_input/field_element.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/elements/window.h"

namespace halcyra::ui::text_input {
namespace {

// Returns up to three runs in one font and colour: before the mark, the mark underlined, and after
// it. For "abcdef" with a mark of {2, 4} the runs are 2, 2 (underlined) and 2.
std::vector<gui::TextRun> runs_for(const TextInput& field, std::string_view shown,
                                   const gui::TextStyle& style, gui::Hsla color) {
  const gui::Font font{style.font_family, style.font_weight, style.italic};
  auto run = [&](std::size_t len, std::optional<gui::Underline> underline = std::nullopt) {
    return gui::TextRun{len, font, color, std::nullopt, underline};
  };
  std::vector<gui::TextRun> runs;
  // An empty content takes the single-run path even while a mark remains, so the placeholder is
  // never underlined.
  if (!field.marked_range || field.content->empty()) {
    runs.push_back(run(shown.size()));
  } else {
    const ByteRange mark = *field.marked_range;
    runs = {run(mark.start), run(mark.length(), gui::Underline{color, 1, false}),
            run(shown.size() - mark.end)};
  }
  // Zero-length runs are dropped: a mark of {0, 3} on "abc" leaves a single underlined run of 3.
  std::erase_if(runs, [](const gui::TextRun& r) { return r.len == 0; });
  return runs;
}

// `fn`'s optional answer, asked inside an update of the field; none once it is gone.
template <typename F>
auto ask(const gui::WeakEntity<TextInput>& field, gui::AppContext& cx, F fn) {
  // The lambdas return optionals and update wraps them again, so value_or folds both layers into
  // one: a gone field and an absent answer both give none.
  return field.update(cx, fn).value_or(std::nullopt);
}

// The field's side of the input-method interface for one frame: each call runs inside an
// update of the field, measured against the bounds of the paint that registered it.
class FieldInput : public gui::InputHandler {
 public:
  // The field is held weakly, so a callback that arrives after the field is gone gets none or
  // changes nothing.
  FieldInput(gui::WeakEntity<TextInput> field, gui::Bounds bounds, gui::AppContext cx)
      : field_(std::move(field)), bounds_(bounds), cx_(cx) {}

  std::optional<std::string> text_for_range(gui::Utf16Range range,
                                            gui::Utf16Range* actual) override {
    return ask(field_, cx_, [&](TextInput& t, auto&) { return t.text_for_range(range, actual); });
  }
  std::optional<gui::Utf16Selection> selected_text_range() override {
    // Wrapped in an optional only so that ask's value_or works the same way as for the other
    // queries.
    return ask(field_, cx_,
               [](TextInput& t, auto&) { return std::optional(t.selected_text_range()); });
  }
  std::optional<gui::Utf16Range> marked_text_range() override {
    return ask(field_, cx_, [](TextInput& t, auto&) { return t.marked_text_range(); });
  }
  void unmark_text() override {
    field_.update(cx_, [](TextInput& t, auto&) { t.unmark_text(); });
  }
  void replace_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text) override {
    // The update's context is passed on, so the edit emits Changed and requests a redraw like a
    // typed edit.
    field_.update(cx_, [&](TextInput& t, auto& cx) { t.replace_text_in_range(range, text, cx); });
  }
  void replace_and_mark_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text,
                                      std::optional<gui::Utf16Range> selected) override {
    field_.update(cx_, [&](TextInput& t, auto& cx) {
      t.replace_and_mark_text_in_range(range, text, selected, cx);
    });
  }
  std::optional<gui::Bounds> bounds_for_range(gui::Utf16Range range) override {
    // Measured against the bounds captured when this handler was registered, i.e. the rectangle
    // painted in this frame.
    return ask(field_, cx_,
               [&](TextInput& t, auto&) { return t.bounds_for_range(range, bounds_); });
  }
  std::optional<std::size_t> character_index_for_point(gui::Point point) override {
    return ask(field_, cx_,
               [&](TextInput& t, auto&) { return t.character_index_for_point(point); });
  }

 private:
  gui::WeakEntity<TextInput> field_;
  gui::Bounds bounds_;
  gui::AppContext cx_;
};

gui::Quad filled(gui::Bounds bounds, gui::Hsla color) {
  gui::Quad quad;
  quad.bounds = bounds;
  quad.background = gui::solid(color);
  return quad;
}

// The scroll is chosen from the caret's position on the unscrolled line. Every x is then shifted
// left by that scroll, so the quads line up with the line painted at left minus scroll_x.
PrepaintState layout_field(const TextInput& field, gui::Bounds bounds, gui::Window& window) {
  const gui::TextStyle& style = window.text_style();
  const bool empty = field.content->empty();
  const std::string_view shown = empty ? std::string_view(field.placeholder) : *field.content;
  const gui::Hsla color = empty ? field.colors.placeholder_color : field.colors.text_color;
  const std::vector<gui::TextRun> runs = runs_for(field, shown, style, color);

  PrepaintState state;
  state.line = window.text_system().shape_line(shown, style.font_size, runs);
  state.scroll_x = scroll_for_caret(field.scroll_x, state.line->x_for_index(field.cursor_offset()),
                                    state.line->width(), bounds.size.width);
  auto x_of = [&](std::size_t offset) {
    return bounds.left() - state.scroll_x + state.line->x_for_index(offset);
  };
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

float scroll_for_caret(float previous, float caret, float line_width, float field_width) {
  const float scroll = std::min(std::max(previous, caret + CURSOR_WIDTH - field_width), caret);
  return std::clamp(scroll, 0.0f, std::max(0.0f, line_width + CURSOR_WIDTH - field_width));
}

TextElement::TextElement(gui::Entity<TextInput> input, gui::AppContext cx)
    : input_(std::move(input)), cx_(cx) {}

// The element spans its parent's full width and is one line tall, with no children.
gui::LayoutId TextElement::request_layout(gui::Window& window) {
  gui::Style style;
  style.layout.width = gui::Length::fraction(1);
  style.layout.height = window.line_height();
  return window.request_layout(style, {});
}

void TextElement::prepaint(gui::Bounds bounds, gui::Window& window) {
  state_ = layout_field(input_.read(cx_), bounds, window);
  // The shown text (the placeholder when the field is empty) is appended to the current element
  // record's text, if there is a record.
  if (gui::ElementRecord* record = window.current_record()) record->text += state_->line->text();
}

void TextElement::paint(gui::Bounds bounds, gui::Window& window) {
  if (!state_) return;
  // The state is taken out, so a paint without a new prepaint draws nothing.
  PrepaintState state = *std::exchange(state_, std::nullopt);
  const TextInput& field = input_.read(cx_);
  // The handler is registered on every paint, so input methods measure against this frame's
  // bounds.
  window.handle_input(field.focus_handle,
                      std::make_shared<FieldInput>(input_.downgrade(), bounds, cx_));
  // Cut at the sides only: glyphs may reach above and below the line box.
  const float overhang = window.line_height();
  window.push_content_mask({{bounds.left(), bounds.top() - overhang},
                            {bounds.size.width, bounds.size.height + 2 * overhang}});
  if (state.selection_quad) window.paint_quad(*state.selection_quad);
  window.paint_line(*state.line, {bounds.left() - state.scroll_x, bounds.top()},
                    window.line_height());
  // The caret is computed even while the field is unfocused but is drawn only while it has focus;
  // the selection is drawn regardless.
  if (state.cursor_quad && window.interaction().is_focused(field.focus_handle))
    window.paint_quad(*state.cursor_quad);
  window.pop_content_mask();
  // The stored scroll must be the one used to draw, because mouse hits and bounds_for_range add it
  // back to map window x to line x.
  input_.update(cx_, [&](TextInput& t, gui::Context<TextInput>&) {
    t.last_layout = std::move(state.line);
    t.last_bounds = bounds;
    t.scroll_x = state.scroll_x;
  });
}

}  // namespace halcyra::ui::text_input
