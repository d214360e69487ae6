#pragma once
// An unbounded multi-producer channel. Sends never block; the receiver waits with a
// deadline or polls, and may install a wake hook that every send (and the departure of
// the last sender) calls, so that an event loop can be woken to poll.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace halcyra::sync {

namespace detail {

template <typename T>
struct UnboundedShared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> items;
  std::size_t senders = 1;
  bool receiver_alive = true;
  std::function<void()> wake;  // called without the lock held

  void call_wake(std::unique_lock<std::mutex>& lock) {
    auto hook = wake;
    lock.unlock();
    ready.notify_all();
    if (hook) hook();
  }
};

}  // namespace detail

template <typename T>
class Receiver;

template <typename T>
class Sender {
 public:
  Sender(const Sender& other) : shared_(other.shared_) {
    if (shared_) {
      std::lock_guard lock(shared_->mutex);
      ++shared_->senders;
    }
  }
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  ~Sender() { release(); }

  // False when the receiver has gone (the item is dropped).
  bool send(T item) const {
    std::unique_lock lock(shared_->mutex);
    if (!shared_->receiver_alive) return false;
    shared_->items.push_back(std::move(item));
    shared_->call_wake(lock);
    return true;
  }

  bool receiver_gone() const {
    std::lock_guard lock(shared_->mutex);
    return !shared_->receiver_alive;
  }

 private:
  template <typename U>
  friend std::pair<Sender<U>, Receiver<U>> unbounded();
  explicit Sender(std::shared_ptr<detail::UnboundedShared<T>> s) : shared_(std::move(s)) {}
  void release() {
    if (!shared_) return;
    std::unique_lock lock(shared_->mutex);
    if (--shared_->senders == 0) shared_->call_wake(lock);
    shared_.reset();
  }
  std::shared_ptr<detail::UnboundedShared<T>> shared_;
};

enum class RecvStatus { Item, Timeout, Closed };

template <typename T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    close();
    shared_ = std::move(other.shared_);
    return *this;
  }
  ~Receiver() { close(); }

  // The next item, or nothing when none is waiting.
  std::optional<T> try_recv() {
    std::lock_guard lock(shared_->mutex);
    return pop_locked();
  }

  // Waits until an item arrives, the deadline passes or every sender has gone (items sent
  // before that are still delivered first).
  std::pair<RecvStatus, std::optional<T>> recv_until(
      std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(shared_->mutex);
    shared_->ready.wait_until(lock, deadline,
                              [&] { return !shared_->items.empty() || shared_->senders == 0; });
    if (auto item = pop_locked()) return {RecvStatus::Item, std::move(item)};
    if (shared_->senders == 0) return {RecvStatus::Closed, std::nullopt};
    return {RecvStatus::Timeout, std::nullopt};
  }

  std::pair<RecvStatus, std::optional<T>> recv_for(std::chrono::nanoseconds timeout) {
    return recv_until(std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout));
  }

  // True when every sender has gone and nothing is left to receive.
  bool finished() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->senders == 0 && shared_->items.empty();
  }

  // Installs the hook that sends call after queuing an item, and that the last sender's
  // departure calls. It runs on the sending thread.
  void set_wake(std::function<void()> hook) {
    std::lock_guard lock(shared_->mutex);
    shared_->wake = std::move(hook);
  }

 private:
  template <typename U>
  friend std::pair<Sender<U>, Receiver<U>> unbounded();
  explicit Receiver(std::shared_ptr<detail::UnboundedShared<T>> s) : shared_(std::move(s)) {}
  std::optional<T> pop_locked() {
    if (shared_->items.empty()) return std::nullopt;
    std::optional<T> out(std::move(shared_->items.front()));
    shared_->items.pop_front();
    return out;
  }
  void close() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->receiver_alive = false;
    shared_->wake = nullptr;
    shared_->items.clear();
  }
  std::shared_ptr<detail::UnboundedShared<T>> shared_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> unbounded() {
  auto shared = std::make_shared<detail::UnboundedShared<T>>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace halcyra::sync
