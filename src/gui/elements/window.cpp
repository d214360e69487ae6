/*
 * Drives the frames of a window. draw lays the tree out, prepaints it and paints it into a list of
 * fingerprinted operations, then replays only the damaged part of that list onto the target. While
 * a frame runs, elements push and pop stacks of text style, id, offset, mask, opacity, record and
 * layout engine, and reset_stacks brings each stack back to its base entry between phases. A frame
 * builds its results in separate building_ containers and moves them into the readable ones only
 * when it ends. Cached views paint into layer images of their own. Overlays keep their span of the
 * frame's list, so redraw_overlays can splice new operations into it without drawing a whole
 * frame.
 */
#include "gui/elements/window.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "gui/elements/scroll.h"
#include "gui/input/dispatch.h"

namespace halcyra::gui {

// Holds a deferred element together with the context it was deferred in; draw restores that
// context around the element's prepaint and paint, after the main tree.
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
  // The stacks need their base entries before any element pushes onto them.
  reset_stacks();
}

Window::~Window() = default;

// Each stack keeps one base entry: the default text style, a zero offset, the whole viewport as
// mask, full opacity and the window's own layout engine. The id path and the record stack start
// empty.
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
  // Rounds to device pixels; for example, 640 points at scale 1.5 give 960.
  return {static_cast<int>(std::lround(size_.width * scale_)),
          static_cast<int>(std::lround(size_.height * scale_))};
}

QImage Window::make_target() const {
  QImage image(target_size(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale_);
  return image;
}

KeyOutcome Window::dispatch_key(const KeyInput& key) {
  // Without an application there is no dispatcher to run.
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
  // Drops any request made before this frame, so only what this frame asks for counts.
  take_animation_frame_request();
  building_.clear();
  building_views_.clear();
  kept_views_.clear();
  deferred_.clear();
  layout_.clear();
  reset_stacks();
  interaction_->begin_frame();

  LayoutId root_id = root.request_layout(*this);
  // The root is laid out to fill the viewport.
  layout_.compute(root_id, size_);

  root.prepaint(*this);
  // Deferred elements may defer more; those go on the same list.
  for (std::size_t i = 0; i < deferred_.size(); ++i) {
    Deferred& d = deferred_[i];
    // Restores the context that defer_draw captured and undoes it afterwards in reverse order.
    text_styles_.push_back(d.text_style);
    offsets_.push_back(d.offset);
    layout_stack_.push_back(d.layout);
    // The element is moved out because its prepaint may defer more, and push_back can then
    // reallocate deferred_, which leaves d dangling. The element is put back through the index
    // instead.
    AnyElement element = std::move(d.element);
    element.prepaint(*this);
    deferred_[i].element = std::move(element);
    layout_stack_.pop_back();
    offsets_.pop_back();
    text_styles_.pop_back();
  }
  // Clears whatever prepaint left on the stacks before the paint phase starts.
  reset_stacks();
  interaction_->after_prepaint();

  building_overlays_.clear();
  // The frame's list is kept after the frame ends, so overlays can later be redrawn into it.
  frame_list_ = std::make_unique<PaintList>(Point{0, 0}, scale_, target.size());
  PaintList& list = *frame_list_;
  paint_list_ = &list;
  root.paint(*this);
  // The stable sort keeps the order of deferral among equal priorities; higher priorities paint
  // later, on top.
  std::stable_sort(deferred_.begin(), deferred_.end(),
                   [](const Deferred& a, const Deferred& b) { return a.priority < b.priority; });
  for (Deferred& d : deferred_) {
    text_styles_.push_back(d.text_style);
    opacities_.push_back(d.opacity);
    d.element.paint(*this);
    opacities_.pop_back();
    text_styles_.pop_back();
  }
  paint_list_ = nullptr;
  // The operations refer to the tree: it is painted before any of it goes.
  const bool continues = painted_ && *painted_ == target.cacheKey();
  damage_ = continues ? list.damage(prints_) : list.whole();
  list.replay(target, *store_, damage_);
  list.keep_store_entries(target, *store_, damage_);
  prints_ = list.prints();
  painted_ = target.cacheKey();
  deferred_.clear();
  // The built results replace the last frame's only now, so anything read during the frame still
  // comes from the previous frame.
  records_ = std::move(building_);
  building_.clear();
  drawn_views_ = std::move(building_views_);
  building_views_.clear();
  overlays_ = std::move(building_overlays_);
  building_overlays_.clear();
  cached_views_ = std::move(kept_views_);
  kept_views_.clear();
  text_system_->end_frame();
  store_->end_frame();
  interaction_->end_frame();
}

void Window::paint_overlay(EntityId view, bool asked, const std::function<void()>& paint,
                           std::function<void(Window&)> redraw) {
  // Inside a cached view's layer its operations are not the frame's own.
  const bool alone = paint_list_ && paint_list_ == frame_list_.get();
  // The overlay's operations start at the current end of the frame's list; first is used only when
  // the overlay is kept.
  const std::size_t first = alone ? paint_list_->size() : 0;
  // paint sits on the left of the || so that it runs even when asked is already true; its own
  // request for a frame is taken out of the frame's.
  asked = frame_request_of(paint) || asked;
  if (!alone) {
    // Drawn with the rest, it brings the whole next frame.
    if (asked) request_animation_frame();
    return;
  }
  // Keeps the span [first, end) of the operations that paint added, along with the current
  // context, so that redraw_overlays can replace exactly those operations.
  building_overlays_.push_back(Overlay{view, std::move(redraw), element_offset(), content_mask(),
                                       opacity(), text_style(), first, paint_list_->size(), asked});
}

bool Window::draws_overlay(EntityId view) const {
  return std::any_of(overlays_.begin(), overlays_.end(),
                     [view](const Overlay& o) { return o.view == view; });
}

std::vector<EntityId> Window::overlays_asking_for_frames() const {
  std::vector<EntityId> out;
  for (const Overlay& o : overlays_)
    if (o.asks_for_frames) out.push_back(o.view);
  return out;
}

bool Window::redraw_overlays(std::span<const EntityId> views, QImage& target) {
  // Reusing the last frame needs its list and a target that still holds that frame at the current
  // size.
  if (!frame_list_ || !painted_ || *painted_ != target.cacheKey() || target.size() != target_size())
    return false;
  // Every overlay asked for must have been drawn alone in the last frame, or the caller must draw
  // the whole tree.
  for (EntityId view : views)
    if (!draws_overlay(view)) return false;
  take_animation_frame_request();
  std::ptrdiff_t shift = 0;  // of the operations after those replaced so far
  for (Overlay& o : overlays_) {
    // Earlier splices change the length of the list, so every later span moves by the shift added
    // up so far; for example, replacing 5 operations with 8 moves the later spans by 3.
    o.first = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(o.first) + shift);
    o.end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(o.end) + shift);
    if (std::find(views.begin(), views.end(), o.view) == views.end()) continue;
    // Each overlay is redrawn in the context it was painted in during the last frame.
    reset_stacks();
    offsets_.assign(1, o.offset);
    masks_.assign(1, o.mask);
    opacities_.assign(1, o.opacity);
    text_styles_.assign(1, o.text_style);
    PaintList part({0, 0}, scale_, target.size());
    paint_list_ = &part;
    o.redraw(*this);
    paint_list_ = nullptr;
    // The request for a frame made while redrawing decides whether this overlay goes on asking for
    // frames.
    o.asks_for_frames = take_animation_frame_request();
    const std::size_t end = frame_list_->splice(o.first, o.end, std::move(part));
    shift += static_cast<std::ptrdiff_t>(end) - static_cast<std::ptrdiff_t>(o.end);
    o.end = end;
  }
  reset_stacks();
  // What an overlay's tree noted is not the frame's: the last frame's records stay.
  building_.clear();
  building_views_.clear();
  deferred_.clear();
  // Damage is measured against the prints of the previous paint, so only the areas that changed
  // are replayed.
  damage_ = frame_list_->damage(prints_);
  // No end of frame follows for the store: what the rest uses stays without a look-up.
  frame_list_->replay(target, *store_, damage_);
  prints_ = frame_list_->prints();
  painted_ = target.cacheKey();
  return true;
}

std::optional<Window::CachedView> Window::cached_view(EntityId view) const {
  auto it = cached_views_.find(view);
  if (it == cached_views_.end()) return std::nullopt;
  CachedView entry = it->second;
  // When the focus has moved since the tree was rendered, the returned copy is marked stale while
  // the stored entry stays as it was.
  if (entry.focus != interaction_->focused()) entry.stale = true;
  return entry;
}

void Window::keep_cached_view(EntityId view, CachedView entry) {
  // Records the focus at this moment, so that cached_view can spot a later move of the focus.
  entry.focus = interaction_->focused();
  kept_views_[view] = std::move(entry);
}

// Marks only the last frame's entries: the view's own entry goes stale, and an entry that has the
// view nested inside it is laid out again.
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
  // Bounds come from the innermost layout engine, so the nodes of a cached view are found in that
  // view's own engine.
  return layout_stack_.back()->bounds(id).offset(element_offset());
}

void Window::push_text_style(const TextStyleRefinement& refinement) {
  // The refinement is applied to a copy of the inherited style, so a pop brings the parent's style
  // back.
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
  // Offsets add up; for example, pushing 10 and then 5 gives 15 for everything below.
  offsets_.push_back(offsets_.back() + offset);
}

void Window::pop_element_offset() {
  offsets_.pop_back();
}

void Window::push_content_mask(Bounds mask) {
  // A mask can only shrink, because each push intersects it with the enclosing one.
  masks_.push_back(masks_.back().intersect(mask));
}

void Window::pop_content_mask() {
  masks_.pop_back();
}

void Window::push_opacity(float opacity) {
  // Opacities multiply; for example, 0.5 inside 0.5 paints at 0.25.
  opacities_.push_back(opacities_.back() * opacity);
}

void Window::pop_opacity() {
  opacities_.pop_back();
}

ElementRecord& Window::push_record(const ElementId& id, Bounds bounds) {
  // operator[] reuses the entry of an id that comes up twice and resets it, so the last element
  // with that id wins.
  ElementRecord& record = building_[id];
  record = ElementRecord{};
  record.bounds = bounds;
  // The visible bounds set here are replaced by note_painted during the paint phase.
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
  // Only an opacity other than 1 is pushed, and the destructor pops only what was pushed.
  if (pushed_) window_.push_opacity(opacity);
}

OpacityScope::~OpacityScope() {
  if (pushed_) window_.pop_opacity();
}

bool Window::visible(Bounds bounds) const {
  return opacities_.back() > 0 && !bounds.intersect(masks_.back()).empty();
}

std::uint64_t Window::Layer::next_serial() {
  // Serials rise across the whole process, so every layer gets its own serial for its blit
  // fingerprint.
  static std::uint64_t next = 1;
  return next++;
}

void Window::record(const Fingerprint& print, Bounds bounds, std::function<void(Painter&)> draw,
                    bool uses_store) {
  // paint_list_ must not be null here; every primitive checks it before calling.
  paint_list_->add(print.value(), bounds, masks_.back(), opacities_.back(), std::move(draw),
                   uses_store);
}

void Window::paint_quad(const Quad& quad) {
  if (!paint_list_ || !visible(quad.bounds)) return;
  // The fingerprint covers everything that changes the pixels, so an unchanged quad adds no
  // damage.
  Fingerprint print('q');
  print.add(quad.bounds).add(quad.radii).add(quad.border_color);
  print.add(quad.border.top).add(quad.border.right).add(quad.border.bottom).add(quad.border.left);
  if (quad.background) {
    print.add(quad.background->color);
    if (const auto& g = quad.background->gradient)
      print.add(g->angle)
          .add(g->from.color)
          .add(g->from.position)
          .add(g->to.color)
          .add(g->to.position);
  }
  record(print, quad.bounds, [quad](Painter& p) { p.quad(quad); });
}

void Window::paint_shadows(Bounds bounds, Corners<float> radii,
                           std::span<const BoxShadow> shadows) {
  // Shadows reach past their bounds, so they are not tested for visibility against those bounds;
  // only zero opacity or an empty list skips them.
  if (!paint_list_ || opacities_.back() <= 0 || shadows.empty()) return;
  Fingerprint print('s');
  print.add(bounds).add(radii);
  float reach = 0;
  for (const BoxShadow& s : shadows) {
    print.add(s.color).add(s.offset).add(s.blur).add(s.spread);
    // The blurred mask reaches three sigmas (half the blur each) and a pixel past the shape.
    reach = std::max(reach, std::fabs(s.offset.x) + std::fabs(s.offset.y) +
                                std::max(s.spread, 0.0f) + 1.5f * s.blur + 2 / scale_);
  }
  // For example, an offset of (2, 3), a spread of 1, a blur of 4 and a scale of 2 reach 2 + 3 + 1
  // + 6 + 1 = 13 points on every side.
  const Bounds area{{bounds.left() - reach, bounds.top() - reach},
                    {bounds.size.width + 2 * reach, bounds.size.height + 2 * reach}};
  record(
      print, area,
      [bounds, radii, list = std::vector<BoxShadow>(shadows.begin(), shadows.end())](Painter& p) {
        p.shadows(bounds, radii, list);
      },
      true);
}

void Window::paint_image(Bounds bounds, Corners<float> radii, const RenderImage& image,
                         ObjectFit fit) {
  if (!paint_list_ || !visible(bounds)) return;
  Fingerprint print('i');
  print.add(bounds).add(radii).add(image.id()).add(static_cast<std::uint64_t>(fit));
  record(
      print, bounds,
      [bounds, radii, image = image.shared_from_this(), fit](Painter& p) {
        p.image(bounds, radii, *image, fit);
      },
      true);
}

void Window::paint_svg(std::string_view path, Bounds bounds, Hsla color,
                       Transformation transformation) {
  if (!paint_list_ || !visible(bounds)) return;
  Fingerprint print('v');
  print.add(path).add(bounds).add(color).add(transformation.rotation).add(transformation.scale);
  Bounds area = bounds;
  if (!transformation.identity()) {
    // Turned about its centre, it stays inside the circle through its corners.
    const float r = std::hypot(bounds.size.width, bounds.size.height) / 2 * transformation.scale;
    // For example, a 30 by 40 box at scale 1 gives r = 25, which is a square area 50 on a side.
    area = {{bounds.center().x - r, bounds.center().y - r}, {2 * r, 2 * r}};
  }
  record(
      print, area,
      [assets = assets_, path = std::string(path), bounds, color, transformation](Painter& p) {
        p.svg(assets.get(), path, bounds, color, transformation);
      },
      true);
}

namespace {

// Glyphs may reach past their line box (accents, italics, underlines): a font size around it.
Bounds text_area(Bounds box, float font_size) {
  // For example, at a font size of 16 a box 100 wide grows to 132.
  return {{box.left() - font_size, box.top() - font_size},
          {box.size.width + 2 * font_size, box.size.height + 2 * font_size}};
}

void add_text(Fingerprint& print, const ShapedTextBase& text) {
  print.add(text.fingerprint());
}

}  // namespace

void Window::paint_line(const ShapedLine& line, Point origin, float line_height) {
  // The width is at least 1, so even an empty line has a box to test for visibility.
  Bounds box{origin, {std::max(line.width(), 1.0f), line_height}};
  if (!paint_list_ || !visible(box)) return;
  Fingerprint print('l');
  add_text(print, line);
  print.add(origin).add(line_height);
  record(print, text_area(box, line.font_size()),
         [line = std::static_pointer_cast<const ShapedLine>(line.shared_from_this()), origin,
          line_height](Painter& p) { line->paint(p.qpainter(), origin, line_height); });
}

void Window::paint_wrapped(const WrappedText& text, Point origin, float line_height, float width,
                           TextAlign align, std::optional<int> lines) {
  // The height counts only the clamped lines; for example, 6 lines clamped to 4 at 20 points give
  // 80.
  float count = static_cast<float>(lines ? std::min(*lines, text.line_count()) : text.line_count());
  Bounds box{origin, {std::max(width, text.width()), count * line_height}};
  if (!paint_list_ || !visible(box)) return;
  Fingerprint print('w');
  add_text(print, text);
  print.add(origin)
      .add(line_height)
      .add(width)
      .add(static_cast<std::uint64_t>(align))
      .add(static_cast<std::uint64_t>(lines.value_or(-1)));
  record(print, text_area(box, text.font_size()),
         [text = std::static_pointer_cast<const WrappedText>(text.shared_from_this()), origin,
          line_height, width, align, lines](Painter& p) {
           text->paint(p.qpainter(), origin, line_height, width, align, lines);
         });
}

void Window::paint_layered(const CachedView& entry, Bounds placed,
                           const std::function<void()>& paint) {
  // While painting is suspended, paint runs directly, for its listeners and records only.
  if (!paint_list_) return paint();
  // The layer covers only the clipped part of the view that lies inside the viewport.
  const Bounds extent = masks_.back().intersect(Bounds{{0, 0}, size_});
  const Layer::Key key{entry.version,          placed, extent,
                       opacities_.back(),      scale_, interaction_->changes(),
                       ScrollHandle::changes()};
  std::shared_ptr<Layer> layer = entry.layer;
  PaintList* const outer = paint_list_;
  // Any change to the tree's version, the placement, the clip, the opacity, the scale, the input
  // changes or the scroll changes makes the layer paint again.
  if (layer->key != key) {
    const QSize size(static_cast<int>(std::ceil(extent.size.width * scale_)),
                     static_cast<int>(std::ceil(extent.size.height * scale_)));
    // The old pixels can be painted again in part only while the extent and the scale stay the
    // same; otherwise a new image is made and painted whole.
    const bool continues =
        layer->key && layer->key->extent == extent && layer->key->scale == scale_;
    layer->key.reset();
    if (!continues) {
      layer->pixels = QImage(size, QImage::Format_ARGB32_Premultiplied);
      layer->pixels.setDevicePixelRatio(scale_);
    }
    PaintList list(extent.origin, scale_, size);
    paint_list_ = &list;
    paint();
    paint_list_ = outer;
    const QRegion damage = continues ? list.damage(layer->prints) : list.whole();
    list.replay(layer->pixels, *store_, damage);
    list.keep_store_entries(layer->pixels, *store_, damage);
    // Carries the layer's damage into the outer list, so the blit is replayed there as well.
    for (const Bounds& b : list.to_points(damage)) outer->add_damage(b);
    layer->prints = list.prints();
    layer->key = key;
  } else {
    // The key is unchanged: the tree still paints for its listeners and records, but adds no
    // operations.
    paint_list_ = nullptr;
    paint();
    paint_list_ = outer;
  }
  Fingerprint print('b');
  // The blit's fingerprint holds only the serial and the extent, so changes to the layer's pixels
  // reach the outer list through add_damage.
  print.add(layer->serial).add(extent);
  // The mask is the extent and the opacity is 1, because the layer was already painted with its
  // clip and opacity.
  outer->add(print.value(), extent, extent, 1, [layer, extent](Painter& p) {
    p.blit(QPointF(extent.origin.x, extent.origin.y), layer->pixels);
  });
}

void Window::defer_draw(AnyElement element, int priority) {
  // Captures the current layout engine, so a deferred element inside a cached view finds its nodes
  // in that view's engine.
  deferred_.push_back(Deferred{std::move(element), priority, element_offset(), text_style(),
                               opacity(), layout_stack_.back()});
}

}  // namespace halcyra::gui
