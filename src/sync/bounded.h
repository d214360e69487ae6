#pragma once
// A bounded multi-producer, single-consumer channel. The receiving side never blocks, locks
// or allocates (`try_recv`, `len`), so a real-time thread may own it; a sender waiting for
// room sleeps until the receiver takes an item or leaves, or its time-out comes. Each side
// can tell when the other has gone, and the receiver still gets every item that was sent
// before the last sender went away.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "sync/signal.h"

namespace halcyra::sync {

enum class SendError {
  Timeout,       // the channel stayed full for the whole time-out; the item is given back
  Disconnected,  // the receiver has gone; the item is given back
};

namespace detail {

// Ring of slots with per-slot sequence numbers: producers claim a position with a CAS,
// the single consumer reads in order. A slot's sequence is 2·pos while it is free for
// position pos and 2·pos + 1 once that position's item is in it (any capacity, even 1).
template <typename T>
class BoundedRing {
 public:
  explicit BoundedRing(std::size_t capacity) : capacity_(capacity), slots_(capacity) {
    for (std::size_t i = 0; i < capacity; ++i)
      slots_[i].seq.store(2 * i, std::memory_order_relaxed);
  }
  ~BoundedRing() {
    while (try_pop()) {
    }
  }

  // Moves from `item` only on success.
  bool try_push(T& item) {
    std::size_t pos = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Slot& slot = slots_[pos % capacity_];
      const std::size_t seq = slot.seq.load(std::memory_order_acquire);
      if (seq == 2 * pos) {
        if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          new (&slot.storage) T(std::move(item));
          slot.seq.store(2 * pos + 1, std::memory_order_release);
          return true;
        }
      } else if (seq < 2 * pos) {
        return false;  // full
      } else {
        pos = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  std::optional<T> try_pop() {
    const std::size_t pos = head_.load(std::memory_order_relaxed);
    Slot& slot = slots_[pos % capacity_];
    if (slot.seq.load(std::memory_order_acquire) != 2 * pos + 1) return std::nullopt;
    T* stored = std::launder(reinterpret_cast<T*>(&slot.storage));
    std::optional<T> out(std::move(*stored));
    stored->~T();
    slot.seq.store(2 * (pos + capacity_), std::memory_order_release);
    head_.store(pos + 1, std::memory_order_relaxed);
    return out;
  }

  std::size_t len() const {
    const std::size_t tail = tail_.load(std::memory_order_acquire);
    const std::size_t head = head_.load(std::memory_order_acquire);
    return tail > head ? tail - head : 0;
  }

  std::size_t capacity() const { return capacity_; }

 private:
  struct Slot {
    std::atomic<std::size_t> seq;
    alignas(T) unsigned char storage[sizeof(T)];
  };
  const std::size_t capacity_;
  std::vector<Slot> slots_;
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};

template <typename T>
struct BoundedShared {
  BoundedShared(std::size_t capacity, std::shared_ptr<Signal> on_send)
      : ring(capacity), on_send(std::move(on_send)) {}
  BoundedRing<T> ring;
  std::atomic<std::size_t> senders{1};
  std::atomic<bool> receiver_alive{true};
  Signal room;                            // an item was taken, or the receiver left
  const std::shared_ptr<Signal> on_send;  // an item was sent, or the last sender left
};

}  // namespace detail

template <typename T>
class BoundedSender;
template <typename T>
class BoundedReceiver;

// A channel of `capacity` items. `on_send`, when given, is notified after every item sent and
// when the last sender leaves, for a thread that waits for the receiver to have something
// (the receiver itself never waits).
template <typename T>
std::pair<BoundedSender<T>, BoundedReceiver<T>> bounded(std::size_t capacity,
                                                        std::shared_ptr<Signal> on_send = {});

template <typename T>
class BoundedSender {
 public:
  BoundedSender(const BoundedSender& other) : shared_(other.shared_) {
    if (shared_) shared_->senders.fetch_add(1, std::memory_order_relaxed);
  }
  BoundedSender(BoundedSender&&) noexcept = default;
  BoundedSender& operator=(BoundedSender other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  ~BoundedSender() {
    if (shared_ && shared_->senders.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
        shared_->on_send)
      shared_->on_send->notify();
  }

  // Sends `item`, waiting while the channel is full for at most `timeout` (a zero time-out
  // never waits). On failure the item is returned in the error's second member so the
  // caller can try again.
  std::optional<std::pair<SendError, T>> send_timeout(T item,
                                                      std::chrono::nanoseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (!shared_->receiver_alive.load(std::memory_order_acquire))
        return std::pair{SendError::Disconnected, std::move(item)};
      if (shared_->ring.try_push(item)) {
        if (shared_->on_send) shared_->on_send->notify();
        return std::nullopt;
      }
      if (std::chrono::steady_clock::now() >= deadline)
        return std::pair{SendError::Timeout, std::move(item)};
      shared_->room.wait_until(deadline);
    }
  }

  bool receiver_gone() const { return !shared_->receiver_alive.load(std::memory_order_acquire); }
  std::size_t len() const { return shared_->ring.len(); }

 private:
  template <typename U>
  friend std::pair<BoundedSender<U>, BoundedReceiver<U>> bounded(std::size_t,
                                                                 std::shared_ptr<Signal>);
  explicit BoundedSender(std::shared_ptr<detail::BoundedShared<T>> s) : shared_(std::move(s)) {}
  std::shared_ptr<detail::BoundedShared<T>> shared_;
};

template <typename T>
class BoundedReceiver {
 public:
  BoundedReceiver(BoundedReceiver&&) noexcept = default;
  BoundedReceiver& operator=(BoundedReceiver&& other) noexcept {
    close();
    shared_ = std::move(other.shared_);
    return *this;
  }
  ~BoundedReceiver() { close(); }

  // Never blocks, locks or allocates.
  std::optional<T> try_recv() {
    auto item = shared_->ring.try_pop();
    if (item) shared_->room.notify();
    return item;
  }
  std::size_t len() const { return shared_->ring.len(); }
  std::size_t capacity() const { return shared_->ring.capacity(); }
  // True once every sender has gone; items sent before that may still be waiting.
  bool senders_gone() const { return shared_->senders.load(std::memory_order_acquire) == 0; }
  // True when every sender has gone and nothing is left to receive.
  bool finished() const { return senders_gone() && len() == 0; }

 private:
  template <typename U>
  friend std::pair<BoundedSender<U>, BoundedReceiver<U>> bounded(std::size_t,
                                                                 std::shared_ptr<Signal>);
  explicit BoundedReceiver(std::shared_ptr<detail::BoundedShared<T>> s) : shared_(std::move(s)) {}
  void close() {
    if (!shared_) return;
    shared_->receiver_alive.store(false, std::memory_order_release);
    shared_->room.notify();
  }
  std::shared_ptr<detail::BoundedShared<T>> shared_;
};

template <typename T>
std::pair<BoundedSender<T>, BoundedReceiver<T>> bounded(std::size_t capacity,
                                                        std::shared_ptr<Signal> on_send) {
  auto shared = std::make_shared<detail::BoundedShared<T>>(capacity, std::move(on_send));
  return {BoundedSender<T>(shared), BoundedReceiver<T>(shared)};
}

}  // namespace halcyra::sync
