#pragma once
// The input side of a window. Each frame, elements insert hitboxes (while they prepaint, in
// paint order) and listeners (while they paint); between frames the window dispatches
// pointer events against what the last frame registered. It also keeps what outlives a
// frame: the pointer, the hover test, pressed clicks, the drag, the tooltip, the focus and
// the keyed element state.

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "gui/elements/element_id.h"
#include "gui/elements/style.h"
#include "gui/input/dispatch_tree.h"
#include "gui/input/focus.h"
#include "gui/input/input_method.h"
#include "gui/input/pointer.h"
#include "gui/runtime/context.h"
#include "gui/runtime/geometry.h"
#include "gui/runtime/task.h"

namespace halcyra::gui {

class Window;
class AnyView;

using HitboxId = std::uint32_t;

struct Hitbox {
  HitboxId id = 0;
  Bounds bounds;          // the visible part, window coordinates
  bool occludes = false;  // hides what lies below it from the pointer
};

// How long the pointer rests on an element before its tooltip is built.
inline constexpr std::chrono::milliseconds TOOLTIP_DELAY{500};
// How far the pointer moves with the button held before a drag starts.
inline constexpr float DRAG_THRESHOLD = 2;

class Interaction {
 public:
  using MouseListener = std::function<void(const InputEvent&, DispatchPhase, Window&, AppContext&)>;
  using ClickListener = std::function<void(const ClickEvent&, Window&, AppContext&)>;
  using DragMoveListener = std::function<void(const MouseMoveEvent&, Bounds,
                                              const std::any& payload, Window&, AppContext&)>;
  using TooltipBuilder = std::function<std::optional<AnyView>(Window&, AppContext&)>;

  explicit Interaction(Window& window);
  ~Interaction();
  Interaction(const Interaction&) = delete;
  Interaction& operator=(const Interaction&) = delete;

  // ---- set by the window's driver
  void set_app(AppContext cx) { app_ = cx; }
  bool has_app() const { return app_.has_value(); }
  AppContext& app() { return *app_; }
  // Asks for a frame; called when hover, scrolling, focus, a drag or a tooltip changed.
  void set_invalidate(std::function<void()> invalidate) { invalidate_ = std::move(invalidate); }
  // Grabs the pointer for the window while a drag lasts, so moves outside it still come.
  void set_pointer_grab(std::function<void(bool)> grab) { grab_ = std::move(grab); }
  void invalidate() {
    ++changes_;
    if (invalidate_) invalidate_();
  }
  // Counts the events dispatched and the changes of hover, scrolling, focus, drags and
  // tooltips: what may change how elements look without a render.
  std::uint64_t changes() const { return changes_; }

  // ---- frame phases, called by Window::draw
  void begin_frame();
  void after_prepaint();
  void end_frame();

  // ---- for elements while they prepaint
  HitboxId insert_hitbox(Bounds bounds, bool occludes);
  // Under the pointer and not hidden by an occluding hitbox above it.
  bool is_hovered(HitboxId id) const;
  const Hitbox* hitbox(HitboxId id) const;
  void push_group(const std::string& name, HitboxId id);
  void pop_group();
  // The hitbox of the innermost enclosing group of that name.
  std::optional<HitboxId> group_hitbox(const std::string& name) const;
  void set_cursor(HitboxId id, Cursor cursor);

  // ---- for elements while they paint
  void on_mouse_event(MouseListener listener) { listeners_.push_back(std::move(listener)); }
  void on_click(GlobalElementId element, HitboxId hitbox, ClickListener listener);
  void on_drag(GlobalElementId element, HitboxId hitbox, std::type_index type,
               std::function<std::any()> payload);
  void on_drag_move(std::type_index type, Bounds bounds, DragMoveListener listener);
  void set_tooltip(GlobalElementId element, HitboxId hitbox, TooltipBuilder builder);
  void track_focus(FocusId id, GlobalElementId element);
  // Stops the event from reaching the listeners after the current one.
  void stop_propagation() { propagating_ = false; }

  // ---- dispatch, inside an update
  void dispatch(const InputEvent& event);
  Point mouse_position() const { return mouse_position_; }
  // The cursor of the topmost hovered element that has one.
  Cursor cursor() const;

  // ---- drags
  bool dragging() const { return drag_.has_value(); }
  template <typename T>
  const T* active_drag() const {
    return drag_ && drag_->type == typeid(T) ? std::any_cast<T>(&drag_->payload) : nullptr;
  }

  // ---- tooltips: the view shown and where the pointer was when it was built
  struct ShownTooltip;
  const ShownTooltip* tooltip() const { return shown_tooltip_.get(); }

  // ---- focus
  void focus(const FocusHandle& handle);
  void blur();
  // Gives the focus back to the handle that held it when `focused` answered `id` (to nothing
  // for none, or when that handle has gone).
  void restore_focus(std::optional<FocusId> id);
  std::optional<FocusId> focused() const { return focused_; }
  bool is_focused(const FocusHandle& handle) const { return focused_ == handle.id(); }
  // The element that tracked the focused handle in the last frame.
  std::optional<GlobalElementId> focused_element() const;

  // ---- keys, actions and input methods: what the last frame registered
  DispatchTree& dispatch_tree() { return dispatch_tree_; }
  const DispatchTree& dispatch_tree() const { return dispatch_tree_; }
  // The key contexts and action listeners from the root to the focused element.
  DispatchPath focus_path() const { return DispatchPath(dispatch_tree_.focus_path(focused_)); }
  // Registers the input handler of an element for this frame (paint phase); it receives
  // typed and composed text while `handle` has the focus, until the next frame.
  void handle_input(const FocusHandle& handle, std::shared_ptr<InputHandler> handler);
  // The handler registered for the focused handle, if any.
  std::shared_ptr<InputHandler> focused_input_handler() const;

  // ---- keyed element state: kept while consecutive frames use it
  std::any* keyed_slot(const GlobalElementId& key);
  void store_keyed(GlobalElementId key, std::any value);
  std::size_t keyed_count() const { return keyed_.size(); }

 private:
  struct Clickable {
    GlobalElementId element;
    HitboxId hitbox;
    ClickListener listener;
  };
  struct DragSource {
    GlobalElementId element;
    HitboxId hitbox;
    std::type_index type;
    std::function<std::any()> payload;
  };
  struct DragMove {
    std::type_index type;
    Bounds bounds;
    DragMoveListener listener;
  };
  struct TooltipSource {
    GlobalElementId element;
    HitboxId hitbox;
    TooltipBuilder builder;
  };
  struct PendingDrag {
    std::type_index type;
    std::function<std::any()> payload;
    Point start;
  };
  struct Drag {
    std::type_index type;
    std::any payload;
  };
  struct KeyedSlot {
    std::any value;
    bool used = true;
  };

  std::vector<HitboxId> hit_test(Point position) const;
  void set_hovered(std::vector<HitboxId> hovered);
  void run_listeners(const InputEvent& event);
  void press(const MouseDownEvent& event);
  void release(const MouseUpEvent& event);
  void move(const MouseMoveEvent& event);
  void update_tooltip_target();
  void show_tooltip(const GlobalElementId& element);

  Window& window_;
  std::optional<AppContext> app_;
  std::function<void()> invalidate_;
  std::function<void(bool)> grab_;

  // What the frame registered.
  std::vector<Hitbox> hitboxes_;
  std::vector<std::pair<std::string, HitboxId>> groups_;
  std::vector<std::pair<HitboxId, Cursor>> cursors_;
  std::vector<MouseListener> listeners_;
  std::vector<Clickable> clickables_;
  std::vector<DragSource> drag_sources_;
  std::vector<DragMove> drag_moves_;
  std::vector<TooltipSource> tooltips_;
  std::vector<std::pair<FocusId, GlobalElementId>> focus_tracks_;
  DispatchTree dispatch_tree_;
  std::vector<std::pair<FocusId, std::shared_ptr<InputHandler>>> input_handlers_;

  // What outlives frames.
  // Where the pointer is taken to be before it entered and after it left.
  static constexpr Point OUTSIDE{-1e9f, -1e9f};
  Point mouse_position_ = OUTSIDE;
  std::uint64_t changes_ = 0;
  std::vector<HitboxId> hovered_;
  bool propagating_ = true;
  std::optional<MouseDownEvent> pressed_down_;
  std::vector<GlobalElementId> pressed_elements_;
  std::optional<PendingDrag> pending_drag_;
  std::optional<Drag> drag_;
  std::optional<GlobalElementId> tooltip_target_;
  Task<void> tooltip_delay_;
  std::unique_ptr<ShownTooltip> shown_tooltip_;
  std::optional<FocusId> focused_;
  std::unordered_map<GlobalElementId, KeyedSlot, ElementIdHash> keyed_;
};

}  // namespace halcyra::gui
