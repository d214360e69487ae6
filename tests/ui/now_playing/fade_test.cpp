// The eased 0..1 value behind the glow and the title's fade.

#include "ui/now_playing/fade.h"

#include <gtest/gtest.h>

#include <chrono>

namespace halcyra::ui::now_playing {
namespace {

using namespace std::chrono_literals;

// `T0` is 100 h past the epoch, so readings before a change are still valid time points.
const gui::TimePoint T0 = gui::TimePoint{} + 100h;

// The rise uses smoothstep, 3p² − 2p³: at p = 0.25 that is 0.1875 − 0.03125 = 0.15625. The fall
// leaves (1 − p)³ of the value: at p = 1/3 that is 8/27, and at p = 0.5 it is 0.125.
TEST(Fade, RisesBySmoothstepAndFallsByEaseOutCubic) {
  struct Case {
    const char* name;
    float start;  // the resting value before the change
    bool show;
    std::chrono::milliseconds at;
    float expected;
  };
  // rise 500 ms, fall 900 ms
  for (const Case& c : {
           Case{"rise start", 0, true, 0ms, 0},
           Case{"rise quarter", 0, true, 125ms, 0.15625f},  // 0.0625 × 2.5
           Case{"rise half", 0, true, 250ms, 0.5f},
           Case{"rise done", 0, true, 500ms, 1},
           Case{"rise long after", 0, true, 5s, 1},
           Case{"fall third", 1, false, 300ms, 1 - (1 - 8.0f / 27)},  // 1 - (1 - (2/3)³)
           Case{"fall half", 1, false, 450ms, 0.125f},
           Case{"fall done", 1, false, 900ms, 0},
       }) {
    SCOPED_TRACE(c.name);
    Fade fade = Fade::resting(500ms, 900ms, c.start);
    EXPECT_FLOAT_EQ(fade.value(T0), c.start);
    // `show` returns true because the target differs from the resting value.
    EXPECT_TRUE(fade.show(c.show, T0));
    EXPECT_NEAR(fade.value(T0 + c.at), c.expected, 1e-5);
    // `changing` is true strictly before the duration for that direction has passed, and false
    // from then on.
    EXPECT_EQ(fade.changing(T0 + c.at), c.at < (c.show ? 500ms : 900ms));
  }
}

TEST(Fade, ShowingTheSameTargetChangesNothing) {
  Fade fade = Fade::resting(500ms, 900ms, 1);
  EXPECT_FALSE(fade.show(true, T0));
  // A resting fade has no start time, and showing its current target again does not set one.
  EXPECT_FALSE(fade.start);
  EXPECT_FALSE(fade.changing(T0));
}

TEST(Fade, AChangeDuringAnotherStartsFromTheValueOnScreen) {
  Fade fade = Fade::resting(500ms, 900ms, 0);
  fade.show(true, T0);
  ASSERT_FLOAT_EQ(fade.value(T0 + 250ms), 0.5f);
  EXPECT_TRUE(fade.show(false, T0 + 250ms));
  EXPECT_FLOAT_EQ(fade.value(T0 + 250ms), 0.5f);  // no jump
  // The fall starts from 0.5, the value on screen, so halfway through it that value times 0.125
  // remains.
  EXPECT_NEAR(fade.value(T0 + 250ms + 450ms), 0.5f * 0.125f, 1e-5);
  EXPECT_FLOAT_EQ(fade.value(T0 + 250ms + 900ms), 0);
}

// With a zero rise the value reaches 1 at once. A reading taken before the fall began still gives
// the old value instead of running backwards, and 100 ms into a 400 ms fall is progress 0.25.
TEST(Fade, AZeroDurationJumpsAndAnEarlierClockCountsAsNoTimePassed) {
  Fade title = Fade::resting(0ms, 400ms, 0);
  title.show(true, T0);
  EXPECT_FLOAT_EQ(title.value(T0), 1);
  EXPECT_FALSE(title.changing(T0));

  title.show(false, T0 + 1s);
  EXPECT_FLOAT_EQ(title.value(T0), 1);  // before the change began
  EXPECT_FLOAT_EQ(title.progress(T0 + 1s + 100ms), 0.25f);
}

}  // namespace
}  // namespace halcyra::ui::now_playing
