#pragma once
// Tasks: C++20 coroutines that run on the main thread, owned by a `Task<T>` handle.
//
// A coroutine returning `Task<T>` starts suspended. It runs either as a task of its own,
// once handed to `AppContext::spawn`, or inline inside another task that awaits it
// (`co_await helper(cx)`). Dropping or replacing the handle of a spawned task cancels it:
// the coroutine is destroyed at the point where it waits and never resumes (a pending
// timer is cancelled with it); a task that drops its own handle while it runs is destroyed
// when it next suspends. `detach()` hands the task to the application, which keeps it
// until it finishes. Exceptions escaping a task end the program.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "gui/runtime/executor.h"

namespace halcyra::gui {

template <typename T = void>
class Task;

namespace detail {

class TaskCore;
class TaskRegistry;

// Resumes one suspended coroutine of a task on the main thread. Safe to copy to and call
// from any thread; does nothing once the task or the application is gone.
class Waker {
 public:
  Waker() = default;
  Waker(std::weak_ptr<TaskCore> core, std::coroutine_handle<> frame,
        std::weak_ptr<ForegroundQueue> queue)
      : core_(std::move(core)), frame_(frame), queue_(std::move(queue)) {}
  void wake() const;
  // Cancels the task on the main thread instead: what it waits for will never come.
  void cancel() const;

 private:
  std::weak_ptr<TaskCore> core_;
  std::coroutine_handle<> frame_;
  std::weak_ptr<ForegroundQueue> queue_;
};

// Wakes its task once, or cancels it when destroyed unwoken: work dropped before its end
// (it threw, or its executor stopped) never leaves the task waiting for good.
class WakeOrCancel {
 public:
  explicit WakeOrCancel(Waker waker) : waker_(std::move(waker)) {}
  WakeOrCancel(WakeOrCancel&& other) noexcept : waker_(std::exchange(other.waker_, std::nullopt)) {}
  WakeOrCancel& operator=(WakeOrCancel&&) = delete;
  ~WakeOrCancel() {
    if (waker_) waker_->cancel();
  }
  void wake() {
    if (auto waker = std::exchange(waker_, std::nullopt)) waker->wake();
  }
  // Neither wakes nor cancels: the task has gone already.
  void forget() { waker_.reset(); }

 private:
  std::optional<Waker> waker_;
};

// What every task coroutine's promise knows: the task that schedules it and, when it runs
// inline inside another coroutine, the coroutine to return to.
struct PromiseCore {
  TaskCore* owner = nullptr;
  std::coroutine_handle<> continuation;
  Waker waker(std::coroutine_handle<> frame) const;
};

// Keeps the running tasks of one application: detached ones alive, and every spawned one
// known so that the application can destroy them all when it ends.
class TaskRegistry {
 public:
  explicit TaskRegistry(std::shared_ptr<ForegroundQueue> queue) : queue_(std::move(queue)) {}
  ~TaskRegistry() { shutdown(); }
  const std::shared_ptr<ForegroundQueue>& queue() const { return queue_; }
  void add(TaskCore* core) { spawned_.insert(core); }
  void remove(TaskCore* core) { spawned_.erase(core); }
  void keep(std::shared_ptr<TaskCore> core);
  void release(TaskCore* core);
  // Destroys every task that still runs; later wakes do nothing.
  void shutdown();
  std::size_t running() const { return spawned_.size(); }

 private:
  std::shared_ptr<ForegroundQueue> queue_;
  std::unordered_set<TaskCore*> spawned_;
  std::unordered_map<TaskCore*, std::shared_ptr<TaskCore>> kept_;
};

class TaskCore : public std::enable_shared_from_this<TaskCore> {
 public:
  TaskCore(std::coroutine_handle<> frame, PromiseCore* promise)
      : frame_(frame), promise_(promise) {}
  virtual ~TaskCore() { destroy_frame(); }
  TaskCore(const TaskCore&) = delete;
  TaskCore& operator=(const TaskCore&) = delete;

  // Makes this a task of its own and schedules its first pass.
  void start(TaskRegistry& registry);
  // Runs this task's coroutine (or its inline child `frame`) until it next suspends.
  void resume(std::coroutine_handle<> frame);
  void cancel();
  // Cancels the task from outside (what it awaits is gone), letting go of it if detached.
  void abandon();
  void detach();
  // Binds the not yet started coroutine to run inline under `parent`'s owner.
  std::coroutine_handle<> start_inline(const PromiseCore& parent,
                                       std::coroutine_handle<> parent_frame);
  void on_finished(Waker waker);
  void shutdown();

  bool started() const { return started_; }
  bool finished() const { return finished_; }
  Waker waker(std::coroutine_handle<> frame);

 private:
  void destroy_frame();
  std::coroutine_handle<> frame_;
  PromiseCore* promise_;
  TaskRegistry* registry_ = nullptr;
  std::optional<Waker> on_finished_;
  bool started_ = false;
  bool running_ = false;
  bool cancelled_ = false;
  bool finished_ = false;
  bool detached_ = false;
};

template <typename T>
struct TaskState final : TaskCore {
  using TaskCore::TaskCore;
  std::optional<T> result;
};

template <>
struct TaskState<void> final : TaskCore {
  using TaskCore::TaskCore;
};

struct FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  template <typename P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> frame) const noexcept {
    auto next = frame.promise().continuation;
    return next ? next : std::noop_coroutine();
  }
  void await_resume() const noexcept {}
};

template <typename T>
struct PromiseBase : PromiseCore {
  TaskState<T>* state = nullptr;
  std::suspend_always initial_suspend() const noexcept { return {}; }
  FinalAwaiter final_suspend() const noexcept { return {}; }
  void unhandled_exception() const noexcept { std::terminate(); }
};

template <typename T>
struct Promise : PromiseBase<T> {
  Task<T> get_return_object();
  template <typename U = T>
  void return_value(U&& value) {
    this->state->result.emplace(std::forward<U>(value));
  }
};

template <>
struct Promise<void> : PromiseBase<void> {
  Task<void> get_return_object();
  void return_void() const noexcept {}
};

struct TaskAccess;

// Awaiting a task: a not yet started one runs inline in the awaiting coroutine; a spawned
// one wakes the awaiting coroutine when it finishes.
template <typename T>
struct TaskAwaiter {
  TaskState<T>* state;
  bool await_ready() const noexcept { return state->finished(); }
  template <typename P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> frame) const {
    if (!state->started()) return state->start_inline(frame.promise(), frame);
    state->on_finished(frame.promise().waker(frame));
    return std::noop_coroutine();
  }
  T await_resume() const {
    if constexpr (!std::is_void_v<T>) return std::move(*state->result);
  }
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;

  Task() = default;
  Task(Task&&) noexcept = default;
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Task() { reset(); }

  // Holds a task (not empty, not detached).
  explicit operator bool() const { return state_ != nullptr; }
  bool finished() const { return state_ && state_->finished(); }

  // The task's value once it finished without being awaited.
  const std::optional<T>& result() const requires(!std::is_void_v<T>) { return state_->result; }

  // Lets the task run to its end without this handle. It must have been spawned.
  void detach() {
    if (state_) std::exchange(state_, nullptr)->detach();
  }

  auto operator co_await() const noexcept { return detail::TaskAwaiter<T>{state_.get()}; }

 private:
  friend struct detail::Promise<T>;
  friend struct detail::TaskAccess;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}
  void reset() {
    if (state_) std::exchange(state_, nullptr)->cancel();
  }
  std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {

template <typename T>
Task<T> Promise<T>::get_return_object() {
  auto frame = std::coroutine_handle<Promise<T>>::from_promise(*this);
  auto state = std::make_shared<TaskState<T>>(frame, this);
  this->state = state.get();
  return Task<T>(std::move(state));
}

inline Task<void> Promise<void>::get_return_object() {
  auto frame = std::coroutine_handle<Promise<void>>::from_promise(*this);
  auto state = std::make_shared<TaskState<void>>(frame, this);
  this->state = state.get();
  return Task<void>(std::move(state));
}

struct TaskAccess {
  template <typename T>
  static TaskCore& core(const Task<T>& task) {
    return *task.state_;
  }
};

// The task's value type of a callable that returns a Task.
template <typename F, typename... A>
using TaskValue =
    decltype(std::declval<std::invoke_result_t<F&, A...>>().operator co_await().await_resume());

// Runs `f(args...)` and keeps `f` (a lambda and its captures) alive for as long as the
// coroutine it returns runs.
template <typename F, typename... A>
Task<TaskValue<F, A...>> hold_and_run(F f, A... args) {
  if constexpr (std::is_void_v<TaskValue<F, A...>>) {
    co_await std::invoke(f, std::move(args)...);
  } else {
    co_return co_await std::invoke(f, std::move(args)...);
  }
}

}  // namespace detail

}  // namespace halcyra::gui
