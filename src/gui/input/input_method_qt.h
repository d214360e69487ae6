#pragma once
// The bridge between Qt's input methods and the focused element's input handler: Qt's queries
// answered from the handler, and QInputMethodEvent (commit, replacement, preedit) applied to it.

#include <QInputMethodEvent>
#include <QVariant>

#include "gui/input/input_method.h"

namespace halcyra::gui {

// The answer to one of Qt's input-method queries; positions are UTF-16 offsets in the text.
QVariant input_method_query(InputHandler& handler, Qt::InputMethodQuery query);

// Commits text (over the replacement range when the event names one), then shows the preedit
// as marked text with its cursor; an empty preedit removes the marked text.
void apply_input_method_event(InputHandler& handler, const QInputMethodEvent& event);

}  // namespace halcyra::gui
