/*
 * Holds the out-of-line parts of the context: posting work to the main thread from any thread,
 * running an update as its own task, and releasing an entity when its token dies.
 */
#include "gui/runtime/context.h"

namespace halcyra::gui {

bool MainThread::post(std::move_only_function<void(AppContext&)> fn) const {
  auto queue = queue_.lock();
  if (!queue) return false;
  // The closure holds the application only weakly, so a post that runs after the application is
  // gone does nothing.
  return queue->post([state = state_, fn = std::move(fn)]() mutable {
    if (auto app = state.lock()) {
      AppContext cx(*app);
      fn(cx);
    }
  });
}

Task<void> AppContext::after_update(std::move_only_function<void(AppContext&)> fn) {
  auto run = [](AppContext cx, std::move_only_function<void(AppContext&)> fn) -> Task<void> {
    cx.update([&](AppContext& app) { fn(app); });
    co_return;
  };
  return spawn(run(*this, std::move(fn)));
}

namespace detail {

EntityToken::~EntityToken() {
  if (auto state = app.lock()) state->release_entity(id);
}

}  // namespace detail
}  // namespace halcyra::gui
