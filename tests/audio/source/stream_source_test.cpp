/*
 * Exercises StreamSource, which pulls decoded Chunks from a bounded channel and hands them out
 * sample by sample in spans, keeping a shared Status with active, ended and band levels. Fixture
 * keeps the sending end, so each case decides when chunks arrive and when the sender leaves. Until
 * ten chunks are queued or the sender is gone, and again after an underrun, the source plays 10 ms
 * silence spans in the current format and shows inactive. A chunk that arrives mid-span waits for
 * that span to end. Malformed chunks become silence, played buffers wait for reclaim(), and the
 * end is marked only after played_out().
 */
#include "audio/source/stream_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace halcyra::audio::source {
namespace {

using decode::Chunk;

constexpr float LOUD = 0.5f;

// The default is 4,410 interleaved stereo frames, which is 100 ms at 44,100 Hz, with every sample
// LOUD.
Chunk chunk(std::uint32_t rate = 44'100, std::uint16_t channels = 2, std::size_t frames = 4'410,
            float value = LOUD) {
  return Chunk{std::vector<float>(frames * channels, value), rate, channels};
}

// A source over a fresh chunk channel, with the sending end kept by the test.
struct Fixture {
  // Chunks are queued, and the sender may be dropped, before the source is built, so its first
  // look at the channel already sees them.
  explicit Fixture(std::size_t queued_before = 0, bool sender_gone = false) {
    auto [tx, rx] = sync::bounded<Chunk>(decode::CHUNK_CHANNEL_CAPACITY);
    sender.emplace(std::move(tx));
    for (std::size_t i = 0; i < queued_before; ++i) send(chunk());
    if (sender_gone) sender.reset();
    source.emplace(std::move(rx), status);
  }

  void send(Chunk c) { ASSERT_FALSE(sender->send_timeout(std::move(c), {})); }

  // Plays the rest of the current span and returns its samples.
  std::vector<float> span() {
    std::vector<float> out;
    // span_samples_left is read once, so exactly the rest of the span that is current at the call
    // is played.
    for (std::size_t left = source->span_samples_left(); left > 0; --left) out.push_back(next());
    return out;
  }

  // The next sample, or none at the end.
  std::optional<float> next_or_end() {
    // next reports the end by returning false and writes the sample through its argument.
    float sample;
    return source->next(sample) ? std::optional(sample) : std::nullopt;
  }
  float next() {
    const auto sample = next_or_end();
    EXPECT_TRUE(sample) << "ended early";
    return sample.value_or(0);
  }

  std::shared_ptr<Status> status = std::make_shared<Status>();
  // Optional so a case can reset it to drop the sending end.
  std::optional<sync::BoundedSender<Chunk>> sender;
  std::optional<StreamSource> source;
};

// 1,102.5 Hz at full scale: loud in several bands.
Chunk square_wave_chunk() {
  Chunk c = chunk();
  // n / 2 is the stereo frame index; 20 frames high and 20 low give a 40-frame period, and 44,100
  // / 40 = 1,102.5 Hz.
  for (std::size_t n = 0; n < c.samples.size(); ++n)
    c.samples[n] = (n / 2) % 40 < 20 ? 0.5f : -0.5f;
  return c;
}

bool silent(const std::vector<float>& samples) {
  for (const float s : samples)
    if (s != 0) return false;
  return true;
}

struct PrebufferCase {
  const char* name;
  std::size_t queued;
  bool sender_gone;
  bool plays_chunk_first;
};

void PrintTo(const PrebufferCase& c, std::ostream* out) {
  *out << c.name;
}

class Prebuffer : public testing::TestWithParam<PrebufferCase> {};

// With a live sender, even nine queued chunks leave the first span silent; ten queued, or a gone
// sender, make it the first chunk.
TEST_P(Prebuffer, FirstSpanIsAChunkOnlyOnceTenAreQueuedOrTheSenderIsGone) {
  const auto& c = GetParam();
  Fixture f(c.queued, c.sender_gone);
  const std::vector<float> first = f.span();
  if (c.plays_chunk_first) {
    EXPECT_EQ(first, chunk().samples);
    EXPECT_TRUE(f.status->active);
  } else {
    // 441 frames × 2 channels.
    EXPECT_EQ(first.size(), 882u);  // 10 ms of 44,100 Hz stereo
    EXPECT_TRUE(silent(first));
    EXPECT_FALSE(f.status->active);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Prebuffer,
                         testing::Values(PrebufferCase{"nothing_queued", 0, false, false},
                                         PrebufferCase{"nine_queued", 9, false, false},
                                         PrebufferCase{"ten_queued", 10, false, true},
                                         PrebufferCase{"three_queued_sender_gone", 3, true, true}),
                         [](const auto& info) { return info.param.name; });

struct ReadyCase {
  const char* name;
  std::size_t sent;
  bool sender_gone;
  bool ready;
};

void PrintTo(const ReadyCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadyToStart : public testing::TestWithParam<ReadyCase> {};

// Asked before the device starts, as a session's source is while the stream thread fills
// the channel: once ready, it begins with the first chunk, not with its silence span.
TEST_P(ReadyToStart, OnlyOncePrebufferedAndThenWithoutSilenceFirst) {
  const auto& c = GetParam();
  Fixture f;
  EXPECT_FALSE(f.source->ready_to_start());
  for (std::size_t i = 0; i < c.sent; ++i) f.send(chunk());
  if (c.sender_gone) f.sender.reset();
  ASSERT_EQ(f.source->ready_to_start(), c.ready);
  EXPECT_EQ(f.source->ready_to_start(), c.ready) << "asking again changes nothing";

  if (!c.ready) {
    EXPECT_TRUE(silent(f.span()));
    EXPECT_FALSE(f.status->active);
  } else if (c.sent == 0) {
    EXPECT_FALSE(f.next_or_end());
  } else {
    EXPECT_TRUE(f.status->active);
    // A ready source starts with the chunks themselves, in the order they were sent.
    for (std::size_t i = 0; i < c.sent; ++i) EXPECT_EQ(f.span(), chunk().samples);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadyToStart,
                         testing::Values(ReadyCase{"nothing_sent", 0, false, false},
                                         ReadyCase{"nine_sent", 9, false, false},
                                         ReadyCase{"ten_sent", 10, false, true},
                                         ReadyCase{"three_sent_sender_gone", 3, true, true},
                                         ReadyCase{"nothing_sent_sender_gone", 0, true, true}),
                         [](const auto& info) { return info.param.name; });

TEST(StreamSource, KeepsPlayingSilenceWithNineQueuedAndStartsAtTheTenth) {
  Fixture f;
  for (int i = 0; i < 9; ++i) f.send(chunk());
  for (int spans = 0; spans < 5; ++spans) EXPECT_TRUE(silent(f.span()));
  f.send(chunk());
  // The tenth chunk lands while a silence span is under way, and that span finishes before the
  // chunks begin.
  EXPECT_TRUE(silent(f.span()));  // the span under way when the tenth arrived
  EXPECT_EQ(f.span(), chunk().samples);
}

TEST(StreamSource, PrebuffersAgainAfterAnUnderrun) {
  Fixture f(10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.span(), chunk().samples);
  EXPECT_TRUE(silent(f.span()));
  EXPECT_FALSE(f.status->active);

  // After an underrun, nine chunks are again not enough: playback resumes only at ten.
  for (int i = 0; i < 9; ++i) f.send(chunk());
  EXPECT_TRUE(silent(f.span()));
  EXPECT_FALSE(f.status->active);
  f.send(chunk());
  EXPECT_TRUE(silent(f.span()));
  EXPECT_EQ(f.span(), chunk().samples);
  EXPECT_TRUE(f.status->active);
}

// The audio thread may be inside the source when the session stops: the chunk it takes
// after the stop must not mark the stopped session active again.
TEST(StreamSource, AStopKeepsActiveOffWhileTheSourceStillPlays) {
  Fixture f(12);
  EXPECT_EQ(f.span(), chunk().samples);
  EXPECT_TRUE(f.status->active);
  // stop() sticks: neither the chunk taken next nor a later store(true) turns active back on.
  f.status->active.stop();
  EXPECT_FALSE(f.status->active);
  EXPECT_EQ(f.span(), chunk().samples);
  EXPECT_FALSE(f.status->active);
  f.status->active.store(true);
  EXPECT_FALSE(f.status->active);
}

TEST(StreamSource, PlaysWhatIsLeftAfterTheSenderWentThenEnds) {
  Fixture f(3, true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.span(), chunk().samples);
  EXPECT_EQ(f.source->span_samples_left(), 0u);
  EXPECT_EQ(f.next_or_end(), std::nullopt);
  EXPECT_EQ(f.next_or_end(), std::nullopt);
  EXPECT_FALSE(f.status->active);
}

TEST(StreamSource, EndsRightAfterTheLastSample) {
  Fixture f;
  f.send(chunk(44'100, 1, 3));
  f.sender.reset();
  // The source starts in 44,100 Hz stereo silence, so 882 samples come before the three mono ones.
  EXPECT_EQ(f.span().size(), 882u);  // silence under way when the sender left
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(f.source->span_samples_left(), 0u);
    EXPECT_EQ(f.next(), LOUD);
  }
  // The count reaches 0 with the last sample itself, before any further next() call.
  EXPECT_EQ(f.source->span_samples_left(), 0u);
}

TEST(StreamSource, IsMarkedEndedOnlyOnceTheOutputHasPlayedItOut) {
  Fixture f(1, true);
  f.span();
  EXPECT_EQ(f.next_or_end(), std::nullopt);
  // The samples have all been handed out, yet ended waits for played_out.
  EXPECT_FALSE(f.status->ended);  // the device may still hold the last samples
  f.source->played_out();
  EXPECT_TRUE(f.status->ended);
}

TEST(StreamSource, NeverEndsWhileTheSenderIsThere) {
  Fixture f;
  for (int spans = 0; spans < 1'000; ++spans) ASSERT_TRUE(silent(f.span()));
  EXPECT_FALSE(f.status->ended);
}

struct DroppedCase {
  const char* name;
  Chunk malformed;
};

void PrintTo(const DroppedCase& c, std::ostream* out) {
  *out << c.name;
}

class DroppedChunk : public testing::TestWithParam<DroppedCase> {};

TEST_P(DroppedChunk, IsReplacedByASilenceSpanOfTheCurrentFormat) {
  Fixture f;
  // The good chunks set the format to 48,000 Hz stereo, and the gap left by the malformed chunk
  // takes it on.
  f.send(chunk(48'000, 2, 100));
  f.send(GetParam().malformed);
  f.send(chunk(48'000, 2, 100, 0.25f));
  f.sender.reset();

  EXPECT_TRUE(silent(f.span()));  // from before the first chunk
  EXPECT_EQ(f.span(), chunk(48'000, 2, 100).samples);
  const std::vector<float> gap = f.span();
  // 480 frames × 2 channels, in place of the dropped chunk.
  EXPECT_EQ(gap.size(), 960u);  // 10 ms of 48,000 Hz stereo
  EXPECT_TRUE(silent(gap));
  EXPECT_EQ(f.span(), chunk(48'000, 2, 100, 0.25f).samples);
  EXPECT_EQ(f.next_or_end(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, DroppedChunk,
                         testing::Values(DroppedCase{"no_samples", Chunk{{}, 48'000, 2}},
                                         DroppedCase{"rate_zero", chunk(0, 2, 100)},
                                         DroppedCase{"no_channels", Chunk{{1, 2, 3}, 48'000, 0}}),
                         [](const auto& info) { return info.param.name; });

TEST(StreamSource, ReportsTheFormatOfTheCurrentSpan) {
  Fixture f;
  EXPECT_EQ(f.source->sample_rate(), 44'100u);
  EXPECT_EQ(f.source->channels(), 2);
  EXPECT_EQ(f.source->span_samples_left(), 882u);

  f.send(chunk(22'050, 1, 2'205));
  f.sender.reset();
  f.span();
  EXPECT_EQ(f.source->sample_rate(), 22'050u);
  EXPECT_EQ(f.source->channels(), 1);
  EXPECT_EQ(f.source->span_samples_left(), 2'205u);
  f.next();
  EXPECT_EQ(f.source->span_samples_left(), 2'204u);
}

TEST(StreamSource, MonoAt22050PlaysSilenceSpansOf220Samples) {
  Fixture f;
  for (int i = 0; i < 10; ++i) f.send(chunk(22'050, 1, 2'205));
  // Plays the starting silence and the ten chunks. The underrun span then takes the chunks'
  // format: 22,050 / 100 = 220.5, which gives 220 mono samples.
  f.span();
  for (int i = 0; i < 10; ++i) f.span();
  EXPECT_EQ(f.source->span_samples_left(), 220u);
  EXPECT_TRUE(silent(f.span()));
}

TEST(StreamSource, SilenceDrivesTheBandsDownWhileBuffering) {
  Fixture f(10);
  for (int i = 0; i < 10; ++i) f.send(square_wave_chunk());
  for (int i = 0; i < 20; ++i) f.span();
  float loudest = 0;
  for (const auto& band : f.status->bands) loudest = std::max(loudest, band.load());
  ASSERT_GT(loudest, 0.2f);

  // 100 silence spans of 882 samples make 1 s, which must bring every band to exactly zero.
  for (int spans = 0; spans < 100; ++spans) ASSERT_TRUE(silent(f.span()));  // 1 s dry
  for (const auto& band : f.status->bands) EXPECT_EQ(band.load(), 0.0f);
}

TEST(StreamSource, PlaysSilenceWhilePlayedBuffersWaitForReclaim) {
  Fixture f(10);
  std::size_t chunks_played = 0;
  for (int spans = 0; spans < 300; ++spans) {
    // Topping the channel up while it holds fewer than 20 keeps it from running dry, so a silent
    // span here can only come from the limit on played buffers.
    if (f.sender->len() < 20) f.send(chunk());
    if (silent(f.span())) break;
    ++chunks_played;
  }
  // Those waiting for reclaim, and the one the source still holds.
  EXPECT_EQ(chunks_played, StreamSource::PLAYED_CAPACITY + 1);
  EXPECT_TRUE(f.status->active);  // not an underrun

  // Frees the held buffers; the silence span already under way still finishes before chunks
  // resume.
  f.source->reclaim();
  EXPECT_TRUE(silent(f.span()));  // the span under way
  EXPECT_EQ(f.span(), chunk().samples);
}

}  // namespace
}  // namespace halcyra::audio::source
