#include "gui/elements/window.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "gui/elements/scroll.h"
#include "gui/input/dispatch.h"

namespace halcyra::gui {

struct Window::Deferred {
  AnyElement element;
  int priority;
  Point offset;
  TextStyle text_style;
  float opacity;
  LayoutEngine* layout;  // the engine that laid it out (a cached view's own)
};

Window::Window(WindowOptions options)
    : size_(options.size),
      scale_(options.scale),
      assets_(std::move(options.assets)),
      text_system_(std::make_unique<TextSystem>()),
      store_(std::make_unique<RenderStore>()),
      interaction_(std::make_unique<Interaction>(*this)) {
  reset_stacks();
}

Window::~Window() = default;

void Window::reset_stacks() {
  text_styles_.assign(1, TextStyle{});
  id_path_.path.clear();
  offsets_.assign(1, Point{});
  masks_.assign(1, Bounds{{0, 0}, size_});
  opacities_.assign(1, 1.0f);
  record_stack_.clear();
  layout_stack_.assign(1, &layout_);
}

QSize Window::target_size() const {
  return {static_cast<int>(std::lround(size_.width * scale_)),
          static_cast<int>(std::lround(size_.height * scale_))};
}

QImage Window::make_target() const {
  QImage image(target_size(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale_);
  return image;
}

KeyOutcome Window::dispatch_key(const KeyInput& key) {
  if (!interaction_->has_app()) return KeyOutcome::Ignored;
  return interaction_->app().update([&](AppContext& cx) {
    DispatchPath path = interaction_->focus_path();
    std::shared_ptr<InputHandler> input = interaction_->focused_input_handler();
    return dispatcher(cx).dispatch_key(key, path.nodes, input.get());
  });
}

bool Window::dispatch_action(const Action& action) {
  if (!interaction_->has_app()) return false;
  return interaction_->app().update([&](AppContext& cx) {
    DispatchPath path = interaction_->focus_path();
    return dispatcher(cx).dispatch_action(action, path.nodes);
  });
}

void Window::draw(AnyElement root, QImage& target) {
  animation_frame_requested_ = false;
  building_.clear();
  building_views_.clear();
  kept_views_.clear();
  deferred_.clear();
  layout_.clear();
  reset_stacks();
  interaction_->begin_frame();

  LayoutId root_id = root.request_layout(*this);
  layout_.compute(root_id, size_);

  root.prepaint(*this);
  // Deferred elements may defer more; those go on the same list.
  for (std::size_t i = 0; i < deferred_.size(); ++i) {
    Deferred& d = deferred_[i];
    text_styles_.push_back(d.text_style);
    offsets_.push_back(d.offset);
    layout_stack_.push_back(d.layout);
    AnyElement element = std::move(d.element);
    element.prepaint(*this);
    deferred_[i].element = std::move(element);
    layout_stack_.pop_back();
    offsets_.pop_back();
    text_styles_.pop_back();
  }
  reset_stacks();
  interaction_->after_prepaint();

  target.fill(Qt::transparent);
  {
    QPainter qpainter(&target);
    Painter painter(qpainter, *store_, scale_);
    painter_ = &painter;
    apply_clip();
    root.paint(*this);
    std::stable_sort(deferred_.begin(), deferred_.end(),
                     [](const Deferred& a, const Deferred& b) { return a.priority < b.priority; });
    for (Deferred& d : deferred_) {
      text_styles_.push_back(d.text_style);
      opacities_.push_back(d.opacity);
      painter.set_opacity(d.opacity);
      d.element.paint(*this);
      opacities_.pop_back();
      text_styles_.pop_back();
    }
    painter_ = nullptr;
  }
  deferred_.clear();
  records_ = std::move(building_);
  building_.clear();
  drawn_views_ = std::move(building_views_);
  building_views_.clear();
  cached_views_ = std::move(kept_views_);
  kept_views_.clear();
  text_system_->end_frame();
  store_->end_frame();
  interaction_->end_frame();
}

std::optional<Window::CachedView> Window::cached_view(EntityId view) const {
  auto it = cached_views_.find(view);
  if (it == cached_views_.end()) return std::nullopt;
  CachedView entry = it->second;
  if (entry.focus != interaction_->focused()) entry.stale = true;
  return entry;
}

void Window::keep_cached_view(EntityId view, CachedView entry) {
  entry.focus = interaction_->focused();
  kept_views_[view] = std::move(entry);
}

void Window::view_notified(EntityId view) {
  for (auto& [id, entry] : cached_views_) {
    if (id == view) entry.stale = true;
    if (std::find(entry.nested_views.begin(), entry.nested_views.end(), view) !=
        entry.nested_views.end())
      entry.relayout = true;
  }
}

const ElementRecord* Window::element(const ElementId& id) const {
  auto it = records_.find(id);
  return it == records_.end() ? nullptr : &it->second;
}

LayoutId Window::request_layout(const Style& style, std::span<const LayoutId> children) {
  return layout_engine().add_node(style.layout, children);
}

LayoutId Window::request_measured_layout(const Style& style, Measurable* content) {
  return layout_engine().add_measured(style.layout, content);
}

Bounds Window::layout_bounds(LayoutId id) const {
  return layout_stack_.back()->bounds(id).offset(element_offset());
}

void Window::push_text_style(const TextStyleRefinement& refinement) {
  TextStyle style = text_styles_.back();
  refinement.apply_to(style);
  text_styles_.push_back(std::move(style));
}

void Window::pop_text_style() {
  text_styles_.pop_back();
}

void Window::push_element_id(const ElementId& id) {
  id_path_.path.push_back(id);
}

void Window::pop_element_id() {
  id_path_.path.pop_back();
}

void Window::push_element_offset(Point offset) {
  offsets_.push_back(offsets_.back() + offset);
}

void Window::pop_element_offset() {
  offsets_.pop_back();
}

void Window::push_content_mask(Bounds mask) {
  masks_.push_back(masks_.back().intersect(mask));
  apply_clip();
}

void Window::pop_content_mask() {
  masks_.pop_back();
  apply_clip();
}

void Window::apply_clip() {
  if (painter_) painter_->set_clip(masks_.back());
}

void Window::push_opacity(float opacity) {
  opacities_.push_back(opacities_.back() * opacity);
  if (painter_) painter_->set_opacity(opacities_.back());
}

void Window::pop_opacity() {
  opacities_.pop_back();
  if (painter_) painter_->set_opacity(opacities_.back());
}

ElementRecord& Window::push_record(const ElementId& id, Bounds bounds) {
  ElementRecord& record = building_[id];
  record = ElementRecord{};
  record.bounds = bounds;
  record.visible_bounds = bounds.intersect(masks_.back());
  record.text_color = text_style().color;
  record_stack_.push_back(&record);
  return record;
}

void Window::note_painted(ElementRecord& record, Bounds bounds, bool shows) {
  record.visible_bounds = bounds.intersect(masks_.back());
  record.opacity = opacities_.back();
  record.drawn = shows && visible(bounds);
}

OpacityScope::OpacityScope(Window& window, float opacity) : window_(window), pushed_(opacity != 1) {
  if (pushed_) window_.push_opacity(opacity);
}

OpacityScope::~OpacityScope() {
  if (pushed_) window_.pop_opacity();
}

bool Window::visible(Bounds bounds) const {
  return opacities_.back() > 0 && !bounds.intersect(masks_.back()).empty();
}

void Window::paint_quad(const Quad& quad) {
  if (painter_ && visible(quad.bounds)) painter_->quad(quad);
}

void Window::paint_shadows(Bounds bounds, Corners<float> radii,
                           std::span<const BoxShadow> shadows) {
  if (painter_ && opacities_.back() > 0) painter_->shadows(bounds, radii, shadows);
}

void Window::paint_image(Bounds bounds, Corners<float> radii, const RenderImage& image,
                         ObjectFit fit) {
  if (painter_ && visible(bounds)) painter_->image(bounds, radii, image, fit);
}

void Window::paint_svg(std::string_view path, Bounds bounds, Hsla color,
                       Transformation transformation) {
  if (painter_ && visible(bounds))
    painter_->svg(assets_.get(), path, bounds, color, transformation);
}

void Window::paint_line(const ShapedLine& line, Point origin, float line_height) {
  Bounds box{origin, {std::max(line.width(), 1.0f), line_height}};
  if (painter_ && visible(box)) line.paint(painter_->qpainter(), origin, line_height);
}

void Window::paint_wrapped(const WrappedText& text, Point origin, float line_height, float width,
                           TextAlign align, std::optional<int> lines) {
  float count = static_cast<float>(lines ? std::min(*lines, text.line_count()) : text.line_count());
  Bounds box{origin, {std::max(width, text.width()), count * line_height}};
  if (painter_ && visible(box))
    text.paint(painter_->qpainter(), origin, line_height, width, align, lines);
}

void Window::paint_layered(const CachedView& entry, Bounds placed,
                           const std::function<void()>& paint) {
  if (!painter_) return paint();
  const Bounds extent = masks_.back().intersect(Bounds{{0, 0}, size_});
  const Layer::Key key{entry.version,          placed, extent,
                       opacities_.back(),      scale_, interaction_->changes(),
                       ScrollHandle::changes()};
  Layer& layer = *entry.layer;
  Painter* const target = painter_;
  if (layer.key != key) {
    layer.key.reset();
    layer.pixels = QImage(static_cast<int>(std::ceil(extent.size.width * scale_)),
                          static_cast<int>(std::ceil(extent.size.height * scale_)),
                          QImage::Format_ARGB32_Premultiplied);
    layer.pixels.setDevicePixelRatio(scale_);
    layer.pixels.fill(Qt::transparent);
    QPainter qpainter(&layer.pixels);
    qpainter.translate(-extent.origin.x, -extent.origin.y);
    Painter painter(qpainter, *store_, scale_);
    painter_ = &painter;
    apply_clip();
    painter.set_opacity(opacities_.back());
    paint();
    layer.key = key;
  } else {
    painter_ = nullptr;
    paint();
  }
  painter_ = target;
  target->blit(QPointF(extent.origin.x, extent.origin.y), layer.pixels);
}

void Window::defer_draw(AnyElement element, int priority) {
  deferred_.push_back(Deferred{std::move(element), priority, element_offset(), text_style(),
                               opacity(), layout_stack_.back()});
}

}  // namespace halcyra::gui
