#include "gui/windows/cached_view.h"

#include <utility>

namespace halcyra::gui {

namespace {

// Runs `fn` and tells whether it asked for animation frames, keeping earlier requests.
template <typename F>
bool asks_for_frames(Window& window, F&& fn) {
  const bool asked = window.frame_request_of(std::forward<F>(fn));
  if (asked) window.request_animation_frame();
  return asked;
}

}  // namespace

LayoutId CachedView::request_layout(Window& window) {
  window.note_view(entity_id_);
  std::optional<Window::CachedView> last = window.cached_view(entity_id_);
  if (last && !last->stale) {
    entry_ = std::move(*last);
    // Views inside a tree that is not laid out again still count as drawn by this frame.
    if (!entry_.relayout)
      for (EntityId view : entry_.nested_views) window.note_view(view);
  } else {
    if (last) entry_ = std::move(*last);
    entry_.stale = asks_for_frames(
        window, [&] { entry_.tree = std::make_shared<AnyElement>(render_(window)); });
    entry_.relayout = true;
    ++entry_.version;
  }
  Style fill;
  fill.layout.width = Length::fraction(1);
  fill.layout.height = Length::fraction(1);
  return window.request_layout(fill, {});
}

void CachedView::lay_out(Size size, Window& window) {
  entry_.layout->clear();
  window.push_layout_engine(*entry_.layout);
  const std::size_t first_view = window.views_noted();
  entry_.relayout =
      asks_for_frames(window, [&] { entry_.root = entry_.tree->request_layout(window); });
  entry_.nested_views = window.views_noted_since(first_view);
  entry_.layout->compute(entry_.root, size);
  window.pop_layout_engine();
  entry_.laid_out = size;
  ++entry_.version;
}

void CachedView::prepaint(Bounds bounds, Window& window) {
  if (entry_.relayout || bounds.size != entry_.laid_out) lay_out(bounds.size, window);
  window.push_layout_engine(*entry_.layout);
  // The tree's own layout has its origin at the top left of this box.
  window.push_element_offset(bounds.origin - window.element_offset());
  entry_.tree->prepaint(window);
  window.pop_element_offset();
  window.pop_layout_engine();
  window.keep_cached_view(entity_id_, entry_);
}

void CachedView::paint(Bounds bounds, Window& window) {
  window.push_layout_engine(*entry_.layout);
  window.paint_layered(entry_, bounds, [&] { entry_.tree->paint(window); });
  window.pop_layout_engine();
}

}  // namespace halcyra::gui
