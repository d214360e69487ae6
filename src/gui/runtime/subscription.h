#pragma once
// A link from an observer to what it watches (an entity's notifications or events, a
// global). Dropping the value ends the link; `detach()` keeps it for as long as both ends live.

#include <functional>
#include <utility>

namespace halcyra::gui {

class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::move_only_function<void()> end) : end_(std::move(end)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      end_ = std::move(other.end_);
    }
    return *this;
  }
  ~Subscription() { reset(); }

  void detach() { end_ = nullptr; }

 private:
  void reset() {
    if (auto end = std::exchange(end_, nullptr)) end();
  }
  std::move_only_function<void()> end_;
};

}  // namespace halcyra::gui
