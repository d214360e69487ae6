#pragma once
// What an element does with the pointer: hover styles (its own and its group's), mouse
// listeners in the capture or bubble phase, clicks, wheel scrolling of a scroll container,
// typed drags and drag-move listeners, tooltips, focus tracking, occlusion and cursors; and
// its part in key dispatch: a key context and action listeners.
// `Interactive<Self>` adds the builder methods to an element that holds an Interactivity.

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "error/fatal.h"
#include "gui/elements/scroll.h"
#include "gui/elements/style.h"
#include "gui/elements/window_input.h"
#include "gui/input/dispatch.h"
#include "gui/input/focus.h"
#include "gui/input/pointer.h"

namespace halcyra::gui {

template <typename Event>
using MouseHandler = std::function<void(const Event&, Window&, AppContext&)>;

// The state of a drag while it lasts, given to drag-move listeners.
template <typename T>
struct DragMoveEvent {
  MouseMoveEvent event;
  Bounds bounds;  // the listening element's bounds
  const T& drag;
};

class Interactivity {
 public:
  std::function<void(StyleEdit)> hover_style;
  std::optional<std::string> group;
  std::vector<std::pair<std::string, std::function<void(StyleEdit)>>> group_hover_styles;
  bool occludes = false;
  std::vector<std::pair<MouseButton, MouseHandler<MouseDownEvent>>> mouse_down, mouse_down_out;
  std::vector<std::pair<MouseButton, MouseHandler<MouseUpEvent>>> mouse_up, mouse_up_out;
  std::vector<MouseHandler<MouseMoveEvent>> mouse_move;
  std::vector<MouseHandler<ScrollWheelEvent>> scroll_wheel;
  std::vector<Interaction::ClickListener> click;
  struct DragSource {
    std::type_index type;
    std::function<std::any()> payload;
  };
  std::optional<DragSource> drag_source;
  std::vector<std::pair<std::type_index, Interaction::DragMoveListener>> drag_move;
  Interaction::TooltipBuilder tooltip;
  std::optional<FocusHandle> focus;
  KeyContext key_context;
  using ActionHandler = std::function<void(const Action&, ActionContext&, Window&, AppContext&)>;
  struct ActionListener {
    std::type_index type;
    ActionPhase phase;
    ActionHandler handler;
  };
  std::vector<ActionListener> actions;

  // Inserts the hitbox and opens the group (call before the children prepaint, with the
  // element's id pushed); `end_prepaint` closes the group.
  void prepaint(Bounds bounds, Window& window, const Style& style, bool scrolls);
  void end_prepaint(Window& window);
  // The style to paint with: the hover and group-hover styles applied when they hold.
  const Style& paint_style(const Style& style, Window& window);
  // Registers the listeners (call before the children paint, with the id pushed).
  void paint(Bounds bounds, Window& window, const std::optional<ScrollHandle>& scroll);
  // Opens the element's node in the frame's dispatch tree when it has a key context, action
  // listeners or a focus handle (call in the paint phase, around the children); true when it
  // did, and `pop_dispatch` must close it.
  bool push_dispatch(Window& window) const;
  static void pop_dispatch(Window& window);

 private:
  bool needs_hitbox(const Style& style, bool scrolls) const;
  std::optional<HitboxId> hitbox_;
  std::vector<std::optional<HitboxId>> group_hitboxes_;
  std::optional<Style> painted_style_;
};

template <typename Self>
class Interactive {
 public:
  // Paint styles while the pointer is over this element, or over the named group.
  Self&& hover(std::function<void(StyleEdit)> edit) {
    return set([&](Interactivity& i) { i.hover_style = std::move(edit); });
  }
  Self&& group(std::string name) {
    return set([&](Interactivity& i) { i.group = std::move(name); });
  }
  Self&& group_hover(std::string name, std::function<void(StyleEdit)> edit) {
    return set([&](Interactivity& i) {
      i.group_hover_styles.emplace_back(std::move(name), std::move(edit));
    });
  }
  // Elements below get no hover or pointer events where this one lies.
  Self&& occlude() {
    return set([](Interactivity& i) { i.occludes = true; });
  }
  // A press of `button` over the element (bubble phase).
  Self&& on_mouse_down(MouseButton button, MouseHandler<MouseDownEvent> fn) {
    return set([&](Interactivity& i) { i.mouse_down.emplace_back(button, std::move(fn)); });
  }
  // A press anywhere outside the element, seen in the capture phase before the elements
  // under the pointer.
  Self&& on_mouse_down_out(MouseButton button, MouseHandler<MouseDownEvent> fn) {
    return set([&](Interactivity& i) { i.mouse_down_out.emplace_back(button, std::move(fn)); });
  }
  Self&& on_mouse_up(MouseButton button, MouseHandler<MouseUpEvent> fn) {
    return set([&](Interactivity& i) { i.mouse_up.emplace_back(button, std::move(fn)); });
  }
  // A release anywhere outside the element (capture phase).
  Self&& on_mouse_up_out(MouseButton button, MouseHandler<MouseUpEvent> fn) {
    return set([&](Interactivity& i) { i.mouse_up_out.emplace_back(button, std::move(fn)); });
  }
  // Every pointer move over the window (bubble phase).
  Self&& on_mouse_move(MouseHandler<MouseMoveEvent> fn) {
    return set([&](Interactivity& i) { i.mouse_move.push_back(std::move(fn)); });
  }
  Self&& on_scroll_wheel(MouseHandler<ScrollWheelEvent> fn) {
    return set([&](Interactivity& i) { i.scroll_wheel.push_back(std::move(fn)); });
  }
  // A left press and release on this element; needs an element id.
  Self&& on_click(Interaction::ClickListener fn) {
    return set([&](Interactivity& i) { i.click.push_back(std::move(fn)); });
  }
  // Pressing here and moving starts a drag carrying `payload`; nothing follows the pointer.
  template <typename T>
  Self&& on_drag(T payload) {
    return set([&](Interactivity& i) {
      i.drag_source = Interactivity::DragSource{typeid(T), [payload] { return std::any(payload); }};
    });
  }
  // Every pointer move while a drag of type T lasts, wherever the pointer is.
  template <typename T>
  Self&& on_drag_move(std::function<void(const DragMoveEvent<T>&, Window&, AppContext&)> fn) {
    return set([&](Interactivity& i) {
      i.drag_move.emplace_back(
          typeid(T), [fn = std::move(fn)](const MouseMoveEvent& event, Bounds bounds,
                                          const std::any& payload, Window& window, AppContext& cx) {
            fn(DragMoveEvent<T>{event, bounds, *std::any_cast<T>(&payload)}, window, cx);
          });
    });
  }
  // Built after the pointer rested on the element; no tooltip when it gives none.
  Self&& tooltip(Interaction::TooltipBuilder builder) {
    return set([&](Interactivity& i) { i.tooltip = std::move(builder); });
  }
  Self&& track_focus(FocusHandle handle) {
    return set([&](Interactivity& i) { i.focus = handle; });
  }
  // Identifiers separated by spaces ("Halcyra player"); a text that is not one ends the
  // program.
  Self&& key_context(std::string_view text) {
    auto parsed = KeyContext::parse(text);
    if (!parsed) fatal(parsed.error().full());
    return set([&](Interactivity& i) {
      for (const std::string& identifier : parsed->identifiers()) i.key_context.add(identifier);
    });
  }
  // `fn(const A&, Window&, AppContext&)`, or with an `ActionContext&` after the action. In the
  // bubble phase (from the focused element up) the listener handles the action unless it
  // calls `propagate()`, which lets the dispatch go on (and a keystroke fall through to the
  // next binding).
  template <typename A, typename F>
  Self&& on_action(F fn) {
    return add_action<A>(ActionPhase::Bubble, std::move(fn));
  }
  // In the capture phase (from the root down, before any bubble listener); the action goes on
  // unless the listener calls `stop_propagation()`.
  template <typename A, typename F>
  Self&& capture_action(F fn) {
    return add_action<A>(ActionPhase::Capture, std::move(fn));
  }

 private:
  template <typename A, typename F>
  Self&& add_action(ActionPhase phase, F fn) {
    Interactivity::ActionHandler handler =
        [fn = std::move(fn)](const Action& action, ActionContext& acx, Window& w, AppContext& cx) {
          const A& typed = static_cast<const A&>(action);
          if constexpr (std::invocable<const F&, const A&, ActionContext&, Window&, AppContext&>)
            fn(typed, acx, w, cx);
          else
            fn(typed, w, cx);
        };
    return set([&](Interactivity& i) {
      i.actions.push_back({typeid(A), phase, std::move(handler)});
    });
  }
  template <typename F>
  Self&& set(F&& f) {
    Self& self = static_cast<Self&>(*this);
    f(self.interactivity());
    return std::move(self);
  }
};

}  // namespace halcyra::gui
