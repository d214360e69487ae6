#pragma once
// Focus handles: an element tracks one to be able to hold the window's keyboard focus.
// Focus moves only through `Window::interaction().focus(handle)`, never by clicking.

#include <atomic>
#include <cstdint>

namespace halcyra::gui {

using FocusId = std::uint64_t;

class FocusHandle {
 public:
  FocusHandle() : id_(next_id()) {}
  FocusId id() const { return id_; }
  friend bool operator==(const FocusHandle&, const FocusHandle&) = default;

 private:
  static FocusId next_id() {
    static std::atomic<FocusId> next{1};
    return next++;
  }
  FocusId id_;
};

}  // namespace halcyra::gui
