#pragma once
// The application context: what model and view code reaches the application through.
// `AppContext` is a small handle, passed by reference to callbacks and by value into
// tasks; `Context<T>` is the context of one entity's update and adds what only an entity
// can do (notify, emit, its own observations and tasks). All of it is for the main thread,
// except `MainThread::post`. See src/gui/README.md for a guided example.

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "gui/runtime/app_state.h"
#include "gui/runtime/entity.h"
#include "gui/runtime/task.h"

namespace halcyra::gui {

namespace detail {

// `co_await cx.timer(d)`: resumes on the main thread once the clock reaches the deadline.
class TimerAwait {
 public:
  TimerAwait(AppState& state, TimePoint deadline) : state_(&state), deadline_(deadline) {}
  TimerAwait(TimerAwait&& other) noexcept
      : state_(other.state_), deadline_(other.deadline_), id_(std::exchange(other.id_, 0)) {}
  TimerAwait& operator=(TimerAwait&&) = delete;
  ~TimerAwait() {
    if (id_) state_->timers().cancel(id_);
  }
  bool await_ready() const { return false; }
  template <typename P>
  void await_suspend(std::coroutine_handle<P> frame) {
    id_ = state_->timers().add(deadline_, [waker = frame.promise().waker(frame)] { waker.wake(); });
  }
  void await_resume() { id_ = 0; }

 private:
  AppState* state_;
  TimePoint deadline_;
  TimerId id_ = 0;
};

// The value type of a background job, which may take a stop token.
template <typename F>
using JobResult = typename std::conditional_t<std::is_invocable_v<F&, std::stop_token>,
                                              std::invoke_result<F&, std::stop_token>,
                                              std::invoke_result<F&>>::type;

// `co_await cx.background().run(f)`: runs `f` on a background thread and resumes on the
// main thread with its value. Destroyed while waiting (the task was cancelled): a job not
// yet started is skipped, a running one is told to stop through its token and its value is
// dropped. The token is also stopped when the executor stops. A job that throws, or that the
// executor drops unstarted, cancels the task.
template <typename R>
class BackgroundRun {
 public:
  using Job = std::move_only_function<R(std::stop_token)>;
  BackgroundRun(BackgroundExecutor& pool, Job job, Lane lane)
      : pool_(&pool), job_(std::move(job)), lane_(lane) {}
  BackgroundRun(BackgroundRun&&) noexcept = default;
  BackgroundRun& operator=(BackgroundRun&&) = delete;
  ~BackgroundRun() {
    if (!slot_) return;
    slot_->dropped.store(true);
    slot_->stop.request_stop();
  }
  bool await_ready() const { return false; }
  template <typename P>
  void await_suspend(std::coroutine_handle<P> frame) {
    slot_ = std::make_shared<Slot>();
    pool_->submit(
        [slot = slot_, job = std::move(job_), pool_stop = pool_->stop_token(),
         waker = WakeOrCancel(frame.promise().waker(frame))]() mutable {
          if (slot->dropped.load()) {
            waker.forget();
            return;
          }
          const std::stop_callback stop_with_pool(pool_stop,
                                                  [&slot] { slot->stop.request_stop(); });
          if constexpr (std::is_void_v<R>) {
            job(slot->stop.get_token());
          } else {
            slot->value.emplace(job(slot->stop.get_token()));
          }
          waker.wake();
        },
        lane_);
  }
  R await_resume() {
    if constexpr (!std::is_void_v<R>) return std::move(*slot_->value);
  }

 private:
  struct Empty {};
  struct Slot {
    std::atomic<bool> dropped{false};
    std::stop_source stop;
    std::optional<std::conditional_t<std::is_void_v<R>, Empty, R>> value;
  };
  BackgroundExecutor* pool_;
  Job job_;
  Lane lane_;
  std::shared_ptr<Slot> slot_;
};

}  // namespace detail

class AppContext;

// The background executor: blocking work off the main thread.
class Background {
 public:
  explicit Background(detail::AppState& state) : state_(&state) {}

  // Awaitable inside a task: runs `job` on a thread of `lane` (see `Lane`), resumes with
  // its value. `job` may take a std::stop_token (see `detail::BackgroundRun`).
  template <typename F>
  auto run(F job, Lane lane = GENERAL_LANE) {
    using Run = detail::BackgroundRun<detail::JobResult<F>>;
    if constexpr (std::is_invocable_v<F&, std::stop_token>)
      return Run(state_->background(), std::move(job), lane);
    else
      return Run(
          state_->background(), [job = std::move(job)](std::stop_token) mutable { return job(); },
          lane);
  }

  // A task of its own that runs `job` on a thread of `lane`: store it, await it or detach it.
  template <typename F>
  Task<detail::JobResult<F>> spawn(F job, Lane lane = GENERAL_LANE);

  // Jobs queued or running, the threads of the executor, and the most jobs that ran at once
  // in a lane.
  std::size_t busy() const { return state_->background().busy(); }
  std::size_t threads() const { return state_->background().threads(); }
  std::size_t most_running(const Lane& lane) const {
    return state_->background().most_running(lane.name);
  }

 private:
  detail::AppState* state_;
};

// Posts work to the main thread from any thread; does nothing once the application is gone.
class MainThread {
 public:
  MainThread() = default;
  explicit MainThread(detail::AppState& state)
      : state_(state.weak_from_this()), queue_(state.foreground()) {}
  // False when the application is gone (the closure is dropped).
  bool post(std::move_only_function<void(AppContext&)> fn) const;

 private:
  std::weak_ptr<detail::AppState> state_;
  std::weak_ptr<ForegroundQueue> queue_;
};

class AppContext {
 public:
  explicit AppContext(detail::AppState& state) : state_(&state) {}

  // --- entities
  // Builds the value with `build(Context<T>&)` (or `build()`), inside an update.
  template <typename T, typename F>
  Entity<T> new_entity(F&& build);

  // Runs `fn(AppContext&)` as one update: effects are delivered after it returns.
  template <typename F>
  decltype(auto) update(F&& fn) {
    UpdateScope scope(*state_);
    return fn(*this);
  }

  // Calls `fn(Entity<E>, AppContext&)` after every notification of `entity`.
  template <typename E, typename F>
  Subscription observe(const Entity<E>& entity, F fn);
  // Calls `fn(Entity<E>, const Event&, AppContext&)` for each `Event` that `entity` emits.
  template <typename Event, typename E, typename F>
  Subscription subscribe(const Entity<E>& entity, F fn);

  // --- globals: one value per type, owned by the application
  template <typename G>
  void set_global(G value);
  // Ends the program when there is none.
  template <typename G>
  const G& global() const;
  template <typename G>
  const G* try_global() const;
  // For change: its observers are called after the current update.
  template <typename G>
  G& global_mut();
  // For change, created with `G{}` first when there is none (which its observers hear of;
  // later changes through the reference are not announced: use `update_global` for those).
  template <typename G>
  G& default_global();
  // Runs `fn(G&, AppContext&)` with the global taken out of the application for the call.
  template <typename G, typename F>
  decltype(auto) update_global(F&& fn);
  // Calls `fn(AppContext&)` after every update in which the global was set or changed.
  template <typename G, typename F>
  Subscription observe_global(F fn);

  // --- effects and windows
  // Runs `fn(AppContext&)` after the current update, with the other effects in order.
  void defer(std::move_only_function<void(AppContext&)> fn) {
    state_->defer([fn = std::move(fn)](detail::AppState* state) mutable {
      AppContext cx(*state);
      fn(cx);
    });
  }
  // A task whose only work is `fn(AppContext&)`: it runs when the main thread next returns
  // to the executor, after the current update and event handling.
  Task<void> after_update(std::move_only_function<void(AppContext&)> fn);
  // Every window renders again. Legal before any window exists; every call is counted.
  void refresh_all_windows() { state_->refresh_windows(); }
  std::size_t refresh_count() const { return state_->refresh_count(); }
  WindowId add_window(std::shared_ptr<WindowHost> window) {
    return state_->add_window(std::move(window));
  }
  void remove_window(WindowId id) { state_->remove_window(id); }
  std::vector<WindowId> windows() const { return state_->windows(); }
  WindowHost* window(WindowId id) const { return state_->window(id); }
  void quit() { state_->quit(); }

  // --- time and tasks
  TimePoint now() const { return state_->clock().now(); }
  // Awaitable inside a task.
  detail::TimerAwait timer(Duration delay) { return {*state_, now() + delay}; }
  detail::TimerAwait timer_at(TimePoint deadline) { return {*state_, deadline}; }
  // Starts a not yet started task on the foreground executor; its first pass runs when
  // the main thread next returns to the executor.
  template <typename T>
  Task<T> spawn(Task<T> task);
  // Spawns `f(AppContext)`, a callable returning a Task, keeping `f` alive while it runs.
  template <typename F>
  requires std::invocable<F&, AppContext>
  auto spawn(F f) { return spawn(detail::hold_and_run(std::move(f), AppContext(*state_))); }
  Background background() const { return Background(*state_); }
  MainThread main_thread() const { return MainThread(*state_); }

  detail::AppState& state() const { return *state_; }

 protected:
  struct UpdateScope {
    explicit UpdateScope(detail::AppState& s) : state(s) { state.begin_update(); }
    ~UpdateScope() { state.end_update(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;
    detail::AppState& state;
  };
  template <typename G>
  static std::type_index key() {
    return std::type_index(typeid(G));
  }
  // Calls `call(Entity<E>, const void* event, AppContext&) -> bool` for each effect of
  // `entity` of the listener's kind; false ends the listener.
  template <typename E, typename Call>
  Subscription listen_to(detail::Listener::Kind kind, std::type_index event,
                         const Entity<E>& entity, Call call) {
    auto listener = std::make_shared<detail::Listener>();
    listener->kind = kind;
    listener->entity = entity.id();
    listener->event_type = event;
    listener->call = [weak = entity.downgrade(), call = std::move(call)](
                         detail::AppState* state, const void* payload) mutable {
      auto source = weak.upgrade();
      AppContext cx(*state);
      return source && call(*std::move(source), payload, cx);
    };
    return state_->listen(std::move(listener));
  }
  template <typename Call>
  Subscription listen_global(std::type_index type, Call call) {
    auto listener = std::make_shared<detail::Listener>();
    listener->kind = detail::Listener::Kind::Global;
    listener->event_type = type;
    listener->call = [call = std::move(call)](detail::AppState* state, const void*) mutable {
      AppContext cx(*state);
      return call(cx);
    };
    return state_->listen(std::move(listener));
  }

  detail::AppState* state_;
};

template <typename T>
class Context : public AppContext {
 public:
  Context(detail::AppState& state, WeakEntity<T> self)
      : AppContext(state), self_(std::move(self)) {}

  EntityId entity_id() const { return self_.id(); }
  WeakEntity<T> weak_entity() const { return self_; }
  // A strong handle of this entity; ends the program after its last one has gone.
  Entity<T> entity() const {
    auto strong = self_.upgrade();
    if (!strong) fatal("halcyra::gui: entity() of an entity that is being released");
    return *std::move(strong);
  }

  // Observers of this entity are called after the outermost update (once per update).
  void notify() { state_->notify(self_.id()); }
  // Subscribers to `Event` of this entity get it after the outermost update, in order.
  template <typename Event>
  void emit(Event event) {
    state_->emit(self_.id(), key<Event>(), std::make_shared<const Event>(std::move(event)));
  }

  // Calls `fn(T&, Entity<E>, Context<T>&)` after every notification of `entity`, while
  // this entity lives.
  template <typename E, typename F>
  Subscription observe(const Entity<E>& entity, F fn);
  // Calls `fn(T&, Entity<E>, const Event&, Context<T>&)` for every `Event` of `entity`.
  template <typename Event, typename E, typename F>
  Subscription subscribe(const Entity<E>& entity, F fn);
  // Calls `fn(T&, Context<T>&)` after every update that set or changed the global `G`.
  template <typename G, typename F>
  Subscription observe_global(F fn);
  // Runs `fn(T&, Context<T>&)` after the current update, when this entity still exists.
  template <typename F>
  void defer(F fn) {
    AppContext::defer(
        [self = self_, fn = std::move(fn)](AppContext& cx) mutable { self.update(cx, fn); });
  }

  using AppContext::spawn;
  // Spawns `f(WeakEntity<T>, AppContext)`, a callable returning a Task; the task holds
  // only a weak handle, so it never keeps the entity alive. Store the handle in the entity
  // (dropped with it) or detach it.
  template <typename F>
  requires std::invocable<F&, WeakEntity<T>, AppContext>
  auto spawn(F f) {
    return AppContext::spawn(detail::hold_and_run(std::move(f), self_, AppContext(*state_)));
  }

 private:
  WeakEntity<T> self_;
};

// ---------------------------------------------------------------- definitions

namespace detail {

template <typename T>
EntityBox<T>* find_box(const AppState& state, EntityId id) {
  return static_cast<EntityBox<T>*>(state.find_entity(id));
}

template <typename T, typename F>
decltype(auto) update_box(AppState& state, EntityBox<T>& box, const WeakEntity<T>& self, F& fn) {
  if (box.updating) fatal("halcyra::gui: entity updated while it is being updated");
  struct Guard {
    AppState& state;
    EntityBox<T>& box;
    Guard(AppState& s, EntityBox<T>& b) : state(s), box(b) {
      state.begin_update();
      box.updating = true;
    }
    ~Guard() {
      box.updating = false;
      state.end_update();
    }
  } guard(state, box);
  Context<T> cx(state, self);
  return fn(box.value, cx);
}

}  // namespace detail

template <typename T>
const T& Entity<T>::read(const AppContext& cx) const {
  auto* box = detail::find_box<T>(cx.state(), id());
  if (!box) fatal("halcyra::gui: read of an entity that is being built");
  return box->value;
}

template <typename T>
template <typename F>
decltype(auto) Entity<T>::update(AppContext& cx, F&& fn) const {
  auto* box = detail::find_box<T>(cx.state(), id());
  if (!box) fatal("halcyra::gui: update of an entity that is being built");
  return detail::update_box(cx.state(), *box, downgrade(), fn);
}

template <typename T>
template <typename F>
auto WeakEntity<T>::update(AppContext& cx, F&& fn) const
    -> detail::MaybeValue<std::invoke_result_t<F&, T&, Context<T>&>> {
  using R = std::invoke_result_t<F&, T&, Context<T>&>;
  auto strong = upgrade();
  auto* box = strong ? detail::find_box<T>(cx.state(), id_) : nullptr;
  if constexpr (std::is_void_v<R>) {
    if (!box) return false;
    detail::update_box(cx.state(), *box, *this, fn);
    return true;
  } else {
    if (!box) return std::nullopt;
    return detail::MaybeValue<R>(detail::update_box(cx.state(), *box, *this, fn));
  }
}

template <typename T, typename F>
Entity<T> AppContext::new_entity(F&& build) {
  auto& state = *state_;
  const EntityId id = state.next_entity_id();
  Entity<T> entity(std::make_shared<detail::EntityToken>(id, state.weak_from_this()));
  UpdateScope scope(state);
  Context<T> cx(state, entity.downgrade());
  if constexpr (std::is_invocable_v<F&, Context<T>&>) {
    state.insert_entity(id, std::make_unique<detail::EntityBox<T>>(build(cx)));
  } else {
    state.insert_entity(id, std::make_unique<detail::EntityBox<T>>(build()));
  }
  return entity;
}

template <typename E, typename F>
Subscription AppContext::observe(const Entity<E>& entity, F fn) {
  return listen_to(detail::Listener::Kind::Observe, key<void>(), entity,
                   [fn = std::move(fn)](Entity<E> source, const void*, AppContext& cx) mutable {
                     fn(std::move(source), cx);
                     return true;
                   });
}

template <typename Event, typename E, typename F>
Subscription AppContext::subscribe(const Entity<E>& entity, F fn) {
  return listen_to(
      detail::Listener::Kind::Subscribe, key<Event>(), entity,
      [fn = std::move(fn)](Entity<E> source, const void* event, AppContext& cx) mutable {
        fn(std::move(source), *static_cast<const Event*>(event), cx);
        return true;
      });
}

template <typename G>
void AppContext::set_global(G value) {
  UpdateScope scope(*state_);
  state_->globals()[key<G>()] = std::make_unique<detail::GlobalBox<G>>(std::move(value));
  state_->global_changed(key<G>());
}

template <typename G>
const G* AppContext::try_global() const {
  auto& globals = state_->globals();
  auto it = globals.find(key<G>());
  return it == globals.end() ? nullptr : &static_cast<detail::GlobalBox<G>&>(*it->second).value;
}

template <typename G>
const G& AppContext::global() const {
  const G* value = try_global<G>();
  if (!value) fatal(std::string("halcyra::gui: no global ") + typeid(G).name());
  return *value;
}

template <typename G>
G& AppContext::global_mut() {
  auto it = state_->globals().find(key<G>());
  if (it == state_->globals().end())
    fatal(std::string("halcyra::gui: no global ") + typeid(G).name());
  state_->global_changed(key<G>());
  return static_cast<detail::GlobalBox<G>&>(*it->second).value;
}

template <typename G>
G& AppContext::default_global() {
  auto& slot = state_->globals()[key<G>()];
  if (!slot) {
    slot = std::make_unique<detail::GlobalBox<G>>();
    state_->global_changed(key<G>());
  }
  return static_cast<detail::GlobalBox<G>&>(*slot).value;
}

template <typename G, typename F>
decltype(auto) AppContext::update_global(F&& fn) {
  UpdateScope scope(*state_);
  auto leased = state_->globals().extract(key<G>());
  if (leased.empty()) fatal(std::string("halcyra::gui: no global ") + typeid(G).name());
  struct Return {
    detail::AppState& state;
    decltype(leased)& node;
    ~Return() {
      state.globals().insert_or_assign(node.key(), std::move(node.mapped()));
      state.global_changed(node.key());
    }
  } give_back{*state_, leased};
  return fn(static_cast<detail::GlobalBox<G>&>(*leased.mapped()).value, *this);
}

template <typename G, typename F>
Subscription AppContext::observe_global(F fn) {
  return listen_global(key<G>(), [fn = std::move(fn)](AppContext& cx) mutable {
    fn(cx);
    return true;
  });
}

template <typename T>
Task<T> AppContext::spawn(Task<T> task) {
  detail::TaskAccess::core(task).start(state_->tasks());
  return task;
}

template <typename F>
Task<detail::JobResult<F>> Background::spawn(F job, Lane lane) {
  auto run = [](Background background, F job, Lane lane) -> Task<detail::JobResult<F>> {
    co_return co_await background.run(std::move(job), lane);
  };
  return AppContext(*state_).spawn(run(*this, std::move(job), lane));
}

template <typename T>
template <typename E, typename F>
Subscription Context<T>::observe(const Entity<E>& entity, F fn) {
  return listen_to(
      detail::Listener::Kind::Observe, key<void>(), entity,
      [self = self_, fn = std::move(fn)](Entity<E> source, const void*, AppContext& cx) mutable {
        return self.update(cx,
                           [&](T& value, Context<T>& ecx) { fn(value, std::move(source), ecx); });
      });
}

template <typename T>
template <typename Event, typename E, typename F>
Subscription Context<T>::subscribe(const Entity<E>& entity, F fn) {
  return listen_to(detail::Listener::Kind::Subscribe, key<Event>(), entity,
                   [self = self_, fn = std::move(fn)](Entity<E> source, const void* event,
                                                      AppContext& cx) mutable {
                     return self.update(cx, [&](T& value, Context<T>& ecx) {
                       fn(value, std::move(source), *static_cast<const Event*>(event), ecx);
                     });
                   });
}

template <typename T>
template <typename G, typename F>
Subscription Context<T>::observe_global(F fn) {
  return listen_global(key<G>(), [self = self_, fn = std::move(fn)](AppContext& cx) mutable {
    return self.update(cx, [&](T& value, Context<T>& ecx) { fn(value, ecx); });
  });
}

}  // namespace halcyra::gui
