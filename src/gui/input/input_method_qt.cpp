/*
 * Translates between Qt's input-method protocol and an InputHandler. Queries are answered from the
 * handler's selection and text, and an input-method event is applied as a commit or replacement
 * first, then the preedit as marked text. Positions pass through as UTF-16 offsets, which is also
 * what QString counts; only the text itself is converted to and from UTF-8.
 */
#include "gui/input/input_method_qt.h"

#include <QRectF>
#include <limits>

namespace halcyra::gui {
namespace {

// The caret sits at the start of a reversed selection and at the end otherwise; the anchor is the
// other end.
size_t caret(const Utf16Selection& s) {
  return s.reversed ? s.range.start : s.range.end;
}
size_t anchor(const Utf16Selection& s) {
  return s.reversed ? s.range.end : s.range.start;
}

QString whole_text(InputHandler& handler) {
  Utf16Range used;
  // The range from 0 to the largest int asks for the whole text and leaves the clipping to the
  // handler.
  auto text = handler.text_for_range({0, std::numeric_limits<int>::max()}, &used);
  return text ? QString::fromStdString(*text) : QString();
}

std::string utf8(const QString& text) {
  return text.toStdString();
}

}  // namespace

QVariant input_method_query(InputHandler& handler, Qt::InputMethodQuery query) {
  auto selection = handler.selected_text_range();
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorPosition:
    case Qt::ImAbsolutePosition:
      return selection ? static_cast<int>(caret(*selection)) : 0;
    case Qt::ImAnchorPosition:
      return selection ? static_cast<int>(anchor(*selection)) : 0;
    case Qt::ImSurroundingText:
      return whole_text(handler);
    case Qt::ImCurrentSelection: {
      if (!selection) return QString();
      Utf16Range used;
      auto text = handler.text_for_range(selection->range, &used);
      return text ? QString::fromStdString(*text) : QString();
    }
    case Qt::ImCursorRectangle: {
      size_t at = selection ? caret(*selection) : 0;
      auto bounds = handler.bounds_for_range({at, at});
      if (!bounds) return QRectF();
      return QRectF(bounds->origin.x, bounds->origin.y, bounds->size.width, bounds->size.height);
    }
    case Qt::ImHints:
      // Asks the input method not to offer predictive text.
      return static_cast<int>(Qt::ImhNoPredictiveText);
    default:
      return {};
  }
}

void apply_input_method_event(InputHandler& handler, const QInputMethodEvent& event) {
  // A replacement counts when it has a length or a start other than zero relative to the caret;
  // start -2 with length 2 replaces the two code units before the caret.
  const bool replaces = event.replacementLength() > 0 || event.replacementStart() != 0;
  if (!event.commitString().isEmpty() || replaces) {
    std::optional<Utf16Range> range;
    if (replaces) {
      auto selection = handler.selected_text_range();
      // The start is relative to the caret; with the caret at 1 and a start of -3, at is -2 and is
      // clamped to 0.
      long at = static_cast<long>(selection ? caret(*selection) : 0) + event.replacementStart();
      size_t start = static_cast<size_t>(std::max(at, 0L));
      range = Utf16Range{start, start + static_cast<size_t>(event.replacementLength())};
    }
    // Without a replacement the range stays empty, so the handler replaces its marked text or
    // selection; a replacement with an empty commit deletes that range.
    handler.replace_text_in_range(range, utf8(event.commitString()));
  }
  const QString& preedit = event.preeditString();
  if (preedit.isEmpty()) {
    // An empty preedit clears any marked text by marking an empty string in its place.
    if (handler.marked_text_range()) handler.replace_and_mark_text_in_range(std::nullopt, "", {});
    return;
  }
  std::optional<Utf16Range> selected;
  // The last Cursor attribute wins; its start is clamped into the preedit and becomes an empty
  // selection there.
  for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
    if (attribute.type != QInputMethodEvent::Cursor) continue;
    size_t at = static_cast<size_t>(std::clamp<int>(attribute.start, 0, preedit.size()));
    selected = Utf16Range{at, at};
  }
  handler.replace_and_mark_text_in_range(std::nullopt, utf8(preedit), selected);
}

}  // namespace halcyra::gui
