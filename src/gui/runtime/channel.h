#pragma once
// Channels received asynchronously on the main thread. Senders may live on any thread;
// a task awaits `co_await receiver.recv()` and is resumed on the main thread when an item
// comes, or with nothing once every sender has gone and every item was received.
//
//   auto [tx, rx] = gui::unbounded<Event>(cx);   // tx to a stream thread, rx into a task
//   while (auto event = co_await rx.recv()) handle(*event);
//
// `one_slot` is the same with room for a single item: a send while it is full fails.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "gui/runtime/context.h"
#include "sync/unbounded.h"

namespace halcyra::gui {

namespace detail {

// The receiving side's main-thread state: the item taken early to decide whether the
// waiting coroutine can go on, and that coroutine.
template <typename T, typename Source>
class ReceiveState {
 public:
  explicit ReceiveState(Source source) : source_(std::move(source)) {}

  // An item, or the end, can be handed out now.
  bool ready() {
    if (!buffer_) buffer_ = source_.try_recv();
    return buffer_ || source_.finished();
  }
  std::optional<T> take() {
    ready();
    return std::exchange(buffer_, std::nullopt);
  }
  void wait(Waker waker) { waiter_ = std::move(waker); }
  void stop_waiting() { waiter_.reset(); }
  void signal() {
    if (waiter_ && ready()) std::exchange(waiter_, std::nullopt)->wake();
  }
  Source& source() { return source_; }

 private:
  Source source_;
  std::optional<T> buffer_;
  std::optional<Waker> waiter_;
};

// The hook that senders call (on their thread): runs `signal` on the main thread, once
// per batch of sends.
template <typename State>
std::function<void()> wake_hook(const std::shared_ptr<State>& state, AppContext& cx) {
  auto pending = std::make_shared<std::atomic<bool>>(false);
  return [weak = std::weak_ptr<State>(state),
          queue = std::weak_ptr<ForegroundQueue>(cx.state().foreground()), pending] {
    if (pending->exchange(true)) return;
    if (auto q = queue.lock()) {
      q->post([weak, pending] {
        pending->store(false);
        if (auto s = weak.lock()) s->signal();
      });
    }
  };
}

template <typename T, typename State>
class ReceiveAwait {
 public:
  explicit ReceiveAwait(State& state) : state_(&state) {}
  ReceiveAwait(ReceiveAwait&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
  ReceiveAwait& operator=(ReceiveAwait&&) = delete;
  ~ReceiveAwait() {
    if (state_) state_->stop_waiting();
  }
  bool await_ready() { return state_->ready(); }
  template <typename P>
  void await_suspend(std::coroutine_handle<P> frame) {
    state_->wait(frame.promise().waker(frame));
  }
  std::optional<T> await_resume() { return state_->take(); }

 private:
  State* state_;
};

// One item at most, shared by the senders and the receiver.
template <typename T>
struct SlotCore {
  std::mutex mutex;
  std::optional<T> item;
  std::size_t senders = 1;
  bool receiver_alive = true;
  std::function<void()> wake;

  void call_wake(std::unique_lock<std::mutex>& lock) {
    auto hook = wake;
    lock.unlock();
    if (hook) hook();
  }
};

template <typename T>
class SlotSource {
 public:
  explicit SlotSource(std::shared_ptr<SlotCore<T>> core) : core_(std::move(core)) {}
  SlotSource(SlotSource&&) noexcept = default;
  ~SlotSource() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->receiver_alive = false;
    core_->wake = nullptr;
    core_->item.reset();
  }
  std::optional<T> try_recv() {
    std::lock_guard lock(core_->mutex);
    return std::exchange(core_->item, std::nullopt);
  }
  bool finished() const {
    std::lock_guard lock(core_->mutex);
    return core_->senders == 0 && !core_->item;
  }
  void set_wake(std::function<void()> hook) {
    std::lock_guard lock(core_->mutex);
    core_->wake = std::move(hook);
  }

 private:
  std::shared_ptr<SlotCore<T>> core_;
};

}  // namespace detail

// The receiving end of a channel, for the main thread. Movable; dropping it tells the
// senders that the receiver has gone.
template <typename T, typename Source>
class AsyncReceiver {
 public:
  AsyncReceiver(AppContext& cx, Source source)
      : state_(std::make_shared<State>(std::move(source))) {
    state_->source().set_wake(detail::wake_hook(state_, cx));
  }

  // Awaitable: the next item, or nothing once every sender has gone and all was received.
  auto recv() { return detail::ReceiveAwait<T, State>(*state_); }
  // The next item if one is waiting.
  std::optional<T> try_recv() { return state_->take(); }

 private:
  using State = detail::ReceiveState<T, Source>;
  std::shared_ptr<State> state_;
};

template <typename T>
using UnboundedReceiver = AsyncReceiver<T, sync::Receiver<T>>;

template <typename T>
using SlotReceiver = AsyncReceiver<T, detail::SlotSource<T>>;

// An unbounded channel whose receiver is awaited on the main thread.
template <typename T>
std::pair<sync::Sender<T>, UnboundedReceiver<T>> unbounded(AppContext& cx) {
  auto [tx, rx] = sync::unbounded<T>();
  return {std::move(tx), UnboundedReceiver<T>(cx, std::move(rx))};
}

// The sending end of a one-slot channel; copies are further senders. Any thread.
template <typename T>
class SlotSender {
 public:
  explicit SlotSender(std::shared_ptr<detail::SlotCore<T>> core) : core_(std::move(core)) {}
  SlotSender(const SlotSender& other) : core_(other.core_) {
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  SlotSender(SlotSender&&) noexcept = default;
  SlotSender& operator=(SlotSender other) noexcept {
    std::swap(core_, other.core_);
    return *this;
  }
  ~SlotSender() {
    if (!core_) return;
    std::unique_lock lock(core_->mutex);
    if (--core_->senders == 0) core_->call_wake(lock);
  }

  // False, dropping the item, while the slot is full or once the receiver has gone.
  bool try_send(T item) const {
    std::unique_lock lock(core_->mutex);
    if (!core_->receiver_alive || core_->item) return false;
    core_->item.emplace(std::move(item));
    core_->call_wake(lock);
    return true;
  }

 private:
  std::shared_ptr<detail::SlotCore<T>> core_;
};

template <typename T>
std::pair<SlotSender<T>, SlotReceiver<T>> one_slot(AppContext& cx) {
  auto core = std::make_shared<detail::SlotCore<T>>();
  return {SlotSender<T>(core), SlotReceiver<T>(cx, detail::SlotSource<T>(core))};
}

}  // namespace halcyra::gui
