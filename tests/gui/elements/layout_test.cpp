// Layout fixtures: small trees with the rectangles they must produce.

#include "gui/elements/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace halcyra::gui {
namespace {

// Words of fixed widths on lines 10 high, wrapped greedily (no spaces between words).
class FakeText : public Measurable {
 public:
  FakeText(std::vector<float> words, bool nowrap) : words_(std::move(words)), nowrap_(nowrap) {}
  Size measure(KnownSize known, AvailableSpace width, AvailableSpace) override {
    float total = 0, widest = 0;
    for (float w : words_) total += w, widest = std::max(widest, w);
    if (nowrap_) return {known.width.value_or(total), 10};
    float limit = known.width                                      ? *known.width
                  : width.is_definite()                            ? width.value
                  : width.kind == AvailableSpace::Kind::MinContent ? 0
                                                                   : total;
    int lines = 1;
    float line = 0, used = 0;
    for (float w : words_) {
      // The line > 0 test stops a word wider than the limit from opening an empty line before
      // itself; such a word sits alone on its line.
      if (line > 0 && line + w > limit) ++lines, line = 0;
      line += w;
      used = std::max(used, line);
    }
    // A width fixed by the engine replaces the measured width, but the height still comes from the
    // line count.
    return {known.width.value_or(std::max(used, widest)), 10.0f * static_cast<float>(lines)};
  }

 private:
  std::vector<float> words_;
  bool nowrap_;
};

// A fixture tree node. The builder methods inherited from Styled<N> write into s through style().
// A node with words becomes a measured text leaf, and build then ignores its kids.
struct N : Styled<N> {
  std::string name;
  Style s;
  std::vector<N> kids;
  std::vector<float> words;
  bool nowrap = false;
  Style& style() { return s; }
  // Callable only on an rvalue, so it chains after builder calls on a temporary, which is why the
  // cases wrap builder chains in std::move first. It replaces any earlier children.
  N&& with(std::vector<N> children) && {
    kids = std::move(children);
    return std::move(*this);
  }
};

N node(std::string name) {
  N n;
  n.name = std::move(name);
  return n;
}
// A text leaf made of words with fixed widths; nowrap keeps them all on one line.
N text(std::string name, std::vector<float> words, bool nowrap = false) {
  N n = node(std::move(name));
  n.words = std::move(words);
  n.nowrap = nowrap;
  return n;
}

// Holds the engine, the FakeText objects the engine measures through raw pointers, and ids by node
// name. The texts are kept here so they are still alive when compute measures them.
struct Built {
  LayoutEngine engine;
  std::vector<std::unique_ptr<FakeText>> texts;
  std::map<std::string, LayoutId> ids;
};

// Builds children before their parent, since add_node takes the children's ids. A node with words
// becomes a measured leaf and its kids are never added. If two nodes share a name, the map keeps
// the id of the one built last.
LayoutId build(const N& n, Built& out) {
  LayoutId id;
  if (!n.words.empty()) {
    out.texts.push_back(std::make_unique<FakeText>(n.words, n.nowrap));
    id = out.engine.add_measured(n.s.layout, out.texts.back().get());
  } else {
    std::vector<LayoutId> children;
    for (const N& k : n.kids) children.push_back(build(k, out));
    id = out.engine.add_node(n.s.layout, children);
  }
  out.ids[n.name] = id;
  return id;
}

// One fixture: a function that builds the tree, the expected bounds of some named nodes (nodes not
// listed are not checked), and the viewport given to compute, 200 by 100 unless the case sets one.
struct Case {
  std::string name;
  std::function<N()> tree;
  std::map<std::string, Bounds> expected;
  Size viewport{200, 100};
};

// Expected bounds as x, y, width and height.
Bounds r(float x, float y, float w, float h) {
  return {{x, y}, {w, h}};
}

// A 200 by 100 flex row that matches the default viewport; cases that call w again on it override
// the width.
N row_root() {
  return std::move(node("root").flex().flex_row().w(200).h(100));
}
N col_root() {
  return std::move(node("root").flex().flex_col().w(200).h(100));
}

// Expected rectangles are in root coordinates, not relative to the parent: a nested node's origin
// includes its ancestors' offsets and padding.
std::vector<Case> cases() {
  return {
      {"row places fixed children in order",
       [] {
         return row_root().with(
             {std::move(node("a").w(20).h(10)), std::move(node("b").w(30).h(10))});
       },
       {{"a", r(0, 0, 20, 10)}, {"b", r(20, 0, 30, 10)}}},
      {"row stretches children across",
       [] { return row_root().with({std::move(node("a").w(20))}); },
       {{"a", r(0, 0, 20, 100)}}},
      {"row gap separates items",
       [] {
         // b starts after a's 20 plus the gap of 5, at 25.
         return std::move(row_root().gap(5))
             .with({std::move(node("a").w(20)), std::move(node("b").w(30))});
       },
       {{"b", r(25, 0, 30, 100)}}},
      {"grow from basis 0 splits by factor",
       [] {
         // Both bases are 0, so the 200 splits 1 to 3: a gets 50 and b 150.
         return row_root().with({std::move(node("a").flex_1()),
                                 std::move(node("b").flex_grow(3).flex_basis(relative(0)))});
       },
       {{"a", r(0, 0, 50, 100)}, {"b", r(50, 0, 150, 100)}}},
      {"grow fills the content box inside padding",
       [] { return std::move(row_root().p(10)).with({std::move(node("a").flex_1())}); },
       {{"a", r(10, 10, 180, 80)}}},
      {"grow from content basis adds equal shares",
       [] {
         // Content bases 40 and 60 leave 100 free; equal grow factors add 50 to each, giving 90
         // and 110.
         return row_root().with(
             {std::move(text("a", {40}).flex_grow()), std::move(text("b", {60}).flex_grow())});
       },
       {{"a", r(0, 0, 90, 100)}, {"b", r(90, 0, 110, 100)}}},
      {"shrink is weighted by the basis",
       [] {
         // Overflow is 80 + 60 - 100 = 40, shared in proportion to basis: a loses 40 × 80 / 140,
         // so it ends at 400 / 7, and b loses 40 × 60 / 140, ending at 300 / 7.
         return std::move(row_root().w(100))
             .with({std::move(node("a").w(80)), std::move(node("b").w(60))});
       },
       {{"a", r(0, 0, 400.0f / 7, 100)}, {"b", r(400.0f / 7, 0, 300.0f / 7, 100)}}},
      {"shrink 0 keeps its size",
       [] {
         // a refuses to shrink, so b absorbs all 40 of overflow and ends at 20.
         return std::move(row_root().w(100))
             .with({std::move(node("a").w(80).flex_shrink_0()), std::move(node("b").w(60))});
       },
       {{"a", r(0, 0, 80, 100)}, {"b", r(80, 0, 20, 100)}}},
      {"automatic minimum keeps a one-line text whole",
       [] { return std::move(row_root().w(100)).with({text("a", {150}, true)}); },
       {{"a", r(0, 0, 150, 100)}}},
      {"minimum width 0 lets a one-line text shrink",
       [] {
         // Unlike the case before, where the automatic minimum keeps a 150-wide nowrap text whole
         // and overflowing, min_w(0) lets it shrink to the 100 available.
         return std::move(row_root().w(100)).with({std::move(text("a", {150}, true).min_w(0))});
       },
       {{"a", r(0, 0, 100, 100)}}},
      {"wrapping text shrinks down to its longest word",
       [] {
         // The four words give a content basis of 120, and b fixes 50, so a shrinks to 50, still
         // above its widest word of 30.
         return std::move(row_root().w(100))
             .with({text("a", {30, 30, 30, 30}), std::move(node("b").w(50).flex_shrink_0())});
       },
       {{"a", r(0, 0, 50, 100)}, {"b", r(50, 0, 50, 100)}}},
      {"wrapping text stops at its automatic minimum",
       [] {
         // Only 10 remain beside b's 90, but a's automatic minimum is its min-content width, 40
         // (one word per line), so a stays 40 and b overflows to 130.
         return std::move(row_root().w(100))
             .with({text("a", {40, 40}), std::move(node("b").w(90).flex_shrink_0())});
       },
       {{"a", r(0, 0, 40, 100)}, {"b", r(40, 0, 90, 100)}}},
      {"column stacks and stretches",
       [] {
         // In a column, cross-axis stretch gives both children the full 200 width, and b follows a
         // at y 20.
         return col_root().with({std::move(node("a").h(20)), std::move(node("b").h(30))});
       },
       {{"a", r(0, 0, 200, 20)}, {"b", r(0, 20, 200, 30)}}},
      {"column grow takes the rest",
       [] {
         // b grows into the rest of the 100 height: 100 - 20 = 80.
         return col_root().with({std::move(node("a").h(20)), std::move(node("b").flex_1())});
       },
       {{"b", r(0, 20, 200, 80)}}},
      {"column measures wrapped text at its width",
       [] {
         // At width 50 only one 30 word fits per line, so three lines make a height of 30.
         return std::move(col_root().w(50)).with({text("a", {30, 30, 30})});
       },
       {{"a", r(0, 0, 50, 30)}}},
      {"automatic minimum height keeps content in a grown column item",
       [] {
         // flex_1 alone would give a 100, but its automatic minimum height is its content, 150, so
         // it overflows the column.
         return col_root().with(
             {std::move(node("a").flex_1()).with({std::move(node("c").h(150))})});
       },
       {{"a", r(0, 0, 200, 150)}}},
      {"minimum height 0 lets a grown column item shrink",
       [] {
         // min_h(0) removes the automatic minimum, so a shrinks to the column's 100 and c
         // overflows it.
         return col_root().with(
             {std::move(node("a").flex_1().min_h(0)).with({std::move(node("c").h(150))})});
       },
       {{"a", r(0, 0, 200, 100)}}},
      {"items center on the cross axis",
       [] { return std::move(row_root().items_center()).with({std::move(node("a").w(20).h(10))}); },
       {{"a", r(0, 45, 20, 10)}}},
      {"items end on the cross axis",
       [] { return std::move(row_root().items_end()).with({std::move(node("a").w(20).h(10))}); },
       {{"a", r(0, 90, 20, 10)}}},
      {"align self overrides align items",
       [] {
         // a's self_start overrides items_center and keeps it at the top with its own height of
         // 10. b has no height, so self_stretch gives it the full 100.
         return std::move(row_root().items_center())
             .with({std::move(node("a").w(20).h(10).self_start()),
                    std::move(node("b").w(20).self_stretch())});
       },
       {{"a", r(0, 0, 20, 10)}, {"b", r(20, 0, 20, 100)}}},
      {"justify center",
       [] {
         // Free space is 200 - 50 = 150, half of it 75, so a starts at 75 and b at 95.
         return std::move(row_root().justify_center())
             .with({std::move(node("a").w(20)), std::move(node("b").w(30))});
       },
       {{"a", r(75, 0, 20, 100)}, {"b", r(95, 0, 30, 100)}}},
      {"justify end",
       [] {
         // All 150 of free space goes before the items: a at 150, b at 170.
         return std::move(row_root().justify_end())
             .with({std::move(node("a").w(20)), std::move(node("b").w(30))});
       },
       {{"a", r(150, 0, 20, 100)}, {"b", r(170, 0, 30, 100)}}},
      {"space between spreads to both edges",
       [] {
         // Free space is 200 - 60 = 140, split into two gaps of 70: b at 90, c at 180.
         return std::move(row_root().justify_between())
             .with({std::move(node("a").w(20)), std::move(node("b").w(20)),
                    std::move(node("c").w(20))});
       },
       {{"a", r(0, 0, 20, 100)}, {"b", r(90, 0, 20, 100)}, {"c", r(180, 0, 20, 100)}}},
      {"space between with gap",
       [] {
         // The gap counts toward the spacing, 140 less 20 leaves 60 per gap plus 10, so the
         // positions match the case without a gap.
         return std::move(row_root().justify_between().gap(10))
             .with({std::move(node("a").w(20)), std::move(node("b").w(20)),
                    std::move(node("c").w(20))});
       },
       {{"b", r(90, 0, 20, 100)}, {"c", r(180, 0, 20, 100)}}},
      {"space between with one item starts at the start",
       [] { return std::move(row_root().justify_between()).with({std::move(node("a").w(20))}); },
       {{"a", r(0, 0, 20, 100)}}},
      {"space between in a column",
       [] {
         // With only two items, b is pushed to the bottom edge, 100 - 20 = 80.
         return std::move(col_root().justify_between())
             .with({std::move(node("a").h(20)), std::move(node("b").h(20))});
       },
       {{"a", r(0, 0, 200, 20)}, {"b", r(0, 80, 200, 20)}}},
      {"borders and padding are inside the box",
       [] { return std::move(row_root().border(2).p(8)).with({std::move(node("a").flex_1())}); },
       {{"root", r(0, 0, 200, 100)}, {"a", r(10, 10, 180, 80)}}},
      {"margins offset items",
       [] {
         // a is offset 5 and 3 by its margins and stretches to 100 - 3 = 97 high; b starts after
         // a's right margin, at 5 + 20 + 5 = 30.
         return row_root().with(
             {std::move(node("a").w(20).mx(5).mt(3)), std::move(node("b").w(20))});
       },
       {{"a", r(5, 3, 20, 97)}, {"b", r(30, 0, 20, 100)}}},
      {"absolute at top left insets",
       [] {
         // Insets place a's top-left corner at (20, 10) inside the relative root.
         return std::move(node("root").relative().w(200).h(100))
             .with({std::move(node("a").absolute().top(10).left(20).w(50).h(30))});
       },
       {{"a", r(20, 10, 50, 30)}}},
      {"absolute at bottom right insets",
       [] {
         // The root is not marked relative, yet insets still count from it: x = 200 - 10 - 50 =
         // 140, y = 100 - 5 - 30 = 65.
         return std::move(node("root").w(200).h(100))
             .with({std::move(node("a").absolute().right(10).bottom(5).w(50).h(30))});
       },
       {{"a", r(140, 65, 50, 30)}}},
      {"absolute between left and right insets",
       [] {
         // Zero left and right insets with no width stretch a across the full 200.
         return std::move(node("root").w(200).h(100))
             .with({std::move(node("a").absolute().left(0).right(0).top(0).h(50))});
       },
       {{"a", r(0, 0, 200, 50)}}},
      {"absolute with negative fraction insets",
       [] {
         // With 240 as the base, -1 / 24 gives -10 and 13 / 12 gives 260, so a sticks out 10 on
         // every side.
         return std::move(node("root").w(240).h(240))
             .with({std::move(node("a")
                                  .absolute()
                                  .top(relative(-1.0f / 24))
                                  .left(relative(-1.0f / 24))
                                  .w(relative(13.0f / 12))
                                  .h(relative(13.0f / 12)))});
       },
       {{"a", r(-10, -10, 260, 260)}},
       {240, 240}},
      {"absolute children are out of flow",
       [] {
         // a takes no room in the row, so b still starts at x 0.
         return row_root().with(
             {std::move(node("a").absolute().w(50).h(50)), std::move(node("b").w(20))});
       },
       {{"a", r(0, 0, 50, 50)}, {"b", r(0, 0, 20, 100)}}},
      {"relative insets move the box and what it holds, not its neighbours",
       [] {
         // a moves by its insets, and a1 moves with it. b's place in the row comes from a's
         // unmoved 50 width, and right(5) then shifts b left to 45.
         return row_root().with({std::move(node("a").left(-36).top(4).w(50).h(50).with(
                                     {std::move(node("a1").w(10).h(10))})),
                                 std::move(node("b").right(5).w(20))});
       },
       {{"a", r(-36, 4, 50, 50)}, {"a1", r(-36, 4, 10, 10)}, {"b", r(45, 0, 20, 100)}}},
      {"absolute insets count from the padding box",
       [] {
         // a's zero insets count from inside the border, so it sits at (1, 1). b has no insets and
         // keeps its in-flow spot inside border and padding, 1 + 10 = 11.
         return std::move(node("root").w(200).h(100).border(1).p(10))
             .with({std::move(node("a").absolute().top(0).left(0).w(5).h(5)),
                    std::move(node("b").absolute().w(5).h(5))});
       },
       {{"a", r(1, 1, 5, 5)}, {"b", r(11, 11, 5, 5)}}},
      {"absolute size from its content",
       [] {
         // With no size of its own, a absolutely placed box takes its content's 30 by 12.
         return std::move(node("root").w(200).h(100))
             .with({std::move(node("a").absolute().top(0).left(0))
                        .with({std::move(node("c").w(30).h(12))})});
       },
       {{"a", r(0, 0, 30, 12)}}},
      {"fractions of the parent",
       [] { return row_root().with({std::move(node("a").w(relative(0.25f)).h(relative(0.5f)))}); },
       {{"a", r(0, 0, 50, 50)}}},
      {"full size inside padding",
       [] { return std::move(row_root().p(10)).with({std::move(node("a").w_full())}); },
       {{"a", r(10, 10, 180, 80)}}},
      {"maximum width freezes a growing item",
       [] {
         // a's max of 50 freezes it; the remaining 150 then goes entirely to b.
         return row_root().with(
             {std::move(node("a").flex_1().max_w(50)), std::move(node("b").flex_1())});
       },
       {{"a", r(0, 0, 50, 100)}, {"b", r(50, 0, 150, 100)}}},
      {"minimum width freezes a shrinking item",
       [] {
         // The overflow of 60 would take 30 from each equal basis, leaving a at 50; a is frozen at
         // its min of 70, and b absorbs the rest, ending at 30.
         return std::move(row_root().w(100))
             .with({std::move(node("a").w(80).min_w(70)), std::move(node("b").w(80))});
       },
       {{"a", r(0, 0, 70, 100)}, {"b", r(70, 0, 30, 100)}}},
      {"block stacks children at full width",
       [] {
         // Without flex the root lays out as a block: children stack from the padding edge at full
         // content width 180, and b follows a at 10 + 20 = 30.
         return std::move(node("root").w(200).h(100).p(10))
             .with({std::move(node("a").h(20)), std::move(node("b").h(30))});
       },
       {{"a", r(10, 10, 180, 20)}, {"b", r(10, 30, 180, 30)}}},
      {"block margins",
       [] {
         // a's left margin narrows it to 193. b follows a's top margin and height at 5 + 20 = 25,
         // since a has no bottom margin.
         return std::move(node("root").w(200).h(100))
             .with({std::move(node("a").h(20).mt(5).ml(7)), std::move(node("b").h(10))});
       },
       {{"a", r(7, 5, 193, 20)}, {"b", r(0, 25, 200, 10)}}},
      {"block takes the height of its content",
       [] {
         // A block without a height takes its content's: three lines at width 50, so 30.
         return std::move(node("root").w(50)).with({text("a", {30, 30, 30})});
       },
       {{"root", r(0, 0, 50, 30)}, {"a", r(0, 0, 50, 30)}}},
      {"nested blocks add padding",
       [] {
         // a's height is b's 20 plus 5 of padding above and below, 30; b sits at (5, 5) with width
         // 200 - 10 = 190.
         return std::move(node("root").w(200))
             .with({std::move(node("a").p(5)).with({std::move(node("b").h(20))})});
       },
       {{"a", r(0, 0, 200, 30)}, {"b", r(5, 5, 190, 20)}}},
      {"row in a column takes its content height",
       [] {
         // On a column's main axis a row is not stretched; it takes its content's height of 10 and
         // is stretched only across, to 200.
         return col_root().with(
             {std::move(node("a").flex().flex_row()).with({std::move(node("b").w(20).h(10))})});
       },
       {{"a", r(0, 0, 200, 10)}, {"b", r(0, 0, 20, 10)}}},
      {"row without width fits its content",
       [] {
         // a has no width, so it fits its content, 30 + 40 = 70; items_start keeps its height at 5
         // instead of stretching it to 100.
         return std::move(row_root().items_start())
             .with({std::move(node("a").flex().flex_row())
                        .with({std::move(node("b").w(30).h(5)), std::move(node("c").w(40).h(5))})});
       },
       {{"a", r(0, 0, 70, 5)}, {"c", r(30, 0, 40, 5)}}},
      {"hidden children take no room",
       [] {
         // A hidden node gets an all-zero rectangle and takes no room, so b starts at 0.
         return row_root().with(
             {std::move(node("a").w(20).display_none()), std::move(node("b").w(20))});
       },
       {{"a", r(0, 0, 0, 0)}, {"b", r(0, 0, 20, 100)}}},
      {"a scroll container shrinks below its content",
       [] {
         // A scroll container's automatic minimum is 0, so a shrinks to the column's 100 while c
         // keeps its full 300.
         return std::move(col_root().w(100))
             .with({std::move(node("a").flex().flex_col().overflow_y_scroll())
                        .with({std::move(node("c").h(300).flex_shrink_0())})});
       },
       {{"a", r(0, 0, 100, 100)}, {"c", r(0, 0, 100, 300)}}},
      {"a visible container keeps its content height",
       [] {
         // Without scrolling, a's automatic minimum is its 300 content, so it overflows the 100
         // column.
         return std::move(col_root().w(100))
             .with({std::move(node("a").flex().flex_col())
                        .with({std::move(node("c").h(300).flex_shrink_0())})});
       },
       {{"a", r(0, 0, 100, 300)}}},
      {"nested scroll containers",
       [] {
         // Both scroll containers shrink: outer to 100, inner to 80 below the 20 header. c keeps
         // 200 and starts at inner's top, 20, because bounds ignore any scroll offset.
         return std::move(col_root().w(100))
             .with({std::move(node("outer").flex().flex_col().flex_1().min_h(0).overflow_y_scroll())
                        .with({
                            std::move(node("header").h(20).flex_shrink_0()),
                            std::move(node("inner").flex().flex_col().flex_1().overflow_y_scroll())
                                .with({std::move(node("c").h(200).flex_shrink_0())}),
                        })});
       },
       {{"outer", r(0, 0, 100, 100)}, {"inner", r(0, 20, 100, 80)}, {"c", r(0, 20, 100, 200)}}},
      {"station row: logo, text column, slot",
       [] {
         // Row width is 330 inside the root's padding, and row height is slot 33.25 plus 3 + 3 of
         // padding, 39.25. Items centre in the 33.25 content: the logo at y 3 + 1.625, the 22
         // column (10 + 2 + 10) at 3 + 5.625. The column gets 330 - 12 - 30 - 16 - 24 = 248. The
         // canvas sits at the slot's bottom less 2 of padding, 3 + 33.25 - 2 - 21 = 13.25. line1
         // overflows by 400 + 6 + 50 - 248 = 208, and name takes its 400 / 450 share of that.
         return std::move(node("root").flex().flex_col().w(350).h(100).px(10))
             .with(
                 {std::move(
                      node("row").flex().flex_row().items_center().gap(12).py(3).px(6).flex_none())
                      .with({
                          std::move(node("logo").w(30).h(30).flex_none()),
                          std::move(node("column").flex().flex_col().flex_1().min_w(0).gap(2))
                              .with({
                                  std::move(node("line1").flex().flex_row().gap(6))
                                      .with({std::move(text("name", {400}, true).min_w(0)),
                                             std::move(text("country", {50}, true).min_w(0))}),
                                  text("line2", {100}, true),
                              }),
                          std::move(node("slot").flex().flex_row().items_end().h(33.25f).pb(2))
                              .with({std::move(node("canvas").w(16).h(21))}),
                      })});
       },
       {{"row", r(10, 0, 330, 39.25f)},
        {"logo", r(16, 4.625f, 30, 30)},
        {"column", r(58, 8.625f, 248, 22)},
        {"slot", r(318, 3, 16, 33.25f)},
        {"canvas", r(318, 13.25f, 16, 21)},
        {"name", r(58, 8.625f, 400 - 208.0f * 400 / 450, 10)}},
       {350, 100}},
  };
}

// The 0.01 tolerance absorbs float rounding in fractions such as 400 / 7.
bool close(float a, float b) {
  return std::fabs(a - b) < 0.01f;
}

// Builds each fixture afresh and checks only the named nodes. A missing name ends the whole test
// through ASSERT; a wrong rectangle reports the case, the node and both rectangles, then checking
// goes on.
TEST(Layout, Fixtures) {
  for (const Case& c : cases()) {
    Built built;
    N tree = c.tree();
    LayoutId root = build(tree, built);
    built.engine.compute(root, c.viewport);
    for (const auto& [name, want] : c.expected) {
      ASSERT_TRUE(built.ids.count(name)) << c.name << ": no node " << name;
      Bounds got = built.engine.bounds(built.ids[name]);
      EXPECT_TRUE(close(got.origin.x, want.origin.x) && close(got.origin.y, want.origin.y) &&
                  close(got.size.width, want.size.width) &&
                  close(got.size.height, want.size.height))
          << c.name << ": " << name << " is (" << got.origin.x << ", " << got.origin.y << ", "
          << got.size.width << ", " << got.size.height << "), want (" << want.origin.x << ", "
          << want.origin.y << ", " << want.size.width << ", " << want.size.height << ")";
    }
  }
}

TEST(Layout, ScrollContainersReportTheirContent) {
  Built built;
  N tree = std::move(col_root().w(100))
               .with({std::move(node("a").flex().flex_col().overflow_y_scroll().pb(10).gap(5))
                          .with({
                              std::move(node("c").h(300).flex_shrink_0()),
                              std::move(node("d").h(50).flex_shrink_0()),
                          })});
  LayoutId root = build(tree, built);
  built.engine.compute(root, {100, 100});
  // Content height is 300 + 5 of gap + 50 + 10 of bottom padding, 365, well beyond a's visible
  // 100; the width is a's 100.
  Size content = built.engine.content_size(built.ids["a"]);
  EXPECT_FLOAT_EQ(content.height, 365);
  EXPECT_FLOAT_EQ(content.width, 100);
}

}  // namespace
}  // namespace halcyra::gui
