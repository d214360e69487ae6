#pragma once
// Our own flexbox and block layout. Nodes are added children first, each frame anew;
// `compute` places them all. Sizes are border-box sizes (borders and padding inside).

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <span>
#include <vector>

#include "gui/elements/style.h"
#include "gui/runtime/geometry.h"

namespace halcyra::gui {

using LayoutId = std::uint32_t;

// How much room a node may take on one axis while it is being sized.
struct AvailableSpace {
  enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };
  Kind kind = Kind::MaxContent;
  float value = 0;  // for Definite
  static AvailableSpace definite(float v) { return {Kind::Definite, v}; }
  static AvailableSpace min_content() { return {Kind::MinContent, 0}; }
  static AvailableSpace max_content() { return {Kind::MaxContent, 0}; }
  bool is_definite() const { return kind == Kind::Definite; }
  friend bool operator==(AvailableSpace, AvailableSpace) = default;
};

struct KnownSize {
  std::optional<float> width;
  std::optional<float> height;
  friend bool operator==(const KnownSize&, const KnownSize&) = default;
};

// A leaf that knows its content size (text). Called during `compute` only.
class Measurable {
 public:
  virtual ~Measurable() = default;
  // Content-box size given the known sizes and the room on each axis.
  virtual Size measure(KnownSize known, AvailableSpace width, AvailableSpace height) = 0;
};

class LayoutEngine {
 public:
  // Drops all nodes.
  void clear();
  LayoutId add_node(const LayoutStyle& style, std::span<const LayoutId> children);
  LayoutId add_measured(const LayoutStyle& style, Measurable* content);

  // Lays out the tree below `root`, which sits in a viewport of `available` like a block:
  // an automatic width fills it, an automatic height is the content's.
  void compute(LayoutId root, Size available);

  // Border box relative to the root's origin, before any scrolling.
  Bounds bounds(LayoutId id) const;
  // Extent of a node's in-flow children plus its padding: what a scroll container scrolls.
  Size content_size(LayoutId id) const;
  const LayoutStyle& style(LayoutId id) const { return nodes_[id].style; }
  std::size_t node_count() const { return nodes_.size(); }

 private:
  struct Input {
    KnownSize known;
    KnownSize parent;  // content box of the parent, for fractions
    AvailableSpace width;
    AvailableSpace height;
    // Size from the content alone, as if the width or height were auto.
    bool content_width = false;
    bool content_height = false;
    bool operator==(const Input&) const = default;
  };
  struct CacheEntry {
    Input input;
    Size size;
  };
  struct Node {
    LayoutStyle style;
    std::uint32_t first_child = 0;
    std::uint32_t child_count = 0;
    Measurable* content = nullptr;
    Point location;  // relative to the parent's border box
    Point absolute;
    Size size;
    Size content_size;
    std::uint8_t cache_count = 0;
    std::uint8_t cache_next = 0;
    CacheEntry cache[4];
  };
  struct Item;
  struct FlexAxes;

  std::span<const LayoutId> children(const Node& n) const {
    return {child_ids_.data() + n.first_child, n.child_count};
  }
  Size compute_node(LayoutId id, const Input& in, bool perform_layout);
  Size compute_leaf(Node& n, const Input& in, std::optional<float> w, std::optional<float> h);
  Size compute_flex(LayoutId id, const Input& in, std::optional<float> w, std::optional<float> h,
                    bool perform_layout);
  // The steps of compute_flex: an item with its base and hypothetical main sizes; the
  // flexible lengths resolved into `inner_main`; the cross sizes, returning the largest with
  // margins; the items placed along both axes.
  Item flex_item(LayoutId child, Align container_align, const FlexAxes& ax);
  void resolve_flexible_lengths(std::span<Item> items, float inner_main, float gaps,
                                bool growing) const;
  float resolve_cross_sizes(std::span<Item> items, const FlexAxes& ax);
  void place_flex_items(LayoutId id, std::span<const Item> items, const FlexAxes& ax,
                        float inner_main, float inner_cross, float gaps);
  Size compute_block(LayoutId id, const Input& in, std::optional<float> w, std::optional<float> h,
                     bool perform_layout);
  void layout_absolute_children(LayoutId id, Size size);
  void hide(LayoutId id);
  void finish(LayoutId id, Point parent_origin, Size parent_size);

  std::vector<Node> nodes_;
  std::vector<LayoutId> child_ids_;
  // The flex items of the containers being laid out come from here, not from malloc.
  std::pmr::unsynchronized_pool_resource item_pool_;
};

}  // namespace halcyra::gui
