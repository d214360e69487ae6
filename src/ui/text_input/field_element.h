#pragma once
// The element that draws a text field: one line of the window's line height across its
// parent, with the composed text underlined, the caret (while focused) or the selection, and
// the placeholder while the field is empty. A line wider than the element is cut at its
// edges and scrolled sideways just enough to keep the caret inside. Its paint stores the
// shaped line, the bounds and the scroll in the field, where the mouse and the input methods
// measure.

#include <memory>
#include <optional>

#include "gui/elements/element.h"
#include "gui/elements/paint.h"
#include "gui/elements/text.h"
#include "gui/runtime/context.h"
#include "ui/text_input/text_input.h"

namespace halcyra::ui::text_input {

// What prepaint hands to the paint of the same frame.
struct PrepaintState {
  std::shared_ptr<const gui::ShapedLine> line;
  float scroll_x = 0;
  std::optional<gui::Quad> cursor_quad;     // exactly when the selection is collapsed
  std::optional<gui::Quad> selection_quad;  // exactly when it is not
};

// The width of the caret in points.
inline constexpr float CURSOR_WIDTH = 1.5f;

// How far a line `line_width` wide is moved left in a field `field_width` wide that showed it
// moved by `previous`, so that a caret at `caret` on the line shows whole: as little as keeps
// it inside, and never so far that the field shows space after the line's end needlessly.
float scroll_for_caret(float previous, float caret, float line_width, float field_width);

class TextElement : public gui::Element {
 public:
  TextElement(gui::Entity<TextInput> input, gui::AppContext cx);

  gui::LayoutId request_layout(gui::Window& window) override;
  void prepaint(gui::Bounds bounds, gui::Window& window) override;
  void paint(gui::Bounds bounds, gui::Window& window) override;

 private:
  gui::Entity<TextInput> input_;
  gui::AppContext cx_;
  std::optional<PrepaintState> state_;
};

}  // namespace halcyra::ui::text_input
