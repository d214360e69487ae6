#pragma once
// The frame side of a window: it lays out, prepares and paints one element tree into an
// image, and offers the elements what they need while it does (layout engine, text system,
// inherited text style, element ids, offsets, clipping, opacity, paint primitives, deferred
// drawing). What a frame drew about each element with an id stays readable until the next
// frame ends: bounds, visible bounds, laid-out text, colours, whether it was drawn. A frame
// paints its target again only where its paint differs from the frame before (the damage).

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gui/elements/asset_source.h"
#include "gui/elements/element.h"
#include "gui/elements/element_id.h"
#include "gui/elements/layout.h"
#include "gui/elements/paint.h"
#include "gui/elements/paint_list.h"
#include "gui/elements/render_store.h"
#include "gui/elements/style.h"
#include "gui/elements/text.h"
#include "gui/elements/window_input.h"
#include "gui/runtime/window_host.h"

namespace halcyra::gui {

struct WindowOptions {
  Size size{640, 480};
  float scale = 1;  // device pixels per point
  std::shared_ptr<const AssetSource> assets;
};

// What the last frame recorded about one element with an id.
struct ElementRecord {
  Bounds bounds;          // laid out and scrolled, window coordinates
  Bounds visible_bounds;  // the part inside every enclosing clip
  std::optional<Fill> background;
  Hsla border_color;
  Edges<float> border;
  Hsla text_color;        // the inherited text colour at the element
  std::string text;       // the text of the text elements inside, as laid out
  bool text_cut = false;  // some of that text was cut with an ellipsis
  float opacity = 1;      // the accumulated opacity it was painted with
  std::optional<Cursor> cursor;
  bool drawn = false;  // painted with something visible inside the clips
};

class Window;

// Multiplies an element's own opacity into everything painted while it lives.
class OpacityScope {
 public:
  OpacityScope(Window& window, float opacity);
  ~OpacityScope();
  OpacityScope(const OpacityScope&) = delete;
  OpacityScope& operator=(const OpacityScope&) = delete;

 private:
  Window& window_;
  bool pushed_;
};

class Window {
 public:
  explicit Window(WindowOptions options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Size viewport_size() const { return size_; }
  void set_viewport_size(Size size) { size_ = size; }
  float scale_factor() const { return scale_; }
  void set_scale_factor(float scale) { scale_ = scale; }
  float rem_size() const { return rem_size_; }
  void set_rem_size(float size) { rem_size_ = size; }
  const AssetSource* assets() const { return assets_.get(); }
  // Hitboxes, listeners and the pointer, focus and element state of this window.
  Interaction& interaction() { return *interaction_; }
  const Interaction& interaction() const { return *interaction_; }

  // Keys and actions go along the last frame's focus path through the application's
  // dispatcher, inside an update: bindings in precedence order until one is handled, then
  // printable text to the focused input handler.
  KeyOutcome dispatch_key(const KeyInput& key);
  // True when a listener on the path or an application-wide handler handled it.
  bool dispatch_action(const Action& action);
  // The desktops here have no character palette that a program can open: nothing happens.
  void show_character_palette() {}
  // For an element while it paints: its input handler for this frame (see Interaction).
  void handle_input(const FocusHandle& handle, std::shared_ptr<InputHandler> handler) {
    interaction_->handle_input(handle, std::move(handler));
  }

  // Lays out, prepares and paints `root` into `target`, whose size in device pixels should
  // be the viewport times the scale. When `target` still holds this window's last frame,
  // only the damage is painted again; otherwise (a new target, or one changed since) all of it.
  void draw(AnyElement root, QImage& target);
  // The device pixels of the target that the last frame painted.
  const QRegion& damage() const { return damage_; }
  // A target of the viewport's size and scale, and its size in device pixels.
  QImage make_target() const;
  QSize target_size() const;

  // Views drawn by the last frame (their entity ids), in the order they were rendered.
  const std::vector<EntityId>& drawn_views() const { return drawn_views_; }
  void note_view(EntityId entity_id) { building_views_.push_back(entity_id); }

  // Asks for another frame after this one (something on screen moves).
  void request_animation_frame() { animation_frame_requested_ = true; }
  // Whether another frame was asked for so far in this frame; clears the request.
  bool take_animation_frame_request() { return std::exchange(animation_frame_requested_, false); }
  // Whether the frame drawn last asked for another.
  bool animation_frame_requested() const { return animation_frame_requested_; }
  // Runs `fn` and tells whether it asked for another frame; that request is taken away,
  // those made before stay.
  template <typename F>
  bool frame_request_of(F&& fn) {
    const bool before = std::exchange(animation_frame_requested_, false);
    fn();
    return std::exchange(animation_frame_requested_, before);
  }

  // Cached views (gui/windows/cached_view.h) keep, between frames, the tree a view built and its
  // own layout of that tree. `cached_view` gives the entry of the last frame (its tree is stale
  // after the view notified, every view was refreshed or the focus moved); `keep_cached_view`
  // carries an entry into the next frame.
  // What a cached view painted last, drawn again while nothing it shows has changed.
  struct Layer {
    struct Key {
      std::uint64_t version = 0;  // of the tree and its layout
      Bounds placed;              // the view's box in the window
      Bounds extent;              // the clip it was painted under, which the layer covers
      float opacity = 1;
      float scale = 1;
      std::uint64_t input_changes = 0;
      std::uint64_t scroll_changes = 0;
      bool operator==(const Key&) const = default;
    };
    std::optional<Key> key;
    QImage pixels;
    std::vector<PaintPrint> prints;  // of the pass that painted `pixels`
    std::uint64_t serial = next_serial();

   private:
    static std::uint64_t next_serial();
  };
  struct CachedView {
    std::shared_ptr<AnyElement> tree;
    std::uint64_t version = 0;  // counts its renders and layouts
    std::shared_ptr<Layer> layer = std::make_shared<Layer>();
    std::shared_ptr<LayoutEngine> layout = std::make_shared<LayoutEngine>();
    LayoutId root = 0;
    Size laid_out{-1, -1};
    std::vector<EntityId> nested_views;  // the views drawn inside, noted at its layout
    std::optional<FocusId> focus;        // when the tree was rendered
    bool stale = false;                  // the tree must be rendered again
    bool relayout = false;               // the tree must be laid out again
  };
  std::optional<CachedView> cached_view(EntityId view) const;
  void keep_cached_view(EntityId view, CachedView entry);
  // The view notified, or every view must render again: cached trees go stale; a view drawn
  // inside a cached tree makes that tree lay out again.
  void view_notified(EntityId view);
  void refresh_all_views() { cached_views_.clear(); }
  // Runs `paint` (a cached view painting its tree) into the view's layer when something it
  // shows may have changed, else with painting suspended (listeners and records only), and
  // draws the layer in its place. Blending the layer over is blending its parts over. The
  // layer too is painted again only where its paint changed.
  void paint_layered(const CachedView& entry, Bounds placed, const std::function<void()>& paint);
  // Overlay views (gui/windows/overlay_view.h) paint above the rest and take no part in it, so
  // a frame that only they asked for draws them alone over what the last frame painted.
  // `paint_overlay` runs `paint` (the overlay painting its tree in this frame) and keeps
  // `redraw` (rendering, laying out, preparing and painting it again as this frame placed it)
  // with the clip, opacity, offset and text style of now, and whether the overlay asked for
  // frames (`asked`, or while it paints).
  void paint_overlay(EntityId view, bool asked, const std::function<void()>& paint,
                     std::function<void(Window&)> redraw);
  // Whether the last frame drew this overlay so that it can be drawn alone.
  bool draws_overlay(EntityId view) const;
  // The overlays of the last frame that asked for another frame.
  std::vector<EntityId> overlays_asking_for_frames() const;
  // Draws only these overlays again over the last frame, which `target` still holds: nothing
  // else is rendered, laid out or prepared, and only what their paint changed is painted again.
  // False, drawing nothing, when that frame cannot be reused: draw the whole tree instead.
  bool redraw_overlays(std::span<const EntityId> views, QImage& target);
  // While a cached view lays out, prepares or paints its tree: its own layout engine.
  void push_layout_engine(LayoutEngine& engine) { layout_stack_.push_back(&engine); }
  void pop_layout_engine() { layout_stack_.pop_back(); }
  // Where the views that a layout notes go from now on; the returned index marks the start.
  std::size_t views_noted() const { return building_views_.size(); }
  std::vector<EntityId> views_noted_since(std::size_t start) const {
    return {building_views_.begin() + static_cast<std::ptrdiff_t>(start), building_views_.end()};
  }

  // The last finished frame's record of the element with this id.
  const ElementRecord* element(const ElementId& id) const;
  const std::unordered_map<ElementId, ElementRecord, ElementIdHash>& elements() const {
    return records_;
  }

  // ---- for elements, while a frame is drawn ----
  LayoutEngine& layout_engine() { return *layout_stack_.back(); }
  TextSystem& text_system() { return *text_system_; }
  RenderStore& render_store() { return *store_; }
  LayoutId request_layout(const Style& style, std::span<const LayoutId> children);
  LayoutId request_measured_layout(const Style& style, Measurable* content);
  // The laid-out bounds of a node in window coordinates, moved by the element offset.
  Bounds layout_bounds(LayoutId id) const;

  // The inherited text style; a push applies the refinement on top.
  const TextStyle& text_style() const { return text_styles_.back(); }
  float line_height() const { return text_style().line_height_points(); }
  void push_text_style(const TextStyleRefinement& refinement);
  void pop_text_style();

  void push_element_id(const ElementId& id);
  void pop_element_id();
  const GlobalElementId& global_id() const { return id_path_; }

  // Offsets added to the bounds of everything below (scrolling).
  void push_element_offset(Point offset);
  void pop_element_offset();
  Point element_offset() const { return offsets_.back(); }

  // Everything painted below is cut to this rectangle (within the enclosing ones).
  void push_content_mask(Bounds mask);
  void pop_content_mask();
  Bounds content_mask() const { return masks_.back(); }

  void push_opacity(float opacity);
  void pop_opacity();
  float opacity() const { return opacities_.back(); }

  // Starts the record of an element with an id in the frame being drawn (prepaint) and
  // makes it the one that text below reports to, until `pop_record`.
  ElementRecord& push_record(const ElementId& id, Bounds bounds);
  // Resumes an element's record for its paint phase.
  void push_existing_record(ElementRecord* record) { record_stack_.push_back(record); }
  void pop_record() { record_stack_.pop_back(); }
  // Completes a record in the paint phase: what of `bounds` shows, at which opacity.
  void note_painted(ElementRecord& record, Bounds bounds, bool shows = true);
  // The innermost element with an id being prepainted or painted, if any.
  ElementRecord* current_record() { return record_stack_.empty() ? nullptr : record_stack_.back(); }

  // Paint primitives (paint phase only); each is cut to the content mask.
  void paint_quad(const Quad& quad);
  void paint_shadows(Bounds bounds, Corners<float> radii, std::span<const BoxShadow> shadows);
  void paint_image(Bounds bounds, Corners<float> radii, const RenderImage& image, ObjectFit fit);
  void paint_svg(std::string_view path, Bounds bounds, Hsla color,
                 Transformation transformation = {});
  void paint_line(const ShapedLine& line, Point origin, float line_height);
  void paint_wrapped(const WrappedText& text, Point origin, float line_height, float width,
                     TextAlign align, std::optional<int> lines);
  // Whether anything inside `bounds` would show (inside the mask, not fully transparent).
  bool visible(Bounds bounds) const;

  // Prepaints and paints `element` after the rest of the tree, above it, in the order of
  // `priority` (then of deferral); it keeps the text style, opacity and offset of now.
  void defer_draw(AnyElement element, int priority);

 private:
  struct Deferred;
  struct Overlay {
    EntityId view;
    std::function<void(Window&)> redraw;
    Point offset;
    Bounds mask;
    float opacity;
    TextStyle text_style;
    std::size_t first;  // its operations in the frame's paint list
    std::size_t end;
    bool asks_for_frames;
  };
  void reset_stacks();
  // Adds an operation inside `bounds` with the current clip and opacity.
  void record(const Fingerprint& print, Bounds bounds, std::function<void(Painter&)> draw,
              bool uses_store = false);

  Size size_;
  float scale_;
  float rem_size_ = 16;
  std::shared_ptr<const AssetSource> assets_;
  std::unique_ptr<TextSystem> text_system_;
  std::unique_ptr<RenderStore> store_;
  std::unique_ptr<Interaction> interaction_;
  LayoutEngine layout_;
  PaintList* paint_list_ = nullptr;        // while painting is not suspended
  std::unique_ptr<PaintList> frame_list_;  // the last frame's, kept for overlays drawn alone
  std::vector<Overlay> overlays_;          // of the last frame, in paint order
  std::vector<Overlay> building_overlays_;
  std::vector<PaintPrint> prints_;  // of the last frame
  std::optional<qint64> painted_;   // the cache key of the target the last frame left
  QRegion damage_;

  std::vector<TextStyle> text_styles_;
  GlobalElementId id_path_;
  std::vector<Point> offsets_;
  std::vector<Bounds> masks_;
  std::vector<float> opacities_;
  std::vector<Deferred> deferred_;
  std::vector<ElementRecord*> record_stack_;
  std::unordered_map<ElementId, ElementRecord, ElementIdHash> building_;
  std::unordered_map<ElementId, ElementRecord, ElementIdHash> records_;
  std::unordered_map<EntityId, CachedView> cached_views_;
  std::unordered_map<EntityId, CachedView> kept_views_;
  std::vector<LayoutEngine*> layout_stack_{&layout_};
  std::vector<EntityId> building_views_;
  std::vector<EntityId> drawn_views_;
  bool animation_frame_requested_ = false;
};

}  // namespace halcyra::gui
