#pragma once
// A bounded multi-producer, single-consumer channel. The receiving side never locks or
// allocates (`try_recv`, `len`), so a real-time thread may own it; senders wait by polling
// with short sleeps up to their time-out. Each side can tell when the other has gone, and
// the receiver still gets every item that was sent before the last sender went away.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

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
  explicit BoundedShared(std::size_t capacity) : ring(capacity) {}
  BoundedRing<T> ring;
  std::atomic<std::size_t> senders{1};
  std::atomic<bool> receiver_alive{true};
};

}  // namespace detail

template <typename T>
class BoundedReceiver;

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
    if (shared_) shared_->senders.fetch_sub(1, std::memory_order_acq_rel);
  }

  // Sends `item`, waiting while the channel is full for at most `timeout`. On failure the
  // item is returned in the error's second member so the caller can try again.
  std::optional<std::pair<SendError, T>> send_timeout(T item,
                                                      std::chrono::nanoseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
      if (!shared_->receiver_alive.load(std::memory_order_acquire))
        return std::pair{SendError::Disconnected, std::move(item)};
      if (shared_->ring.try_push(item)) return std::nullopt;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return std::pair{SendError::Timeout, std::move(item)};
      std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(pause, deadline - now));
      pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
  }

  bool receiver_gone() const { return !shared_->receiver_alive.load(std::memory_order_acquire); }
  std::size_t len() const { return shared_->ring.len(); }

 private:
  template <typename U>
  friend std::pair<BoundedSender<U>, BoundedReceiver<U>> bounded(std::size_t);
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
  std::optional<T> try_recv() { return shared_->ring.try_pop(); }
  std::size_t len() const { return shared_->ring.len(); }
  std::size_t capacity() const { return shared_->ring.capacity(); }
  // True once every sender has gone; items sent before that may still be waiting.
  bool senders_gone() const { return shared_->senders.load(std::memory_order_acquire) == 0; }
  // True when every sender has gone and nothing is left to receive.
  bool finished() const { return senders_gone() && len() == 0; }

 private:
  template <typename U>
  friend std::pair<BoundedSender<U>, BoundedReceiver<U>> bounded(std::size_t);
  explicit BoundedReceiver(std::shared_ptr<detail::BoundedShared<T>> s) : shared_(std::move(s)) {}
  void close() {
    if (shared_) shared_->receiver_alive.store(false, std::memory_order_release);
  }
  std::shared_ptr<detail::BoundedShared<T>> shared_;
};

template <typename T>
std::pair<BoundedSender<T>, BoundedReceiver<T>> bounded(std::size_t capacity) {
  auto shared = std::make_shared<detail::BoundedShared<T>>(capacity);
  return {BoundedSender<T>(shared), BoundedReceiver<T>(shared)};
}

}  // namespace halcyra::sync
