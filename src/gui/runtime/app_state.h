#pragma once
// The state of one application behind every `AppContext`: entities, queued effects,
// listeners, globals, windows, executors, timers and the clock. Main thread only, except
// where a member says otherwise. Internal to src/gui; code outside uses `AppContext`.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "error/fatal.h"
#include "gui/runtime/clock.h"
#include "gui/runtime/executor.h"
#include "gui/runtime/subscription.h"
#include "gui/runtime/task.h"
#include "gui/runtime/timer.h"
#include "gui/runtime/window_host.h"
#include "sync/main_thread.h"

namespace halcyra::gui {

namespace detail {

struct EntityBoxBase {
  virtual ~EntityBoxBase() = default;
  bool updating = false;
};

template <typename T>
struct EntityBox final : EntityBoxBase {
  template <typename... A>
  explicit EntityBox(A&&... args) : value(std::forward<A>(args)...) {}
  T value;
};

struct GlobalBoxBase {
  virtual ~GlobalBoxBase() = default;
};

template <typename T>
struct GlobalBox final : GlobalBoxBase {
  template <typename... A>
  explicit GlobalBox(A&&... args) : value(std::forward<A>(args)...) {}
  T value;
};

// One observer, subscriber or global observer. `call` returns false when the listening
// side is gone, which ends the listener.
class AppState;

struct Listener {
  enum class Kind { Observe, Subscribe, Global };
  Kind kind = Kind::Observe;
  std::uint64_t entity = 0;                   // what an observer or subscriber listens to
  std::type_index event_type = typeid(void);  // a subscriber's event, a global's type
  bool active = true;
  std::move_only_function<bool(AppState*, const void* event)> call;
};

struct Hooks {
  std::unique_ptr<Clock> clock;
  std::function<void()> foreground_posted;  // any thread
  std::function<void()> timers_changed;
  std::function<void()> quit;
};

class AppState : public std::enable_shared_from_this<AppState> {
 public:
  explicit AppState(Hooks hooks);
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Tells the background jobs to stop, destroys entities, globals and tasks, then waits a
  // moment for the background threads (BackgroundExecutor::DROP_WAIT).
  void shutdown();

  // Updates: effects are delivered when the outermost one ends.
  void begin_update() { ++depth_; }
  void end_update();

  EntityId next_entity_id() { return next_entity_++; }
  void insert_entity(EntityId id, std::unique_ptr<EntityBoxBase> box);
  EntityBoxBase* find_entity(EntityId id) const;
  // The last strong handle went: the entity goes once no update or flush is running.
  void release_entity(EntityId id);
  std::size_t entity_count() const { return entities_.size(); }

  void notify(EntityId id);
  void emit(EntityId id, std::type_index type, std::shared_ptr<const void> event);
  void defer(std::move_only_function<void(AppState*)> fn);
  void global_changed(std::type_index type);
  void refresh_windows();
  std::size_t refresh_count() const { return refresh_count_; }

  // Adds a listener as its `kind`, `entity` and `event_type` say.
  Subscription listen(std::shared_ptr<Listener> listener);

  std::unordered_map<std::type_index, std::unique_ptr<GlobalBoxBase>>& globals() {
    sync::expect_main_thread("halcyra::gui: a global used");
    return globals_;
  }

  WindowId add_window(std::shared_ptr<WindowHost> window);
  void remove_window(WindowId id);
  std::vector<WindowId> windows() const;
  WindowHost* window(WindowId id) const;

  const Clock& clock() const { return *hooks_.clock; }
  TimerQueue& timers() { return timers_; }
  const std::shared_ptr<ForegroundQueue>& foreground() const { return foreground_; }
  BackgroundExecutor& background() { return *background_; }
  TaskRegistry& tasks() { return *tasks_; }
  void quit() const {
    if (hooks_.quit) hooks_.quit();
  }

 private:
  struct Notify {
    EntityId entity;
  };
  struct Emit {
    EntityId entity;
    std::type_index type;
    std::shared_ptr<const void> event;
  };
  struct Defer {
    std::move_only_function<void(AppState*)> fn;
  };
  struct GlobalChanged {
    std::type_index type;
  };
  struct Refresh {};
  using Effect = std::variant<Notify, Emit, Defer, GlobalChanged, Refresh>;

  void flush();
  void deliver(Effect& effect);
  void call_listeners(std::vector<std::shared_ptr<Listener>> listeners, const void* event);
  void drop_entity(EntityId id);
  void remove_listener(const Listener& listener);
  std::vector<std::shared_ptr<Listener>>& listeners_of(const Listener& listener);
  std::vector<std::shared_ptr<Listener>>* find_listeners(const Listener& listener);
  void flush_if_idle() {
    if (depth_ == 0 && !flushing_) flush();
  }

  Hooks hooks_;
  std::shared_ptr<ForegroundQueue> foreground_;
  std::unique_ptr<BackgroundExecutor> background_;
  std::unique_ptr<TaskRegistry> tasks_;
  TimerQueue timers_;

  std::unordered_map<EntityId, std::unique_ptr<EntityBoxBase>> entities_;
  EntityId next_entity_ = 1;
  std::unordered_map<std::type_index, std::unique_ptr<GlobalBoxBase>> globals_;
  std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Listener>>> observers_;
  std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<Listener>>> subscribers_;
  std::unordered_map<std::type_index, std::vector<std::shared_ptr<Listener>>> global_listeners_;
  std::map<WindowId, std::shared_ptr<WindowHost>> windows_;
  WindowId next_window_ = 1;

  std::deque<Effect> effects_;
  std::deque<EntityId> releases_;
  std::unordered_set<EntityId> pending_notifies_;
  std::unordered_set<std::type_index> pending_globals_;
  bool pending_refresh_ = false;
  std::size_t refresh_count_ = 0;
  int depth_ = 0;
  bool flushing_ = false;
  bool shut_down_ = false;
};

}  // namespace detail
}  // namespace halcyra::gui
