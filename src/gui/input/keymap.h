#pragma once
// The application's key bindings and which of them answer a keystroke in a focus path.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "gui/input/key_context.h"
#include "gui/input/keystroke.h"
#include "gui/runtime/action.h"

namespace halcyra::gui {

// A key press as the window host reports it.
struct KeyInput {
  Keystroke keystroke;
  // The key the physical key gives in a Latin layout, when the active layout is another one.
  std::optional<std::string> latin_key;
  // The printable text the press produces, if any.
  std::string text;
};

struct KeyBinding {
  Keystroke keystroke;
  std::optional<KeyContextPredicate> predicate;  // none: applies everywhere
  std::shared_ptr<const Action> action;

  bool matches(const KeyInput& input) const;
};

struct BindingSpec {
  std::string_view keystroke;
  std::shared_ptr<const Action> action;
  std::optional<std::string_view> context;
};

class Keymap {
 public:
  // Parses all texts first and adds the whole batch, or nothing with the first error.
  Result<void> add(std::vector<BindingSpec> batch);
  const std::vector<KeyBinding>& bindings() const { return bindings_; }

  // The keystroke of the first binding of an action equal to `action`.
  std::optional<Keystroke> first_keystroke_for(const Action& action) const;

  // Bindings that answer `input` in the path of key contexts (root first), best first: the
  // deeper the context they match, then the later registered. Context-free bindings count as
  // matching above the root.
  std::vector<const KeyBinding*> matches(const KeyInput& input,
                                         std::span<const KeyContext> path) const;

 private:
  std::vector<KeyBinding> bindings_;
};

}  // namespace halcyra::gui
