#pragma once
// A stop source that asks for a stop when it goes. Held by an application global, it ends
// the background work that watches its token when the application ends, which waits for its
// background jobs.

#include <stop_token>

namespace halcyra::gui {

class StopOnDrop {
 public:
  StopOnDrop() = default;
  StopOnDrop(StopOnDrop&&) noexcept = default;
  StopOnDrop& operator=(StopOnDrop&& other) noexcept {
    source_.request_stop();
    source_ = std::move(other.source_);
    return *this;
  }
  ~StopOnDrop() { source_.request_stop(); }
  std::stop_token token() const { return source_.get_token(); }

 private:
  std::stop_source source_;
};

}  // namespace halcyra::gui
