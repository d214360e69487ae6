/*
 * Tests PcmSink, which gathers pushed interleaved samples and hands them over as Chunks on a
 * bounded channel. Each test builds a Channel with make_channel, pushes, flushes, then drains the
 * receiver with try_recv. The checks cover chunk sizes and order, hand-over at a change of format,
 * and the dropping of samples without a format. They also cover the Stopped error once the shared
 * stop flag is set or the receiver is gone, including for a push that is waiting on a full
 * channel.
 */
#include "audio/decode/pcm_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace halcyra::audio::decode {
namespace {

using namespace std::chrono_literals;

// Holds the receiving end, the sink that owns the sending end, and the stop flag the sink shares,
// so a test can set stop or drop rx on its own.
struct Channel {
  sync::BoundedReceiver<Chunk> rx;
  PcmSink sink;
  StopFlag stop;
};

// Tests that push many chunks before draining pass a larger capacity so that no push waits on the
// channel.
Channel make_channel(std::size_t capacity = CHUNK_CHANNEL_CAPACITY) {
  auto [tx, rx] = sync::bounded<Chunk>(capacity);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  return {std::move(rx), PcmSink(std::move(tx), stop), stop};
}

// Takes chunks without waiting until the channel is empty; the tests call it after flush, once the
// sink has handed everything over.
std::vector<Chunk> drain(sync::BoundedReceiver<Chunk>& rx) {
  std::vector<Chunk> out;
  while (auto chunk = rx.try_recv()) out.push_back(std::move(*chunk));
  return out;
}

struct ChunkingCase {
  std::uint32_t rate;
  std::uint16_t channels;
  std::size_t frames_per_push;
  std::size_t pushes;
};

TEST(PcmSink, HandsOverChunksOfATenthOfASecondOfWholeFrames) {
  const std::vector<ChunkingCase> cases = {
      {44100, 2, 1024, 20}, {48000, 2, 1152, 20}, {22050, 1, 1, 5000},
      {8000, 1, 4410, 3},   {96000, 2, 9600, 4},
  };
  for (const auto& c : cases) {
    auto ch = make_channel(1000);
    std::vector<float> frame(c.frames_per_push * c.channels);
    std::size_t pushed = 0;
    for (std::size_t i = 0; i < c.pushes; ++i) {
      // Samples are numbered in push order, so the check below proves that every sample arrives
      // once and in order.
      for (auto& s : frame) s = static_cast<float>(pushed++);
      ASSERT_TRUE(ch.sink.push(frame, c.rate, c.channels));
    }
    ASSERT_TRUE(ch.sink.flush());
    const auto chunks = drain(ch.rx);
    ASSERT_FALSE(chunks.empty());
    // A chunk is handed over once it holds a tenth of a second. Since pushes are never split, each
    // chunk but the last holds at least that and less than one push more. Example: 44,100 Hz
    // stereo needs 8,820 samples, and five pushes of 2,048 give chunks of 10,240.
    const std::size_t minimum = (c.rate / 10) * c.channels;
    std::size_t total = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].sample_rate, c.rate);
      EXPECT_EQ(chunks[i].channels, c.channels);
      EXPECT_EQ(chunks[i].samples.size() % (c.frames_per_push * c.channels), 0u);
      if (i + 1 < chunks.size()) {
        EXPECT_GE(chunks[i].samples.size(), minimum) << c.rate << " chunk " << i;
        EXPECT_LT(chunks[i].samples.size(), minimum + frame.size()) << c.rate << " chunk " << i;
      }
      for (float s : chunks[i].samples) EXPECT_EQ(s, static_cast<float>(total++));
    }
    EXPECT_EQ(total, pushed);
  }
}

// Each push changes the format, so the buffered 2,048 samples go out as their own chunk before the
// new format is buffered. That gives three chunks, although none reaches a tenth of a second.
TEST(PcmSink, AChangeOfRateOrChannelsHandsOverWhatWasBufferedFirst) {
  auto ch = make_channel();
  const std::vector<float> stereo(2048, 0.5f);
  ASSERT_TRUE(ch.sink.push(stereo, 44100, 2));
  ASSERT_TRUE(ch.sink.push(stereo, 48000, 2));
  ASSERT_TRUE(ch.sink.push(stereo, 48000, 1));
  ASSERT_TRUE(ch.sink.flush());
  const auto chunks = drain(ch.rx);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].sample_rate, 44100u);
  EXPECT_EQ(chunks[0].samples.size(), 2048u);
  EXPECT_EQ(chunks[1].sample_rate, 48000u);
  EXPECT_EQ(chunks[1].channels, 2u);
  EXPECT_EQ(chunks[2].channels, 1u);
}

// A zero rate or a zero channel count is accepted without error and produces nothing. A second
// flush with nothing buffered also succeeds.
TEST(PcmSink, SamplesWithoutRateOrChannelsAreDropped) {
  auto ch = make_channel();
  const std::vector<float> samples(10000, 1.0f);
  EXPECT_TRUE(ch.sink.push(samples, 0, 2));
  EXPECT_TRUE(ch.sink.push(samples, 44100, 0));
  EXPECT_TRUE(ch.sink.flush());
  EXPECT_TRUE(ch.sink.flush());
  EXPECT_EQ(ch.rx.len(), 0u);
}

TEST(PcmSink, FailsWithStoppedOnceTheSessionStopsOrTheReceiverIsGone) {
  {
    auto ch = make_channel();
    // The stop flag is set first; 8,820 samples is a tenth of a second at 44,100 Hz stereo, so
    // this push would hand over a chunk.
    ch.stop->store(true);
    const std::vector<float> samples(8820, 0.1f);
    auto pushed = ch.sink.push(samples, 44100, 2);
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error().kind(), Error::Kind::Stopped);
    EXPECT_EQ(pushed.error().full(), "playback stopped");
  }
  {
    auto ch = make_channel();
    { auto gone = std::move(ch.rx); }
    // Dropping the receiver does not fail a push that stays buffered; only the flush that tries to
    // send fails.
    ASSERT_TRUE(ch.sink.push(std::vector<float>(100), 44100, 2));
    auto flushed = ch.sink.flush();
    ASSERT_FALSE(flushed);
    EXPECT_EQ(flushed.error().kind(), Error::Kind::Stopped);
  }
}

// With capacity 1, the first tenth of a second fills the channel and the second push waits. A
// thread sets stop after 300 ms, and the waiting push must return Stopped within 250 ms of it,
// with the channel still holding only the first chunk.
TEST(PcmSink, AFullChannelWaitsAndAStopEndsTheWaitWithinAboutATenthOfASecond) {
  auto ch = make_channel(1);
  const std::vector<float> chunk(8820, 0.2f);
  ASSERT_TRUE(ch.sink.push(chunk, 44100, 2));  // fills the channel
  std::chrono::steady_clock::time_point stopped_at;
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    stopped_at = std::chrono::steady_clock::now();
    ch.stop->store(true);
  });
  auto blocked = ch.sink.push(chunk, 44100, 2);
  const auto returned = std::chrono::steady_clock::now();
  stopper.join();
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind(), Error::Kind::Stopped);
  EXPECT_LT(returned - stopped_at, 250ms);
  EXPECT_EQ(ch.rx.len(), 1u);
}

}  // namespace
}  // namespace halcyra::audio::decode
