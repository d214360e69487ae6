#pragma once
// Keyed element state: an entity kept under the current element id path and a key for as
// long as consecutive frames ask for it, and dropped after a frame that does not. Notifying
// it redraws the window that uses it.

#include <any>
#include <utility>

#include "gui/elements/window.h"
#include "gui/runtime/context.h"

namespace halcyra::gui {

// The state under `key` below the current id path; `init()` makes it on first use.
template <typename T, typename F>
Entity<T> use_keyed_state(Window& window, const ElementId& key, F&& init) {
  Interaction& in = window.interaction();
  GlobalElementId global = window.global_id();
  global.path.push_back(key);
  if (std::any* slot = in.keyed_slot(global))
    if (auto* entity = std::any_cast<Entity<T>>(slot)) {
      window.note_view(entity->id());
      return *entity;
    }
  Entity<T> entity = in.app().template new_entity<T>(std::forward<F>(init));
  in.store_keyed(std::move(global), entity);
  window.note_view(entity.id());
  return entity;
}

}  // namespace halcyra::gui
