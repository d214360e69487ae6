/*
 * Builds the text field's key bindings and installs them in the application's key map. Each
 * binding pairs a keystroke with one shared instance of its action and applies only in the field's
 * key context. The two batches are added in order, and a batch the key map refuses stops the
 * program with the error's full text.
 */
#include "ui/text_input/actions.h"

#include <memory>

#include "error/fatal.h"
#include "gui/input/dispatch.h"

namespace halcyra::ui::text_input {

namespace {

// One binding of `keystroke` to a shared, immutable instance of action A, active only where
// KEY_CONTEXT is declared.
template <typename A>
gui::BindingSpec bind(const char* keystroke) {
  return {keystroke, std::make_shared<const A>(), KEY_CONTEXT};
}

}  // namespace

std::array<std::vector<gui::BindingSpec>, 2> key_bindings() {
  // Up and down act as home and end, and shift-up and shift-down as their selecting forms, because
  // the field holds a single line; escape clears it.
  return {{
      {
          bind<Backspace>("backspace"),
          bind<Delete>("delete"),
          bind<Left>("left"),
          bind<Right>("right"),
          bind<SelectLeft>("shift-left"),
          bind<SelectRight>("shift-right"),
          bind<Home>("home"),
          bind<End>("end"),
          bind<Home>("up"),
          bind<End>("down"),
          bind<SelectToHome>("shift-home"),
          bind<SelectToHome>("shift-up"),
          bind<SelectToEnd>("shift-end"),
          bind<SelectToEnd>("shift-down"),
          bind<Clear>("escape"),
      },
      {
          bind<SelectAll>("ctrl-a"),
          bind<Paste>("ctrl-v"),
          bind<Copy>("ctrl-c"),
          bind<Cut>("ctrl-x"),
          bind<WordLeft>("ctrl-left"),
          bind<WordRight>("ctrl-right"),
          bind<SelectWordLeft>("ctrl-shift-left"),
          bind<SelectWordRight>("ctrl-shift-right"),
          bind<DeleteWordLeft>("ctrl-backspace"),
          bind<DeleteWordRight>("ctrl-delete"),
          bind<DeleteToHome>("ctrl-shift-backspace"),
          bind<DeleteToEnd>("ctrl-shift-delete"),
          bind<DeleteToEnd>("ctrl-k"),
          // The older clipboard keys that desktop text fields here also take.
          bind<Paste>("shift-insert"),
          bind<Copy>("ctrl-insert"),
          bind<Cut>("shift-delete"),
      },
  }};
}

void bind_keys(gui::AppContext& cx) {
  // Each batch is moved into the key map whole; a refused batch ends the program before any later
  // batch is added.
  for (std::vector<gui::BindingSpec>& batch : key_bindings())
    if (auto added = gui::bind_keys(cx, std::move(batch)); !added) fatal(added.error().full());
}

}  // namespace halcyra::ui::text_input
