// The height spring on its own: the swing of a ratio change at 60 frames per second, the
// sub-steps of long frames, and when it counts as settled.

#include "resize/spring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace halcyra::resize {
namespace {

constexpr float FRAME_SECONDS = 1.0f / 60;

struct Swing {
  std::vector<float> positions;  // after each frame, the settling one last
  bool settled = false;
};

// The first frame integrates 8 ms, later ones one frame each, as the animation does.
Swing run_at_60_fps(Spring spring, int max_frames = 200) {
  Swing run;
  for (int frame = 0; frame < max_frames && !run.settled; ++frame) {
    run.settled = spring.advance(frame == 0 ? 0.008f : FRAME_SECONDS);
    run.positions.push_back(spring.position);
  }
  return run;
}

TEST(Spring, FromGoldenToCompactSwingsPastTheTargetAndComesToRestOnIt) {
  Swing run = run_at_60_fps({566, 0, 467});
  ASSERT_TRUE(run.settled);
  float lowest = *std::ranges::min_element(run.positions);
  EXPECT_NEAR(lowest, 437, 2.5);
  EXPECT_NEAR(static_cast<int>(run.positions.size()), 38, 3);
  EXPECT_EQ(run.positions.back(), 467);
  // Falling first: never above the start, and below the target before it settles.
  EXPECT_LT(run.positions.front(), 566);
  EXPECT_TRUE(std::ranges::all_of(run.positions, [](float p) { return p <= 566; }));
}

TEST(Spring, RatioChangesInEitherDirectionSettleExactlyOnTheirTarget) {
  struct Case {
    float from, to;
  };
  for (Case c : {Case{467, 566}, Case{566, 495}, Case{495, 467}, Case{467, 495}}) {
    Spring spring{c.from, 0, c.to};
    Swing run = run_at_60_fps(spring);
    ASSERT_TRUE(run.settled) << c.from << " -> " << c.to;
    EXPECT_EQ(run.positions.back(), c.to);
    EXPECT_LT(run.positions.size(), 60u) << c.from << " -> " << c.to;
    // One overshoot beyond the target, in the direction of travel.
    float beyond = c.to > c.from ? *std::ranges::max_element(run.positions)
                                 : *std::ranges::min_element(run.positions);
    EXPECT_GT(std::abs(beyond - c.from), std::abs(c.to - c.from)) << c.from << " -> " << c.to;
  }
}

TEST(Spring, ALongStepIsIntegratedInSubStepsOfAtMostOneTwoHundredFortiethSecond) {
  Spring whole{566, 0, 467};
  Spring pieces = whole;
  whole.advance(0.05f);
  for (int i = 0; i < 12; ++i) pieces.advance(1.0f / 240);
  EXPECT_NEAR(whole.position, pieces.position, 1e-3);
  EXPECT_NEAR(whole.velocity, pieces.velocity, 1e-2);
  // One step of the whole 50 ms would overshoot to about 393.
  EXPECT_GT(whole.position, 450);
  // A partial last sub-step: 10 ms is 1/240 + 1/240 + the rest.
  Spring ten{566, 0, 467}, split{566, 0, 467};
  ten.advance(0.01f);
  split.advance(1.0f / 240);
  split.advance(1.0f / 240);
  split.advance(0.01f - 2.0f / 240);
  EXPECT_NEAR(ten.position, split.position, 1e-3);
}

TEST(Spring, SettlesOnlyCloseToTheTargetAndSlow) {
  struct Case {
    float position, velocity;
    bool settled;
  };
  const Case cases[] = {
      {467.29f, 1.9f, true}, {466.71f, -1.9f, true}, {467.31f, 0, false}, {466.69f, 0, false},
      {467, 2.1f, false},    {467, -2.1f, false},    {467, 0, true},
  };
  for (const Case& c : cases) {
    Spring spring{c.position, c.velocity, 467};
    EXPECT_EQ(spring.advance(0), c.settled) << c.position << " at " << c.velocity;
    if (c.settled) {
      EXPECT_EQ(spring.position, 467);
      EXPECT_EQ(spring.velocity, 0);
    } else {
      EXPECT_EQ(spring.position, c.position);
      EXPECT_EQ(spring.velocity, c.velocity);
    }
  }
}

}  // namespace
}  // namespace halcyra::resize
