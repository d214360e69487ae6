// Where the window opens, from the saved position and the connected displays.

#include "window_position/initial_bounds.h"

#include <gtest/gtest.h>

#include <vector>

namespace halcyra::window_position {
namespace {

using settings::WindowPosition;
using settings::WindowRatio;

const std::string PRIMARY = "11111111-1111-5111-8111-111111111111";
const std::string SIDE = "22222222-2222-5222-8222-222222222222";
const std::string SHORT = "33333333-3333-5333-8333-333333333333";

// The primary display first, as the system lists them.
const std::vector<gui::PlatformDisplay> DISPLAYS = {
    {1, {{0, 0}, {1920, 1080}}, PRIMARY},
    {2, {{1920, -200}, {1280, 1024}}, SIDE},
    {3, {{-800, 0}, {800, 400}}, SHORT},
    {4, {{0, 1080}, {1920, 1080}}, std::nullopt},  // identity unreadable
};

// origin and display are the expected result; display is absent when the window is centred on the
// primary display rather than placed on a matched one.
struct Case {
  const char* name;
  WindowRatio ratio;
  std::optional<WindowPosition> saved;
  std::optional<gui::Point> origin;
  std::optional<gui::DisplayId> display;
};

TEST(InitialBounds, FollowTheSavedPositionOntoItsDisplay) {
  // Width is always 350; on the primary display the centre is ((1920 - 350) / 2, (1080 - 566) / 2)
  // = (785, 257), and the compact height 467 gives 306.5. SIDE spans 1920 to 3200 across and -200
  // to 824 down, so a saved 3100 becomes 3200 - 350 = 2850 and 700 becomes 824 - 566 = 258.
  const Case cases[] = {
      {"first start: centred on the primary display", WindowRatio::Golden, std::nullopt,
       gui::Point{785, 257}, std::nullopt},
      {"centred at the saved ratio's height", WindowRatio::Compact, std::nullopt,
       gui::Point{785, 306.5f}, std::nullopt},
      {"inside its display: kept", WindowRatio::Golden, WindowPosition{SIDE, 2000, 100},
       gui::Point{2000, 100}, 2},
      {"partly off the right and bottom edges: pulled back against them", WindowRatio::Golden,
       WindowPosition{SIDE, 3100, 700}, gui::Point{3200 - 350, 824 - 566}, 2},
      {"partly off the left and top edges", WindowRatio::Compact, WindowPosition{SIDE, 1800, -400},
       gui::Point{1920, -200}, 2},
      {"taller than its display: top edge at the display's top", WindowRatio::Golden,
       WindowPosition{SHORT, -700, 50}, gui::Point{-700, 0}, 3},
      {"no display text: clamped into the primary display", WindowRatio::Golden,
       WindowPosition{std::nullopt, 1700, -30}, gui::Point{1570, 0}, 1},
      {"display no longer connected: centred", WindowRatio::Golden,
       WindowPosition{"44444444-4444-5444-8444-444444444444", 10, 10}, gui::Point{785, 257},
       std::nullopt},
      {"the text must match byte for byte", WindowRatio::Golden,
       WindowPosition{"22222222-2222-5222-8222-22222222222A", 2000, 100}, gui::Point{785, 257},
       std::nullopt},
  };
  // A saved position without display text goes to the first listed display, not to display 4,
  // which also lacks one: 1700 becomes 1920 - 350 = 1570 and -30 becomes 0.
  for (const Case& c : cases) {
    InitialBounds b = initial_bounds(c.ratio, c.saved, DISPLAYS);
    // The size depends only on the ratio: golden is 566 high, compact 467.
    EXPECT_EQ(b.size, (gui::Size{350, c.ratio == WindowRatio::Golden ? 566.0f : 467.0f})) << c.name;
    EXPECT_EQ(b.origin, c.origin) << c.name;
    EXPECT_EQ(b.display, c.display) << c.name;
  }
}

TEST(InitialBounds, WithoutAnyDisplayTheSystemPlacesTheWindow) {
  // With no displays even a saved position yields no origin and no display, leaving placement to
  // the system; the classic ratio is 495 high.
  InitialBounds b = initial_bounds(WindowRatio::Classic, WindowPosition{PRIMARY, 5, 5}, {});
  EXPECT_EQ(b.size, (gui::Size{350, 495}));
  EXPECT_EQ(b.origin, std::nullopt);
  EXPECT_EQ(b.display, std::nullopt);
}

}  // namespace
}  // namespace halcyra::window_position
