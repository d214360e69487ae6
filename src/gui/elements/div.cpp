#include "gui/elements/div.h"

#include "error/fatal.h"
#include "gui/elements/window.h"

namespace halcyra::gui {

namespace {

// Pushes what an element with this style and id adds to the window's context, and pops it
// at the end of the scope.
class Scope {
 public:
  Scope(Window& window, const Style& style, const std::optional<ElementId>& id)
      : window_(window), has_id_(id.has_value()), has_text_(!style.text.empty()) {
    if (has_id_) window_.push_element_id(*id);
    if (has_text_) window_.push_text_style(style.text);
  }
  ~Scope() {
    if (has_text_) window_.pop_text_style();
    if (has_id_) window_.pop_element_id();
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  Window& window_;
  bool has_id_;
  bool has_text_;
};

}  // namespace

LayoutId Div::request_layout(Window& window) {
  Scope scope(window, style_, id_);
  std::vector<LayoutId> ids;
  ids.reserve(children_.size());
  for (AnyElement& child : children_) ids.push_back(child.request_layout(window));
  layout_id_ = window.request_layout(style_, ids);
  return layout_id_;
}

Bounds Div::clip_bounds(Bounds bounds) const {
  const Edges<float>& b = style_.layout.border;
  Bounds inner{{bounds.origin.x + b.left, bounds.origin.y + b.top},
               {bounds.size.width - b.left - b.right, bounds.size.height - b.top - b.bottom}};
  // Only the clipped axes are cut; the other runs far out.
  constexpr float FAR = 1e7f;
  if (!style_.clips_x()) inner.origin.x = -FAR, inner.size.width = 2 * FAR;
  if (!style_.clips_y()) inner.origin.y = -FAR, inner.size.height = 2 * FAR;
  return inner;
}

void Div::prepaint(Bounds bounds, Window& window) {
  // Clicks pair a press with its release by element id: without one of its own, siblings
  // would share their parent's and a press on one and a release on another would click.
  if (!id_ && !interactivity_.click.empty())
    fatal("halcyra::gui: an element with a click listener needs an element id");
  Scope scope(window, style_, id_);
  record_ = id_ ? &window.push_record(*id_, bounds) : nullptr;
  if (record_) {
    record_->background = style_.background;
    record_->border_color = style_.border_color;
    record_->border = style_.layout.border;
    record_->cursor = style_.cursor;
  }
  interactivity_.prepaint(bounds, window, style_, scroll_.has_value());
  if (scroll_) {
    Size content = window.layout_engine().content_size(layout_id_);
    const Edges<float>& b = style_.layout.border;
    bool scroll_x = style_.layout.overflow_x == Overflow::Scroll;
    bool scroll_y = style_.layout.overflow_y == Overflow::Scroll;
    Point max{scroll_x ? std::max(0.0f, content.width + b.right - bounds.size.width) : 0,
              scroll_y ? std::max(0.0f, content.height + b.bottom - bounds.size.height) : 0};
    std::vector<Bounds> child_bounds;
    child_bounds.reserve(children_.size());
    for (AnyElement& child : children_)
      child_bounds.push_back(window.layout_bounds(child.layout_id()));
    scroll_->update(bounds, max, std::move(child_bounds));
  }
  bool clips = style_.clips_x() || style_.clips_y();
  if (clips) window.push_content_mask(clip_bounds(bounds));
  window.push_element_offset(scroll_offset());
  // A scrolled list prepares and paints only the children that show through its clip, so a
  // long one costs what its visible rows cost.
  culled_.assign(scroll_ ? children_.size() : 0, false);
  for (std::size_t i = 0; i < children_.size(); ++i) {
    AnyElement& child = children_[i];
    if (scroll_ &&
        window.layout_bounds(child.layout_id()).intersect(window.content_mask()).empty()) {
      culled_[i] = true;
      continue;
    }
    child.prepaint(window);
  }
  window.pop_element_offset();
  if (clips) window.pop_content_mask();
  interactivity_.end_prepaint(window);
  if (record_) window.pop_record();
}

void Div::paint(Bounds bounds, Window& window) {
  // Hover styles change only what is painted, never the layout.
  const Style& style = interactivity_.paint_style(style_, window);
  Scope scope(window, style, id_);
  OpacityScope faded(window, style.opacity);
  if (record_) {
    window.push_existing_record(record_);
    window.note_painted(*record_, bounds);
    record_->background = style.background;
    record_->border_color = style.border_color;
    record_->text_color = window.text_style().color;
  }
  // A box that clips both ways and lies outside every clip shows nothing of its subtree.
  bool hidden = style.clips_x() && style.clips_y() && !window.visible(bounds);
  if (!hidden) paint_contents(bounds, window, style);
  if (record_) window.pop_record();
}

void Div::paint_contents(Bounds bounds, Window& window, const Style& style) {
  if (!style.shadows.empty()) window.paint_shadows(bounds, style.radii, style.shadows);
  window.paint_quad(
      {bounds, style.radii, style.background, style.layout.border, style.border_color});
  interactivity_.paint(bounds, window, scroll_);
  bool dispatches = interactivity_.push_dispatch(window);
  bool clips = style.clips_x() || style.clips_y();
  if (clips) window.push_content_mask(clip_bounds(bounds));
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (culled_.empty() || !culled_[i]) children_[i].paint(window);
  if (clips) window.pop_content_mask();
  if (dispatches) Interactivity::pop_dispatch(window);
}

}  // namespace halcyra::gui
