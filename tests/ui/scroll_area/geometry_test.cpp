#include <gtest/gtest.h>

#include "ui/scroll_area/scroll_area.h"

namespace halcyra::ui::scroll_area {
namespace {

TEST(ThumbGeometry, LengthAndTopFollowTheVisibleShareAndTheOffset) {
  struct Case {
    float visible, max, offset;
    float top, length;
  };
  const Case cases[] = {
      {400, 1600, 0, 2, 79.2f},           // at the top, 2 points of margin
      {400, 1600, -1600, 318.8f, 79.2f},  // at the bottom: 400 - 2 - 79.2
      {400, 1600, -800, 160.4f, 79.2f},   // half way
      {400, 1600, 50, 2, 79.2f},          // an overscrolled offset is clamped
      {400, 1600, -5000, 318.8f, 79.2f},
      {400, 100000, 0, 2, 24},  // very long content keeps the minimum length
      {400, 100000, -100000, 374, 24},
      {400, 1, 0, 2, 395.01247f},  // barely scrolls: nearly the whole track
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.visible << " " << c.max << " " << c.offset);
    auto thumb = thumb_geometry(c.visible, c.max, c.offset);
    ASSERT_TRUE(thumb);
    EXPECT_NEAR(thumb->top, c.top, 1e-3);
    EXPECT_NEAR(thumb->length, c.length, 1e-3);
  }
}

TEST(ThumbGeometry, AListThatFitsHasNoThumb) {
  EXPECT_FALSE(thumb_geometry(400, 0, 0));
  EXPECT_FALSE(thumb_geometry(400, -3, 0));
  EXPECT_FALSE(thumb_geometry(0, 0, 0));
}

}  // namespace
}  // namespace halcyra::ui::scroll_area
