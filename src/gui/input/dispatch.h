#pragma once
// Dispatch of actions and keystrokes along the focus path: action listeners in the capture phase
// from the root down, in the bubble phase from the focused element up, then the application's
// handlers; a keystroke tries its bindings in precedence order until one is handled.

#include <concepts>
#include <functional>
#include <span>
#include <typeindex>
#include <vector>

#include "error/error.h"
#include "gui/input/input_method.h"
#include "gui/input/key_context.h"
#include "gui/input/keymap.h"
#include "gui/runtime/action.h"
#include "gui/runtime/context.h"

namespace halcyra::gui {

enum class ActionPhase { Capture, Bubble };

// Handed to each listener. A bubble-phase listener handles the action unless it calls
// `propagate`; a capture-phase listener lets it go on unless it calls `stop_propagation`.
class ActionContext {
 public:
  void propagate() { propagating_ = true; }
  void stop_propagation() { propagating_ = false; }
  bool propagating() const { return propagating_; }

 private:
  bool propagating_ = true;
};

class ActionListeners {
 public:
  using Handler = std::function<void(const Action&, ActionContext&)>;

  void on(std::type_index type, ActionPhase phase, Handler handler);
  template <typename A, typename F>
  void on_action(F handler, ActionPhase phase = ActionPhase::Bubble) {
    on(typeid(A), phase, [handler = std::move(handler)](const Action& a, ActionContext& cx) {
      handler(static_cast<const A&>(a), cx);
    });
  }

  struct Listener {
    std::type_index type;
    ActionPhase phase;
    Handler handler;
  };
  const std::vector<Listener>& listeners() const { return listeners_; }

 private:
  std::vector<Listener> listeners_;
};

// One element of the focus path: the key context it declares and its action listeners.
struct DispatchNode {
  KeyContext context;
  const ActionListeners* listeners = nullptr;
};

enum class KeyOutcome { Handled, Typed, Ignored };

class Dispatcher {
 public:
  Keymap& keymap() { return keymap_; }
  // Application-wide handlers, run after the path in the bubble phase.
  ActionListeners& global() { return global_; }

  // `path` runs from the root to the focused element. True when a listener handled it.
  bool dispatch_action(const Action& action, std::span<const DispatchNode> path);

  // The matching bindings in precedence order until one is handled; when none is, printable
  // text goes to `input` (the focused input handler) as typed text.
  KeyOutcome dispatch_key(const KeyInput& key, std::span<const DispatchNode> path,
                          InputHandler* input);

 private:
  Keymap keymap_;
  ActionListeners global_;
};

// The application's one dispatcher: its key map and its application-wide handlers.
inline Dispatcher& dispatcher(AppContext& cx) {
  return cx.default_global<Dispatcher>();
}

// Adds one batch of bindings to the application's key map: all of them, or none with the
// first parse error.
inline Result<void> bind_keys(AppContext& cx, std::vector<BindingSpec> batch) {
  return dispatcher(cx).keymap().add(std::move(batch));
}

// An application-wide handler: `fn(const A&, AppContext&)`, or `fn(const A&, ActionContext&,
// AppContext&)` to leave the action unhandled with `propagate()`; runs after the focus path,
// in the bubble phase.
template <typename A, typename F>
void on_action(AppContext& cx, F fn) {
  dispatcher(cx).global().on_action<A>(
      [fn = std::move(fn), state = &cx.state()](const A& action, ActionContext& acx) {
        AppContext cx(*state);
        if constexpr (std::invocable<const F&, const A&, ActionContext&, AppContext&>)
          fn(action, acx, cx);
        else
          fn(action, cx);
      });
}

}  // namespace halcyra::gui
