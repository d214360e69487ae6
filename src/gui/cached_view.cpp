#include "gui/cached_view.h"

namespace halcyra::gui {

LayoutId CachedView::request_layout(Window& window) {
  window.note_view(entity_id_);
  tree_ = window.cached_tree(entity_id_);
  if (!tree_) {
    // Only this render's own requests decide whether the tree goes stale at once.
    const bool requested_before = window.take_animation_frame_request();
    tree_ = std::make_shared<AnyElement>(render_(window));
    const bool animating = window.take_animation_frame_request();
    if (requested_before || animating) window.request_animation_frame();
    window.keep_cached_tree(entity_id_, tree_, animating);
  } else {
    window.keep_cached_tree(entity_id_, tree_, false);
  }
  return tree_->request_layout(window);
}

}  // namespace halcyra::gui
