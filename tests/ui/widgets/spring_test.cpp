/*
 * Tests a unit step response curve and a SpringValue that moves toward a target on a given clock.
 * `at_rest` builds a settled value, `set(target, time)` starts a motion from wherever the value is
 * at that time, and `value` and `is_moving` sample it at any time point. The cases pin the step
 * curve's numbers: an overshoot to about 1.126 near 0.19 s, and settling exactly at 0.6 s. They
 * also check that setting the same target keeps the running motion, that a mid-flight retarget
 * starts from the current value with no jump, and that a clock earlier than the start reads as no
 * time passed.
 */
#include "ui/widgets/spring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace halcyra::ui::widgets {
namespace {

using namespace std::chrono_literals;

// Placing T0 100 hours past the clock's epoch keeps earlier points such as `T0 - 1s` valid times
// after the epoch.
const gui::TimePoint T0 = gui::TimePoint{} + 100h;

gui::TimePoint at(double seconds) {
  // `duration_cast` truncates the fractional seconds toward zero to the tick of `gui::Duration`.
  return T0 + std::chrono::duration_cast<gui::Duration>(std::chrono::duration<double>(seconds));
}

TEST(SpringResponse, StartsAtRestAndItsVelocityIsThePositionsSlope) {
  for (const SpringResponse spring : {SpringResponse{400, 22}, SpringResponse{1024, 48}}) {
    SCOPED_TRACE(spring.stiffness);
    EXPECT_EQ(spring.at(0).position, 0);
    EXPECT_EQ(spring.at(0).velocity, 0);
    for (float t : {0.02f, 0.1f, 0.3f}) {
      constexpr float H = 1e-3f;
      // Central difference with H = 1 ms, so the slope is (p(t + 0.001) − p(t − 0.001)) / 0.002.
      // The tolerance is 2% of the slope, but never below 0.02.
      const float slope = (spring.at(t + H).position - spring.at(t - H).position) / (2 * H);
      EXPECT_NEAR(spring.at(t).velocity, slope, 0.02f * std::max(1.0f, std::abs(slope))) << t;
    }
    // By 2 s both springs have settled within 1e-4 of the unit target.
    EXPECT_NEAR(spring.at(2).position, 1, 1e-4f);
  }
}

TEST(SpringValue, AtRestReportsItsTargetAndDoesNotMove) {
  SpringValue spring = SpringValue::at_rest(0.25f);
  EXPECT_EQ(spring.value(T0), 0.25f);
  EXPECT_FALSE(spring.is_moving(T0));
}

TEST(SpringValue, StepResponseFromZeroToOne) {
  SpringValue spring = SpringValue::at_rest(0);
  spring.set(1, T0);
  struct Case {
    double seconds;
    float low, high;
    bool moving;
  };
  // At 0.5999 s the value is still moving, but at 0.6 s it is exactly 1 and stopped. So settling
  // is a cutoff 0.6 s after the start, not a distance threshold.
  const Case cases[] = {
      {0.0, 0.0f, 0.0f, true},      {0.05, 0.3f, 0.36f, true},
      {0.11, 0.85f, 0.95f, true},   {0.13, 1.001f, 1.1f, true},  // passes 1 near 0.12 s
      {0.19, 1.12f, 1.13f, true},   {0.4, 0.98f, 1.02f, true},
      {0.5999, 0.99f, 1.01f, true}, {0.6, 1.0f, 1.0f, false},  // exactly the target
      {5.0, 1.0f, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    float v = spring.value(at(c.seconds));
    EXPECT_GE(v, c.low);
    EXPECT_LE(v, c.high);
    EXPECT_EQ(spring.is_moving(at(c.seconds)), c.moving);
  }
  EXPECT_EQ(spring.value(at(0.6)), 1.0f);
}

TEST(SpringValue, PeakIsNearOnePointOneTwoSixAtAboutPointOneNineSeconds) {
  SpringValue spring = SpringValue::at_rest(0);
  spring.set(1, T0);
  double peak_time = 0;
  float peak = 0;
  // Samples every millisecond over the 0.6 s motion. The strict `>` keeps the first millisecond
  // that reaches the maximum.
  for (int ms = 0; ms < 600; ++ms) {
    float v = spring.value(at(ms / 1000.0));
    if (v > peak) peak = v, peak_time = ms / 1000.0;
  }
  EXPECT_NEAR(peak, 1.126f, 0.002f);
  EXPECT_NEAR(peak_time, 0.19, 0.01);
}

TEST(SpringValue, RetargetingToTheSameTargetKeepsTheMotion) {
  SpringValue spring = SpringValue::at_rest(0);
  spring.set(1, T0);
  float before = spring.value(at(0.3));
  // A `set` with the unchanged target leaves `start` at T0. The value at 0.3 s stays identical,
  // and the motion still ends 0.6 s after T0.
  spring.set(1, at(0.2));
  EXPECT_EQ(spring.start, T0);
  EXPECT_EQ(spring.value(at(0.3)), before);
  EXPECT_FALSE(spring.is_moving(at(0.6)));
}

TEST(SpringValue, RetargetingMidFlightContinuesFromTheCurrentValue) {
  SpringValue spring = SpringValue::at_rest(1);
  // Starting at 1 with target 0.86, the step case puts 0.05 s at about a third of the way. That
  // gives mid ≈ 1 − 0.14 × 0.33 ≈ 0.954, strictly between the two.
  spring.set(0.86f, T0);
  float mid = spring.value(at(0.05));
  ASSERT_GT(mid, 0.86f);
  ASSERT_LT(mid, 1.0f);
  // Retargeting records the sampled value as `from` and starts a fresh 0.6 s motion at 0.05 s.
  // That is why it still moves at 0.6 s and is exactly 1 at 0.65 s.
  spring.set(1, at(0.05));
  EXPECT_FLOAT_EQ(spring.from, mid);
  EXPECT_FLOAT_EQ(spring.value(at(0.05)), mid);  // no jump
  EXPECT_NEAR(spring.value(at(0.051)), mid, 0.002f);
  EXPECT_TRUE(spring.is_moving(at(0.6)));  // the new motion runs its own 0.6 s
  EXPECT_EQ(spring.value(at(0.65)), 1.0f);
  EXPECT_FALSE(spring.is_moving(at(0.65)));
}

TEST(SpringValue, AClockBeforeTheRetargetCountsAsNoTimePassed) {
  SpringValue spring = SpringValue::at_rest(2);
  spring.set(4, T0);
  // One second before the start the spring reports its `from` value of 2, yet still counts as
  // moving.
  EXPECT_EQ(spring.value(T0 - 1s), 2.0f);
  EXPECT_TRUE(spring.is_moving(T0 - 1s));
}

TEST(SpringValue, ASettledSpringKeepsItsStartAndRetargetsFromItsTarget) {
  SpringValue spring = SpringValue::at_rest(0);
  spring.set(1, T0);
  // By 2 s the first motion has ended, so the new motion starts from the old target 1. It reaches
  // 3 exactly 0.6 s later.
  spring.set(3, at(2));
  EXPECT_EQ(spring.from, 1.0f);
  EXPECT_EQ(spring.value(at(2)), 1.0f);
  EXPECT_EQ(spring.value(at(2.6)), 3.0f);
}

}  // namespace
}  // namespace halcyra::ui::widgets
