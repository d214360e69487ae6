#pragma once
// What the runtime needs of a window. The window layer implements it and registers each
// window with `AppContext::add_window`; the runtime calls it after effects are delivered.

#include <cstdint>

namespace halcyra::gui {

using EntityId = std::uint64_t;
using WindowId = std::uint64_t;

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Every view of the window must render again (a settings change, a finished image load).
  virtual void refresh() = 0;
  // `entity` notified its observers; a window that drew it renders again.
  virtual void entity_notified(EntityId entity) = 0;
};

}  // namespace halcyra::gui
