#include "gui/elements/windowed_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gui/elements/div.h"
#include "scene.h"

namespace halcyra::gui {
namespace {

// Entries 20 high, 5 apart, in a list that fills the 200 × 200 window: entry i's top lies
// 25 · i below the top padding.
constexpr ListSpacing SPACING{.gap = 5, .top = 4, .sides = 10, .bottom = 10};
constexpr float ENTRY = 20;

struct WindowedListTest : testing::SceneTest {
  ScrollHandle scroll;
  WindowedList list{scroll, SPACING};
  std::size_t count = 100;
  std::vector<std::size_t> built;  // by the last render

  void show_list() {
    show([this](Window& window, Context<testing::Scene>&) {
      const std::vector<float> heights(count, ENTRY);
      built.clear();
      auto build = [this](std::size_t i) {
        built.push_back(i);
        return AnyElement(div().id(id(i)).flex_none().h(ENTRY));
      };
      return list.render(heights, build, window).size_full();
    });
  }
  static ElementId id(std::size_t i) { return ElementId("entry", static_cast<std::int64_t>(i)); }

  // The entries built are the range the list reports, in order, and each lies where the
  // list says: among the container's children behind the spacer above, and on screen
  // moved by the scrolling.
  void expect_built(EntryRange range) const {
    EXPECT_EQ(list.built_range(), range);
    std::vector<std::size_t> expected;
    for (std::size_t i = range.first; i < range.end; ++i) expected.push_back(i);
    EXPECT_EQ(built, expected);
    const std::size_t spacer = range.first > 0 ? 1 : 0;
    ASSERT_EQ(scroll.child_bounds().size(),
              spacer + (range.end - range.first) + (range.end < count ? 1 : 0));
    for (std::size_t i = range.first; i < range.end; ++i) {
      SCOPED_TRACE(i);
      const std::optional<Bounds> placed = list.entry_bounds(i);
      ASSERT_TRUE(placed);
      EXPECT_EQ(scroll.child_bounds()[spacer + i - range.first], *placed);
    }
    const EntryRange shown = list.visible_range();
    for (std::size_t i = shown.first; i < shown.end; ++i) {
      SCOPED_TRACE(i);
      Bounds on_screen = *list.entry_bounds(i);
      on_screen.origin.y += scroll.offset().y;
      EXPECT_EQ(w.bounds(id(i)), on_screen);
    }
  }
};

TEST_F(WindowedListTest, AtTheTopItBuildsTwoScreensAndSeesOne) {
  show_list();
  EXPECT_EQ(list.visible_range(), (EntryRange{0, 8}));
  expect_built({0, 16});
  EXPECT_EQ(list.entry_bounds(0), (Bounds{{10, 4}, {180, 20}}));
  // The spacer below stands in for the rest: the column is as long as if all were built.
  EXPECT_EQ(scroll.max_offset().y, 4 + 100 * ENTRY + 99 * 5 + 10 - 200);
  EXPECT_FALSE(list.entry_bounds(100));
}

TEST_F(WindowedListTest, ScrolledItBuildsAScreenAboveAndTwoBelowWhatItShows) {
  show_list();
  scroll.set_offset({0, -1000});
  redraw();
  EXPECT_EQ(list.visible_range(), (EntryRange{40, 48}));
  expect_built({32, 56});
  EXPECT_EQ(scroll.max_offset().y, 4 + 100 * ENTRY + 99 * 5 + 10 - 200);
}

TEST_F(WindowedListTest, AShorterColumnIsBuiltWhereTheOffsetWillBeClampedTo) {
  show_list();
  scroll.set_offset({0, -1000});
  redraw();
  count = 10;
  redraw();
  EXPECT_EQ(scroll.offset().y, -(4 + 10 * ENTRY + 9 * 5 + 10 - 200));
  EXPECT_EQ(list.visible_range(), (EntryRange{2, 10}));
  expect_built({0, 10});
  count = 0;
  redraw();
  expect_built({0, 0});
  EXPECT_EQ(list.visible_range(), (EntryRange{0, 0}));
  EXPECT_FALSE(list.entry_bounds(0));
}

}  // namespace
}  // namespace halcyra::gui
