/*
 * Lays out a node tree in two kinds of pass. A measuring pass (perform_layout false) only returns
 * a border-box size for an Input and caches it in a four-entry ring on the node. A layout pass
 * also stores sizes, locations and content sizes. compute lays out the root, then finish turns
 * parent-relative locations into absolute ones. compute_node settles the known width and height,
 * then hands off to a measured leaf, a flex container or a block container. Flex items pass
 * through flex_item, resolve_flexible_lengths, resolve_cross_sizes and place_flex_items in that
 * order, and absolute children are placed once their parent's size is fixed.
 */
#include "gui/elements/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halcyra::gui {

namespace {

// An unbounded maximum; limits() uses it when a max length does not resolve.
constexpr float INF = std::numeric_limits<float>::infinity();

// When lo exceeds hi, lo wins; limits() avoids that for min/max pairs by raising max to min.
float clampf(float v, float lo, float hi) {
  return std::max(lo, std::min(v, hi));
}

// Takes padding and border off an optional size, never going below 0: 10 minus 16 gives 0, and
// none stays none.
std::optional<float> minus(std::optional<float> v, float by) {
  if (!v) return std::nullopt;
  return std::max(0.0f, *v - by);
}

// Only definite room shrinks; min-content and max-content room carry no amount and pass through
// unchanged.
AvailableSpace shrink_space(AvailableSpace a, float by) {
  if (a.is_definite()) return AvailableSpace::definite(std::max(0.0f, a.value - by));
  return a;
}

struct Box {
  float left, right, top, bottom;
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
};

// Padding plus border per side, so horizontal() is the total a border box adds to its content
// width.
Box padding_border(const LayoutStyle& s) {
  return {s.padding.left + s.border.left, s.padding.right + s.border.right,
          s.padding.top + s.border.top, s.padding.bottom + s.border.bottom};
}

// Min and max of one axis, resolved; auto minimums count as 0 here.
struct Limits {
  float min = 0;
  float max = INF;
};

// A min that does not resolve becomes 0 and a max that does not resolve becomes INF; a max below
// the min is raised to it, so min 50 with max 30 gives {50, 50}.
Limits limits(Length min, Length max, std::optional<float> parent) {
  Limits l{min.resolve(parent).value_or(0), max.resolve(parent).value_or(INF)};
  l.max = std::max(l.max, l.min);
  return l;
}

// Absolute and display-none children take no part in flex or block flow; absolute ones are placed
// by layout_absolute_children instead.
bool in_flow(const LayoutStyle& s) {
  return s.position != Position::Absolute && s.display != Display::None;
}

}  // namespace

// One flex item while its container is being laid out.
struct LayoutEngine::Item {
  LayoutId id;
  // Margins regrouped by axis, so the flex steps never need to ask whether the container is a row.
  float margin_main_start, margin_main_end, margin_cross_start, margin_cross_end;
  // The child's own cross size clamped to cross_limits; none when it does not resolve.
  std::optional<float> spec_cross;
  Limits main_limits, cross_limits;
  Align align;
  // Flex base size, never below the item's padding plus border on the main axis.
  float base = 0;
  // base clamped to main_limits; the sums of these decide whether the line grows or shrinks.
  float hypothetical = 0;
  // Main size after flexing; place_flex_items lays the child out at this size.
  float target = 0;
  float cross = 0;
  // A frozen item keeps its target and takes no more share of the free space.
  bool frozen = false;
  float margins_main() const { return margin_main_start + margin_main_end; }
  float margins_cross() const { return margin_cross_start + margin_cross_end; }
};

// The axes of a flex container while it is being laid out: the main one runs along its
// direction. Sizes are of its content box; an undefined one is none.
struct LayoutEngine::FlexAxes {
  FlexAxes(const LayoutStyle& s, const Input& in, std::optional<float> w, std::optional<float> h);
  // A child's input from its sizes and room along the main and cross axes.
  Input input(std::optional<float> main, std::optional<float> cross, AvailableSpace am,
              AvailableSpace ac) const;
  float main_of(Size sz) const { return row ? sz.width : sz.height; }
  float cross_of(Size sz) const { return row ? sz.height : sz.width; }

  // True only for FlexDirection::Row; every other direction is handled as a column.
  bool row;
  Box pb;
  float pb_main, pb_cross;
  // Content-box sizes of the container along each axis, none when that side is not known yet.
  std::optional<float> inner_main_def, inner_cross_def;
  // Room given to the children: the inner size when known, else the container's own room less its
  // padding and border.
  AvailableSpace avail_main, avail_cross;
  // column_gap for rows and row_gap for columns: always the gap along the main axis.
  float gap;
};

// Caches live inside the nodes, so clearing also drops every cached measurement.
void LayoutEngine::clear() {
  nodes_.clear();
  child_ids_.clear();
}

// Children must exist before their parent. Their ids are copied into child_ids_ as one contiguous
// run starting at first_child, and a node's id is its index in nodes_.
LayoutId LayoutEngine::add_node(const LayoutStyle& style, std::span<const LayoutId> children) {
  Node n;
  n.style = style;
  n.first_child = static_cast<std::uint32_t>(child_ids_.size());
  n.child_count = static_cast<std::uint32_t>(children.size());
  child_ids_.insert(child_ids_.end(), children.begin(), children.end());
  nodes_.push_back(n);
  return static_cast<LayoutId>(nodes_.size() - 1);
}

// Only the pointer is stored; content must stay alive until compute returns, since measure is
// called from there.
LayoutId LayoutEngine::add_measured(const LayoutStyle& style, Measurable* content) {
  LayoutId id = add_node(style, {});
  nodes_[id].content = content;
  return id;
}

void LayoutEngine::compute(LayoutId root, Size available) {
  // The root sits in the viewport as a block: an automatic width fills it.
  const LayoutStyle& s = nodes_[root].style;
  // The viewport is both the parent size that fractions resolve against and definite room on both
  // axes.
  Input in{{},
           {available.width, available.height},
           AvailableSpace::definite(available.width),
           AvailableSpace::definite(available.height)};
  // An automatic width fills the viewport less the horizontal margins, e.g. 800 with margins 10
  // and 20 gives 770; the height stays unknown and comes from the content.
  if (s.width.is_auto())
    in.known.width = std::max(0.0f, available.width - s.margin.left - s.margin.right);
  Size size = compute_node(root, in, true);
  Node& n = nodes_[root];
  n.size = size;
  // The root is offset by its own left and top margins inside the viewport.
  n.location = {s.margin.left, s.margin.top};
  // Runs after the layout pass, which has set every size and location that finish reads.
  finish(root, {}, available);
}

// Meaningful only after compute; absolute already includes relative-position offsets.
Bounds LayoutEngine::bounds(LayoutId id) const {
  const Node& n = nodes_[id];
  return {n.absolute, n.size};
}

Size LayoutEngine::content_size(LayoutId id) const {
  return nodes_[id].content_size;
}

void LayoutEngine::finish(LayoutId id, Point parent_origin, Size parent_size) {
  Node& n = nodes_[id];
  n.absolute = parent_origin + n.location;
  const LayoutStyle& s = n.style;
  if (s.position == Position::Relative) {
    // A relatively positioned box is drawn moved by its insets; the layout around it stays.
    if (auto left = s.inset.left.resolve(parent_size.width)) {
      n.absolute.x += *left;
    } else if (auto right = s.inset.right.resolve(parent_size.width)) {
      n.absolute.x -= *right;
    }
    if (auto top = s.inset.top.resolve(parent_size.height)) {
      n.absolute.y += *top;
    } else if (auto bottom = s.inset.bottom.resolve(parent_size.height)) {
      n.absolute.y -= *bottom;
    }
  }
  const Point origin = n.absolute;
  // Children are offset from the parent's final position, so a relative shift moves the whole
  // subtree.
  for (LayoutId c : children(n)) finish(c, origin, n.size);
}

// Zeroes the whole subtree so a hidden node and its descendants report empty bounds.
void LayoutEngine::hide(LayoutId id) {
  Node& n = nodes_[id];
  n.size = {};
  n.location = {};
  n.content_size = {};
  for (LayoutId c : children(n)) hide(c);
}

Size LayoutEngine::compute_node(LayoutId id, const Input& in, bool perform_layout) {
  {
    Node& n = nodes_[id];
    // Only measuring passes read the cache; a layout pass must write sizes and locations even for
    // an Input it has already seen.
    if (!perform_layout) {
      for (int i = 0; i < n.cache_count; ++i)
        if (n.cache[i].input == in) return n.cache[i].size;
    }
  }
  const LayoutStyle& s = nodes_[id].style;
  Size result;
  if (s.display == Display::None) {
    if (perform_layout) hide(id);
    return {};
  }
  Box pb = padding_border(s);
  Limits wl = limits(s.min_width, s.max_width, in.parent.width);
  Limits hl = limits(s.min_height, s.max_height, in.parent.height);
  std::optional<float> w = in.known.width, h = in.known.height;
  // content_width makes the style's width be ignored so the content alone sets it; flex_item uses
  // this for automatic minimums.
  if (!w && !in.content_width) {
    if (auto v = s.width.resolve(in.parent.width)) w = clampf(*v, wl.min, wl.max);
  }
  if (!h && !in.content_height) {
    if (auto v = s.height.resolve(in.parent.height)) h = clampf(*v, hl.min, hl.max);
  }
  // A measuring pass with both sides known needs nothing from the content or children.
  if (!perform_layout && w && h) {
    // Both sides are known: measuring needs nothing from the content.
    result = {*w, *h};
  } else if (nodes_[id].content) {
    result = compute_leaf(nodes_[id], in, w, h);
  } else if (s.display == Display::Flex) {
    result = compute_flex(id, in, w, h, perform_layout);
  } else {
    result = compute_block(id, in, w, h, perform_layout);
  }
  // Limits clamp only sides the caller did not give; a known side is taken as final.
  if (!in.known.width) result.width = clampf(result.width, wl.min, wl.max);
  if (!in.known.height) result.height = clampf(result.height, hl.min, hl.max);
  // A border box is never smaller than its padding plus border, e.g. padding 8 per side with
  // border 1 gives at least 18.
  result.width = std::max(result.width, pb.horizontal());
  result.height = std::max(result.height, pb.vertical());

  Node& n = nodes_[id];
  // Absolute children are placed here because their containing block needs this node's final size.
  if (perform_layout) {
    n.size = result;
    layout_absolute_children(id, result);
  } else {
    // Ring of four entries: cache_next cycles 0, 1, 2, 3, 0, so a fifth distinct input overwrites
    // the oldest one.
    n.cache[n.cache_next] = {in, result};
    n.cache_next = static_cast<std::uint8_t>((n.cache_next + 1) % 4);
    n.cache_count = static_cast<std::uint8_t>(std::min(4, n.cache_count + 1));
  }
  return result;
}

// With both sides known, the content is not asked at all.
Size LayoutEngine::compute_leaf(Node& n, const Input& in, std::optional<float> w,
                                std::optional<float> h) {
  if (w && h) return {*w, *h};
  Box pb = padding_border(n.style);
  // The content measures its content box, so known sides and room are reduced by padding and
  // border, and a known side is also definite room.
  KnownSize known{minus(w, pb.horizontal()), minus(h, pb.vertical())};
  AvailableSpace aw =
      w ? AvailableSpace::definite(*known.width) : shrink_space(in.width, pb.horizontal());
  AvailableSpace ah =
      h ? AvailableSpace::definite(*known.height) : shrink_space(in.height, pb.vertical());
  Size c = n.content->measure(known, aw, ah);
  // Padding and border are added back on unknown sides, e.g. content width 100 with 10 of padding
  // and border gives 110.
  return {w.value_or(c.width + pb.horizontal()), h.value_or(c.height + pb.vertical())};
}

LayoutEngine::FlexAxes::FlexAxes(const LayoutStyle& s, const Input& in, std::optional<float> w,
                                 std::optional<float> h)
    : row(s.direction == FlexDirection::Row), pb(padding_border(s)) {
  pb_main = row ? pb.horizontal() : pb.vertical();
  pb_cross = row ? pb.vertical() : pb.horizontal();
  inner_main_def = minus(row ? w : h, pb_main);
  inner_cross_def = minus(row ? h : w, pb_cross);
  // A known inner size also bounds the children; otherwise the container's room, less its padding
  // and border, is passed on.
  avail_main = inner_main_def ? AvailableSpace::definite(*inner_main_def)
                              : shrink_space(row ? in.width : in.height, pb_main);
  avail_cross = inner_cross_def ? AvailableSpace::definite(*inner_cross_def)
                                : shrink_space(row ? in.height : in.width, pb_cross);
  gap = row ? s.column_gap : s.row_gap;
}

LayoutEngine::Input LayoutEngine::FlexAxes::input(std::optional<float> main,
                                                  std::optional<float> cross, AvailableSpace am,
                                                  AvailableSpace ac) const {
  Input ci;
  // Maps main and cross back to width and height; parent is the container's content box, so the
  // child's fractions resolve against it.
  ci.known = row ? KnownSize{main, cross} : KnownSize{cross, main};
  ci.parent =
      row ? KnownSize{inner_main_def, inner_cross_def} : KnownSize{inner_cross_def, inner_main_def};
  ci.width = row ? am : ac;
  ci.height = row ? ac : am;
  return ci;
}

Size LayoutEngine::compute_flex(LayoutId id, const Input& in, std::optional<float> w,
                                std::optional<float> h, bool perform_layout) {
  const LayoutStyle& s = nodes_[id].style;
  const FlexAxes ax(s, in, w, h);

  std::pmr::vector<Item> items(&item_pool_);
  items.reserve(nodes_[id].child_count);
  for (LayoutId c : children(nodes_[id])) {
    // Only in-flow children become items; absolute ones are placed after the container is sized.
    if (in_flow(nodes_[c].style)) items.push_back(flex_item(c, s.align_items, ax));
  }

  // n items have n-1 gaps, e.g. 3 items with gap 8 add 16.
  const float gaps = items.empty() ? 0 : ax.gap * static_cast<float>(items.size() - 1);
  float sum_hypothetical = gaps;
  // The hypothetical sum includes margins and gaps, so it compares directly with inner_main.
  for (const Item& it : items) sum_hypothetical += it.hypothetical + it.margins_main();
  float inner_main = 0;
  if (ax.inner_main_def) {
    inner_main = *ax.inner_main_def;
  } else {
    // A row fits its content into the room it has; a column takes its content's height.
    inner_main = sum_hypothetical;
    // An automatic row is capped by its definite room, while a column always takes its content's
    // full height.
    if (ax.row && ax.avail_main.is_definite())
      inner_main = std::min(inner_main, ax.avail_main.value);
    Limits own = ax.row ? limits(s.min_width, s.max_width, in.parent.width)
                        : limits(s.min_height, s.max_height, in.parent.height);
    // The container's own min and max apply to its border box, hence adding and removing pb_main.
    // Content 300, padding and border 20, max 200 gives clamp(320) = 200, so 180 inside.
    inner_main = clampf(inner_main + ax.pb_main, own.min, own.max) - ax.pb_main;
  }

  // The line grows when the hypothetical sizes leave free space and otherwise shrinks.
  resolve_flexible_lengths(items, inner_main, gaps, sum_hypothetical < inner_main);

  // Cross sizes are measured at the resolved targets, so this must come after flexing.
  const float max_cross = resolve_cross_sizes(items, ax);
  float inner_cross = 0;
  if (ax.inner_cross_def) {
    inner_cross = *ax.inner_cross_def;
  } else {
    Limits own = ax.row ? limits(s.min_height, s.max_height, in.parent.height)
                        : limits(s.min_width, s.max_width, in.parent.width);
    inner_cross = clampf(max_cross + ax.pb_cross, own.min, own.max) - ax.pb_cross;
  }
  // Stretched items without their own cross size fill the now known inner cross size. Earlier,
  // when the container's cross size was undefined, they only had their content cross size.
  for (Item& it : items) {
    if (it.align == Align::Stretch && !it.spec_cross)
      it.cross = clampf(inner_cross - it.margins_cross(), it.cross_limits.min, it.cross_limits.max);
  }

  Size size = ax.row ? Size{inner_main + ax.pb_main, inner_cross + ax.pb_cross}
                     : Size{inner_cross + ax.pb_cross, inner_main + ax.pb_main};
  // Sides given by the caller override the computed ones, even when the content does not fit.
  if (w) size.width = *w;
  if (h) size.height = *h;
  // Measuring passes stop here; only the layout pass places children.
  if (perform_layout) place_flex_items(id, items, ax, inner_main, inner_cross, gaps);
  return size;
}

LayoutEngine::Item LayoutEngine::flex_item(LayoutId c, Align container_align, const FlexAxes& ax) {
  const LayoutStyle& cs = nodes_[c].style;
  const bool row = ax.row;
  Item it{};
  it.id = c;
  it.margin_main_start = row ? cs.margin.left : cs.margin.top;
  it.margin_main_end = row ? cs.margin.right : cs.margin.bottom;
  it.margin_cross_start = row ? cs.margin.top : cs.margin.left;
  it.margin_cross_end = row ? cs.margin.bottom : cs.margin.right;
  // align_self overrides the container's align_items.
  it.align = cs.align_self.value_or(container_align);
  Length main_len = row ? cs.width : cs.height;
  Length cross_len = row ? cs.height : cs.width;
  it.main_limits = row ? limits(cs.min_width, cs.max_width, ax.inner_main_def)
                       : limits(cs.min_height, cs.max_height, ax.inner_main_def);
  it.cross_limits = row ? limits(cs.min_height, cs.max_height, ax.inner_cross_def)
                        : limits(cs.min_width, cs.max_width, ax.inner_cross_def);
  std::optional<float> spec_main = main_len.resolve(ax.inner_main_def);
  if (auto v = cross_len.resolve(ax.inner_cross_def))
    it.spec_cross = clampf(*v, it.cross_limits.min, it.cross_limits.max);
  std::optional<float> cross_known = it.spec_cross;
  // A stretched item in a container with a definite cross size is measured at that cross size, so
  // e.g. text in a column wraps at the column's width.
  if (!cross_known && it.align == Align::Stretch && ax.inner_cross_def)
    cross_known =
        clampf(*ax.inner_cross_def - it.margins_cross(), it.cross_limits.min, it.cross_limits.max);
  AvailableSpace child_main_space = shrink_space(ax.avail_main, it.margins_main());
  AvailableSpace child_cross_space = shrink_space(ax.avail_cross, it.margins_cross());

  // Basis comes from flex basis first, then the main size, and only then from the content measured
  // with no known main size.
  std::optional<float> basis = cs.basis.resolve(ax.inner_main_def);
  if (!basis) basis = spec_main;
  std::optional<float> content_main;
  if (!basis) {
    content_main = ax.main_of(compute_node(
        c, ax.input(std::nullopt, cross_known, child_main_space, child_cross_space), false));
    basis = content_main;
  }
  Box cpb = padding_border(cs);
  it.base = std::max(*basis, row ? cpb.horizontal() : cpb.vertical());

  Length min_len = row ? cs.min_width : cs.min_height;
  bool clips = (row ? cs.overflow_x : cs.overflow_y) != Overflow::Visible;
  // The automatic minimum applies only when the min length is auto and overflow on that axis is
  // visible: the item may not shrink below its min-content size.
  if (min_len.is_auto() && !clips) {
    // A height does not depend on the room below it: the content height measured for the
    // basis is the minimum content height too.
    float content_min = 0;
    if (!row && content_main) {
      content_min = *content_main;
    } else {
      // Min-content room plus the content flag measures the content alone, ignoring the child's
      // own main size.
      Input ci =
          ax.input(std::nullopt, cross_known, AvailableSpace::min_content(), child_cross_space);
      (row ? ci.content_width : ci.content_height) = true;
      content_min = ax.main_of(compute_node(c, ci, false));
    }
    // A specified main size caps the automatic minimum: width 40 with a min-content of 120 gives
    // min 40.
    if (spec_main) content_min = std::min(content_min, *spec_main);
    it.main_limits.min = std::min(content_min, it.main_limits.max);
  }
  it.hypothetical = clampf(it.base, it.main_limits.min, it.main_limits.max);
  return it;
}

// Grows or shrinks from the base sizes, freezing items that hit their limits, until the free
// space is used up.
void LayoutEngine::resolve_flexible_lengths(std::span<Item> items, float inner_main, float gaps,
                                            bool growing) const {
  // Items with a zero factor, or whose hypothetical size already moved against the flex direction,
  // are frozen at their hypothetical size.
  for (Item& it : items) {
    float factor = growing ? nodes_[it.id].style.grow : nodes_[it.id].style.shrink;
    if (factor == 0 || (growing && it.base > it.hypothetical) ||
        (!growing && it.base < it.hypothetical)) {
      it.frozen = true;
      it.target = it.hypothetical;
    }
  }
  // Frozen items count at their target and unfrozen ones at their base, each with margins, plus
  // the gaps.
  auto used_space = [&] {
    float used = gaps;
    for (const Item& it : items) used += (it.frozen ? it.target : it.base) + it.margins_main();
    return used;
  };
  const float initial_free = inner_main - used_space();
  // The rounds are bounded by items.size() + 1, and the loop ends early once every item is frozen.
  for (std::size_t round = 0; round <= items.size(); ++round) {
    if (std::all_of(items.begin(), items.end(), [](const Item& it) { return it.frozen; })) break;
    float remaining = inner_main - used_space();
    float factors = 0, scaled = 0;
    for (const Item& it : items) {
      if (it.frozen) continue;
      const LayoutStyle& cs = nodes_[it.id].style;
      factors += growing ? cs.grow : cs.shrink;
      // Shrink shares weigh shrink by base size; this sum is only used when shrinking.
      scaled += cs.shrink * it.base;
    }
    // Factors summing below 1 distribute only that fraction of the initial free space, e.g. free
    // 100 with a single grow of 0.5 hands out 50.
    if (factors < 1) {
      float limited = initial_free * factors;
      if (std::fabs(limited) < std::fabs(remaining)) remaining = limited;
    }
    float violation = 0;
    for (Item& it : items) {
      if (it.frozen) continue;
      const LayoutStyle& cs = nodes_[it.id].style;
      if (growing) {
        // Growth is proportional to grow: remaining 90 with grows 1 and 2 gives +30 and +60.
        it.target = it.base + (factors > 0 ? remaining * cs.grow / factors : 0);
      } else {
        // Shrinking is proportional to shrink × base: remaining -60, bases 100 and 200, shrink 1
        // each gives -20 and -40.
        it.target = it.base + (scaled > 0 ? remaining * cs.shrink * it.base / scaled : 0);
      }
      float clamped = clampf(it.target, it.main_limits.min, it.main_limits.max);
      // Total clamp adjustment: positive when minimums pushed items up, negative when maximums
      // pulled them down.
      violation += clamped - it.target;
      it.target = clamped;
    }
    for (Item& it : items) {
      if (it.frozen) continue;
      // With no violation every item freezes. Otherwise only items clamped in the direction of the
      // total violation freeze, and the next round redistributes the rest.
      bool at_min = it.target <= it.main_limits.min && violation > 0;
      bool at_max = it.target >= it.main_limits.max && violation < 0;
      if (violation == 0 || at_min || at_max) it.frozen = true;
    }
  }
}

// Each cross size comes from the item's own size, else from stretching in a definite container,
// else from its content; the largest outer cross size is returned.
float LayoutEngine::resolve_cross_sizes(std::span<Item> items, const FlexAxes& ax) {
  float max_cross = 0;
  for (Item& it : items) {
    if (it.spec_cross) {
      it.cross = *it.spec_cross;
    } else if (it.align == Align::Stretch && ax.inner_cross_def) {
      it.cross = clampf(*ax.inner_cross_def - it.margins_cross(), it.cross_limits.min,
                        it.cross_limits.max);
    } else {
      // The item is measured at its resolved main size, so content that depends on width, such as
      // text in a row, sizes for its target.
      it.cross = clampf(ax.cross_of(compute_node(
                            it.id,
                            ax.input(it.target, std::nullopt, AvailableSpace::definite(it.target),
                                     shrink_space(ax.avail_cross, it.margins_cross())),
                            false)),
                        it.cross_limits.min, it.cross_limits.max);
    }
    max_cross = std::max(max_cross, it.cross + it.margins_cross());
  }
  return max_cross;
}

void LayoutEngine::place_flex_items(LayoutId id, std::span<const Item> items, const FlexAxes& ax,
                                    float inner_main, float inner_cross, float gaps) {
  const LayoutStyle& s = nodes_[id].style;
  float used = gaps;
  for (const Item& it : items) used += it.target + it.margins_main();
  // Free space is negative when items overflow; Center and End then give a negative start offset.
  float free = inner_main - used;
  float position = 0, between = ax.gap;
  switch (s.justify) {
    case Justify::Start:
      break;
    case Justify::Center:
      position = free / 2;
      break;
    case Justify::End:
      position = free;
      break;
    case Justify::SpaceBetween:
      // SpaceBetween spreads only positive free space, e.g. free 60 over 4 items adds 20 to each
      // gap.
      if (items.size() > 1 && free > 0) between += free / static_cast<float>(items.size() - 1);
      break;
  }
  const float main_start = ax.row ? ax.pb.left : ax.pb.top;
  const float cross_start = ax.row ? ax.pb.top : ax.pb.left;
  Size content{};
  for (const Item& it : items) {
    position += it.margin_main_start;
    float outer_cross = it.cross + it.margins_cross();
    float cross_pos = 0;
    switch (it.align) {
      case Align::Start:
      // Stretch sits at the cross start like Start, since its cross size already fills the line.
      case Align::Stretch:
        break;
      case Align::Center:
        cross_pos = (inner_cross - outer_cross) / 2;
        break;
      case Align::End:
        cross_pos = inner_cross - outer_cross;
        break;
    }
    cross_pos += it.margin_cross_start;
    // Both sides are known, so the child is laid out at exactly its target and cross sizes.
    Size child = compute_node(it.id,
                              ax.input(it.target, it.cross, AvailableSpace::definite(it.target),
                                       AvailableSpace::definite(it.cross)),
                              true);
    Node& cn = nodes_[it.id];
    // Locations are relative to the container's border box, starting after its padding and border.
    Point at = ax.row ? Point{main_start + position, cross_start + cross_pos}
                      : Point{cross_start + cross_pos, main_start + position};
    cn.location = at;
    // The extent includes each child's trailing margin.
    content.width = std::max(content.width, at.x + child.width + nodes_[it.id].style.margin.right);
    content.height =
        std::max(content.height, at.y + child.height + nodes_[it.id].style.margin.bottom);
    position += it.target + it.margin_main_end + between;
  }
  // Right and bottom padding are added for scrolling; the left and top ones are already in the
  // children's locations.
  nodes_[id].content_size = {content.width + s.padding.right, content.height + s.padding.bottom};
}

Size LayoutEngine::compute_block(LayoutId id, const Input& in, std::optional<float> w,
                                 std::optional<float> h, bool perform_layout) {
  const LayoutStyle& s = nodes_[id].style;
  Box pb = padding_border(s);
  // The inner height is known only when the block's height is.
  std::optional<float> inner_h_def = minus(h, pb.vertical());
  AvailableSpace avail_h =
      inner_h_def ? AvailableSpace::definite(*inner_h_def) : shrink_space(in.height, pb.vertical());
  // A child's height room is the block's inner room less the child's vertical margins; the caller
  // supplies the width sides.
  auto child_input = [&](LayoutId c, std::optional<float> known_w, std::optional<float> parent_w,
                         AvailableSpace aw) {
    Input ci;
    ci.known = {known_w, std::nullopt};
    ci.parent = {parent_w, inner_h_def};
    ci.width = aw;
    ci.height = shrink_space(avail_h, nodes_[c].style.margin.top + nodes_[c].style.margin.bottom);
    return ci;
  };

  float inner_w = 0;
  if (w) {
    // A known width is used as is; padding and border that exceed it leave 0 inside.
    inner_w = std::max(0.0f, *w - pb.horizontal());
  } else {
    // Shrink to fit: the widest child, within the room there is.
    auto widest = [&](AvailableSpace space) {
      float widest_child = 0;
      for (LayoutId c : children(nodes_[id])) {
        const LayoutStyle& cs = nodes_[c].style;
        if (!in_flow(cs)) continue;
        float margins = cs.margin.left + cs.margin.right;
        Size sz = compute_node(c, child_input(c, std::nullopt, std::nullopt, space), false);
        widest_child = std::max(widest_child, sz.width + margins);
      }
      return widest_child;
    };
    AvailableSpace aw = shrink_space(in.width, pb.horizontal());
    if (aw.kind == AvailableSpace::Kind::MinContent) {
      inner_w = widest(aw);
    } else {
      // Max-content is tried first. If it exceeds definite room, the room is used, but never less
      // than min-content: max 500, room 300, min 120 gives 300; min 350 gives 350.
      inner_w = widest(AvailableSpace::max_content());
      if (aw.is_definite() && inner_w > aw.value)
        inner_w = std::max(widest(AvailableSpace::min_content()), aw.value);
    }
  }

  float y = 0;
  float content_w = 0;
  for (LayoutId c : children(nodes_[id])) {
    const LayoutStyle& cs = nodes_[c].style;
    // Out-of-flow children are skipped; hidden subtrees are zeroed in the layout pass, and
    // absolute children are placed later.
    if (!in_flow(cs)) {
      if (perform_layout && cs.display == Display::None) hide(c);
      continue;
    }
    float margins = cs.margin.left + cs.margin.right;
    Limits cl = limits(cs.min_width, cs.max_width, inner_w);
    // Each in-flow child gets a known width: its own, else the inner width less its margins (e.g.
    // 300 with margins 20 gives 280), then clamped.
    float child_w = clampf(cs.width.resolve(inner_w).value_or(inner_w - margins), cl.min, cl.max);
    Size sz = compute_node(c, child_input(c, child_w, inner_w, AvailableSpace::definite(child_w)),
                           perform_layout);
    if (perform_layout) {
      // Children stack vertically and adjacent margins add, e.g. a bottom margin of 10 and a top
      // margin of 20 leave 30 between the boxes.
      nodes_[c].location = {pb.left + cs.margin.left, pb.top + y + cs.margin.top};
      content_w = std::max(content_w, pb.left + cs.margin.left + sz.width + cs.margin.right);
    }
    y += cs.margin.top + sz.height + cs.margin.bottom;
  }
  // An automatic height is the stacked children plus padding and border.
  Size size{w.value_or(inner_w + pb.horizontal()), h.value_or(y + pb.vertical())};
  if (perform_layout)
    nodes_[id].content_size = {content_w + s.padding.right, pb.top + y + s.padding.bottom};
  return size;
}

void LayoutEngine::layout_absolute_children(LayoutId id, Size size) {
  const LayoutStyle& s = nodes_[id].style;
  // The containing block is the padding box: the border box less borders, starting inside the left
  // and top borders.
  const float cb_left = s.border.left, cb_top = s.border.top;
  const float cb_w = std::max(0.0f, size.width - s.border.left - s.border.right);
  const float cb_h = std::max(0.0f, size.height - s.border.top - s.border.bottom);
  for (LayoutId c : children(nodes_[id])) {
    const LayoutStyle& cs = nodes_[c].style;
    if (cs.position != Position::Absolute || cs.display == Display::None) continue;
    std::optional<float> left = cs.inset.left.resolve(cb_w), right = cs.inset.right.resolve(cb_w);
    std::optional<float> top = cs.inset.top.resolve(cb_h), bottom = cs.inset.bottom.resolve(cb_h);
    Limits wl = limits(cs.min_width, cs.max_width, cb_w);
    Limits hl = limits(cs.min_height, cs.max_height, cb_h);
    std::optional<float> w = cs.width.resolve(cb_w), h = cs.height.resolve(cb_h);
    // With both insets set and no width, the box stretches between them: cb_w 400, left 10, right
    // 30 and no margins gives 360.
    if (!w && left && right) w = cb_w - *left - *right - cs.margin.left - cs.margin.right;
    if (!h && top && bottom) h = cb_h - *top - *bottom - cs.margin.top - cs.margin.bottom;
    if (w) w = clampf(*w, wl.min, wl.max);
    if (h) h = clampf(*h, hl.min, hl.max);
    Input ci;
    ci.parent = {cb_w, cb_h};
    // The room is the containing block less the insets that are set.
    ci.width =
        AvailableSpace::definite(std::max(0.0f, cb_w - left.value_or(0) - right.value_or(0)));
    ci.height =
        AvailableSpace::definite(std::max(0.0f, cb_h - top.value_or(0) - bottom.value_or(0)));
    // A missing side is measured first; the layout pass then runs with both sides known.
    if (!w || !h) {
      ci.known = {w, h};
      Size measured = compute_node(c, ci, false);
      w = w.value_or(measured.width);
      h = h.value_or(measured.height);
    }
    ci.known = {w, h};
    Size sz = compute_node(c, ci, true);
    // left wins over right. With neither set, the box sits at the padding start. With right set,
    // its right margin edge sits right inset from the containing block's right edge.
    float x = left    ? cb_left + *left + cs.margin.left
              : right ? cb_left + cb_w - *right - sz.width - cs.margin.right
                      : s.padding.left + cb_left + cs.margin.left;
    float y = top      ? cb_top + *top + cs.margin.top
              : bottom ? cb_top + cb_h - *bottom - sz.height - cs.margin.bottom
                       : s.padding.top + cb_top + cs.margin.top;
    nodes_[c].location = {x, y};
  }
}

}  // namespace halcyra::gui
