/*
 * Tests the audio output layer against a recorded sound-server sink. A finite sine source is
 * appended to a player on the default device, and the recording is checked for pitch, length,
 * gain, order, and silence after stopping and closing. ToneFlags is shared between a test and its
 * Tone through shared_ptr, so the test thread can watch through atomics what the playing thread
 * did: samples pulled, last sample taken, played_out callbacks and destruction. Tests wait on
 * these flags, then sleep PIPELINE_DRAIN so the sink has received what the pipeline still held
 * before the recording stops. Further tests cover readiness, closing and opening bounds when the
 * sound server stalls, missing servers and standard error staying empty.
 */
#include "audio/output/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/audio_server.h"
#include "support/scoped_env.h"
#include "support/wait.h"

// A new device scan after a failed open unloads the ALSA plugins that the last scan
// loaded, and what their libraries' static initialisers allocated shows up as a leak.
// Matching it needs the full allocation stack.
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
  // Leaks whose allocation stack passes through _dl_init, where loaded libraries run their static
  // initialisers, are not reported.
  return "leak:_dl_init\n";
}

namespace halcyra::audio::output {
namespace {

using namespace std::chrono_literals;
using test_support::AudioSink;
using test_support::Recorded;
using test_support::Recording;
using test_support::wait_until;

// Peak of every generated sample; a sine of this peak has an RMS of AMPLITUDE divided by √2, which
// the tests scale by the gain.
constexpr double AMPLITUDE = 0.5;
// What the device, ALSA and the server may still hold after a source ended.
constexpr auto PIPELINE_DRAIN = 400ms;

// State a Tone shares with its test. Every field is atomic because the source is pulled on the
// output's thread while the test thread reads it.
struct ToneFlags {
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> ready{true};       // what `ready_to_start` answers
  std::atomic<bool> pulled{false};     // a sample was taken
  std::atomic<std::size_t> taken{0};   // samples taken so far
  std::atomic<bool> exhausted{false};  // its last sample was taken
  std::atomic<bool> played_out{false};
  std::atomic<bool> destroyed{false};
  // Each time stamp is stored before its flag is set, so a reader that sees the flag true also
  // sees the time.
  std::atomic<Clock::time_point> exhausted_at{};
  std::atomic<Clock::time_point> played_out_at{};
};

// A finite sine tone, one frequency per channel, in a single span.
class Tone final : public SampleSource {
 public:
  // total_ counts interleaved samples, whole frames times channels: 0.3 s at 44100 Hz mono gives
  // 13230. A test that does not watch the tone gets a fresh, unshared set of flags.
  Tone(std::uint32_t rate, std::vector<double> hz, double seconds,
       std::shared_ptr<ToneFlags> flags = std::make_shared<ToneFlags>())
      : rate_(rate),
        hz_(std::move(hz)),
        total_(static_cast<std::size_t>(seconds * rate) * hz_.size()),
        flags_(std::move(flags)) {}
  // Lets tests see when the player or mixer has released the source.
  ~Tone() override { flags_->destroyed = true; }
  void played_out() override {
    flags_->played_out_at = ToneFlags::Clock::now();
    flags_->played_out = true;
  }

  bool ready_to_start() override { return flags_->ready; }
  // Interleaved order: sample i belongs to frame i / channels and channel i % channels, so channel
  // c carries hz_[c]. Once all samples are taken it returns false and leaves sample untouched.
  bool next(float& sample) override {
    flags_->pulled = true;
    if (index_ == total_) return false;
    const std::size_t frame = index_ / hz_.size();
    const double hz = hz_[index_++ % hz_.size()];
    // Relaxed is enough because taken is only a progress count that tests poll.
    flags_->taken.store(index_, std::memory_order_relaxed);
    // Exhaustion is marked when the last sample is taken, which comes before it is heard.
    if (index_ == total_) {
      flags_->exhausted_at = ToneFlags::Clock::now();
      flags_->exhausted = true;
    }
    sample = static_cast<float>(AMPLITUDE * std::sin(2 * std::numbers::pi * hz * frame / rate_));
    return true;
  }
  // The whole tone is one span, so what is left of the span is what is left of the tone.
  std::size_t span_samples_left() const override { return total_ - index_; }
  std::uint32_t sample_rate() const override { return rate_; }
  std::uint16_t channels() const override { return static_cast<std::uint16_t>(hz_.size()); }

 private:
  std::uint32_t rate_;
  std::vector<double> hz_;
  std::size_t total_;
  std::size_t index_ = 0;
  std::shared_ptr<ToneFlags> flags_;
};

// The part of a channel that carries sound.
std::span<const float> loud_part(const std::vector<float>& channel) {
  // Runs from where loud_range, at a 0.01 threshold, finds sound to where it ends; an empty span
  // when nothing is that loud.
  const auto range = test_support::loud_range(channel, 0.01f);
  if (!range) return {};
  return std::span(channel).subspan(range->first, range->second - range->first);
}

// Its middle half, away from the edges.
std::span<const float> middle(std::span<const float> part) {
  // Drops the first and last quarter: 44100 samples leave 22050 starting at index 11025, so
  // frequency and level are measured away from the start and end of the sound.
  return part.subspan(part.size() / 4, part.size() / 2);
}

// A sink, a recording of it and an open device with one player.
struct Playback {
  Playback() {
    auto opened = Device::open_default();
    // Throwing fails the test that builds the Playback when no default device opens.
    if (!opened) throw std::runtime_error(opened.error().full());
    device = std::move(*opened);
    player = device->new_player();
  }

  // Plays `tone` to its end and returns what the sink played.
  Recorded play(std::unique_ptr<Tone> tone, const std::shared_ptr<ToneFlags>& flags) {
    // Appends the tone, waits up to 10 s for its last sample to be taken, lets the pipeline drain,
    // then stops the recording.
    player->append(std::move(tone));
    EXPECT_TRUE(wait_until([&] { return flags->exhausted.load(); }, 10s));
    std::this_thread::sleep_for(PIPELINE_DRAIN);
    return recording.stop();
  }

  // Declared before device and player, so the recording starts before the device opens and is
  // destroyed only after the player and device are.
  AudioSink sink;
  Recording recording{sink};
  std::unique_ptr<Device> device;
  std::shared_ptr<Player> player;
};

struct ConversionCase {
  const char* name;
  std::uint32_t rate;
  std::vector<double> hz;  // per source channel
  float gain;
};

// Makes GoogleTest print a case by its name.
void PrintTo(const ConversionCase& c, std::ostream* out) {
  *out << c.name;
}

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, PlaysTheToneAtItsPitchLengthAndGain) {
  const auto& c = GetParam();
  Playback playback;
  auto flags = std::make_shared<ToneFlags>();
  playback.player->set_volume(c.gain);
  const Recorded played = playback.play(std::make_unique<Tone>(c.rate, c.hz, 1.0, flags), flags);

  for (std::uint16_t ch = 0; ch < played.channels; ++ch) {
    SCOPED_TRACE(testing::Message() << "channel " << ch);
    const std::vector<float> channel = played.channel(ch);
    const auto part = loud_part(channel);
    ASSERT_FALSE(part.empty()) << "nothing audible in " << played.seconds() << " s";
    EXPECT_NEAR(static_cast<double>(part.size()) / played.rate, 1.0, 0.05);
    // A mono source is expected on every recorded channel; otherwise channel ch carries the ch-th
    // frequency, so with six source channels only the first ones the device has are checked.
    const double hz = c.hz.size() == 1 ? c.hz[0] : c.hz[ch];
    EXPECT_NEAR(test_support::tone_frequency(middle(part), played.rate), hz, hz * 0.01);
    // For half_gain this is 0.5 × 0.5 / √2 ≈ 0.177, with 0.0125 allowed either way.
    EXPECT_NEAR(test_support::rms(middle(part)), AMPLITUDE * c.gain / std::numbers::sqrt2,
                AMPLITUDE * c.gain * 0.05);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Conversion,
    testing::Values(ConversionCase{"stereo_at_device_rate", 44'100, {440, 660}, 1.0f},
                    ConversionCase{"mono_to_both_channels", 44'100, {550}, 1.0f},
                    ConversionCase{"half_gain", 44'100, {440, 660}, 0.5f},
                    ConversionCase{"up_from_22050_mono", 22'050, {440}, 0.8f},
                    ConversionCase{"up_from_8000", 8'000, {300, 500}, 1.0f},
                    ConversionCase{"down_from_48000", 48'000, {440, 660}, 0.25f},
                    ConversionCase{"down_from_96000_mono", 96'000, {1'000}, 1.0f},
                    ConversionCase{"six_channels_keep_the_first_two",
                                   44'100,
                                   {440, 660, 100, 200, 300, 400},
                                   1.0f}),
    [](const auto& info) { return info.param.name; });

TEST(Output, ZeroGainPlaysSilence) {
  Playback playback;
  auto flags = std::make_shared<ToneFlags>();
  // With gain 0 the recording still runs past 0.5 s, but its RMS over every sample must stay under
  // 1e-5.
  playback.player->set_volume(0);
  const Recorded played =
      playback.play(std::make_unique<Tone>(44'100, std::vector{440.0}, 0.5, flags), flags);
  EXPECT_GT(played.seconds(), 0.5);
  EXPECT_LT(test_support::rms(played.samples), 1e-5);
}

TEST(Output, QueuedSourcesPlayOneAfterAnother) {
  Playback playback;
  auto first = std::make_shared<ToneFlags>();
  auto second = std::make_shared<ToneFlags>();
  // 0.5 s at 44100 Hz then 0.5 s at 22050 Hz; only the second is waited on, and the first must be
  // exhausted by then.
  playback.player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 0.5, first));
  const Recorded played =
      playback.play(std::make_unique<Tone>(22'050, std::vector{880.0}, 0.5, second), second);
  EXPECT_TRUE(first->exhausted);

  const std::vector<float> left = played.channel(0);
  const auto part = loud_part(left);
  // The two tones play back to back as one loud second: the first half must be 440 Hz and the
  // second 880 Hz, each within 1%.
  ASSERT_NEAR(static_cast<double>(part.size()) / played.rate, 1.0, 0.05);
  const std::size_t half = part.size() / 2;
  EXPECT_NEAR(test_support::tone_frequency(middle(part.first(half)), played.rate), 440, 4.4);
  EXPECT_NEAR(test_support::tone_frequency(middle(part.subspan(half)), played.rate), 880, 8.8);
}

TEST(Output, TellsASourceOnceItsLastSampleWasPlayed) {
  AudioSink sink;
  auto device = Device::open_default();
  ASSERT_TRUE(device) << device.error().full();
  auto player = (*device)->new_player();
  auto flags = std::make_shared<ToneFlags>();
  player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 0.3, flags));
  ASSERT_TRUE(wait_until([&] { return flags->played_out.load(); }, 5s));
  // Taken by the callback ahead of time; heard a device latency later.
  const auto heard_later = flags->played_out_at.load() - flags->exhausted_at.load();
  EXPECT_GE(heard_later, 100ms);
  EXPECT_LT(heard_later, 1s);
  // After played_out the source is released within a second.
  EXPECT_TRUE(wait_until([&] { return flags->destroyed.load(); }, 1s));
}

TEST(Output, VolumeChangesWhilePlaying) {
  Playback playback;
  auto flags = std::make_shared<ToneFlags>();
  // Four seconds; the change comes once the mixer has taken the first quarter, and however
  // late a loaded machine lets this thread see that, well before the last one.
  playback.player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 4.0, flags));
  // 44100 samples is the first of the four mono seconds taken.
  ASSERT_TRUE(wait_until([&] { return flags->taken.load() >= 44'100; }, 10s));
  playback.player->set_volume(0.25f);
  ASSERT_TRUE(wait_until([&] { return flags->exhausted.load(); }, 10s));
  std::this_thread::sleep_for(PIPELINE_DRAIN);

  const std::vector<float> left = playback.recording.stop().channel(0);
  const auto part = loud_part(left);
  ASSERT_FALSE(part.empty());
  const std::size_t quarter = part.size() / 4;
  const double before = test_support::rms(part.first(quarter));
  const double after = test_support::rms(part.last(quarter));
  // The first quarter plays at gain 1 and the last at 0.25, so their RMS ratio must be 0.25 within
  // 0.02.
  EXPECT_NEAR(after / before, 0.25, 0.02);
}

TEST(Output, StopSilencesThePlayerAndReleasesItsSources) {
  Playback playback;
  auto playing = std::make_shared<ToneFlags>();
  auto queued = std::make_shared<ToneFlags>();
  playback.player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 10.0, playing));
  playback.player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 10.0, queued));
  // Both tones are 10 s long, so the first is still playing and the second still queued when stop
  // comes after 500 ms.
  std::this_thread::sleep_for(500ms);
  playback.player->stop();
  const auto stopped_at = std::chrono::steady_clock::now();

  // Both sources are released within a second, and the playing one was neither exhausted nor
  // reported as played out.
  EXPECT_TRUE(wait_until([&] { return playing->destroyed && queued->destroyed; }, 1s));
  EXPECT_FALSE(playing->exhausted);
  EXPECT_FALSE(playing->played_out);
  auto late = std::make_shared<ToneFlags>();
  playback.player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 1.0, late));
  // Checked right after the append, so a stopped player must release a new source immediately.
  EXPECT_TRUE(late->destroyed) << "a stopped player takes no more sources";

  std::this_thread::sleep_until(stopped_at + 1s);
  const Recorded played = playback.recording.stop();
  const std::vector<float> left = played.channel(0);
  const auto range = test_support::loud_range(left, 0.01f);
  ASSERT_TRUE(range);
  const double loud_seconds = static_cast<double>(range->second - range->first) / played.rate;
  // About the 500 ms played before stop can be loud, from 0.3 to 0.8 s, followed by more than 0.2
  // s of silence in the second after stop.
  EXPECT_GT(loud_seconds, 0.3);
  EXPECT_LT(loud_seconds, 0.8);
  const double silent_after = static_cast<double>(left.size() - range->second) / played.rate;
  EXPECT_GT(silent_after, 0.2);
}

TEST(Output, ADeviceStartsOnceASourceIsReadyAndPlaysItFromItsFirstSample) {
  Playback playback;
  auto flags = std::make_shared<ToneFlags>();
  flags->ready = false;
  // Ready only once its player has stopped: the device may look at the sources at any
  // moment after an append.
  auto stopped = std::make_shared<ToneFlags>();
  stopped->ready = false;
  auto other = playback.device->new_player();
  other->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 1.0, stopped));
  other->stop();
  // Made ready only after its player stopped, so a device that started for a stopped player's
  // source would pull from it.
  stopped->ready = true;
  playback.player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 1.0, flags));
  std::this_thread::sleep_for(300ms);
  // After 300 ms neither source has been pulled: the device waits for a ready source.
  EXPECT_FALSE(flags->pulled) << "the device started before its source was ready";
  EXPECT_FALSE(stopped->pulled);

  flags->ready = true;
  // Tells the device to check its sources' readiness again now that the tone is ready.
  playback.device->readiness()->notify();
  ASSERT_TRUE(wait_until([&] { return flags->exhausted.load(); }, 5s));
  std::this_thread::sleep_for(PIPELINE_DRAIN);
  const std::vector<float> left = playback.recording.stop().channel(0);
  // The whole 1 s tone is heard from its first sample, measured at the sink's rate.
  EXPECT_NEAR(static_cast<double>(loud_part(left).size()) / AudioSink::RATE, 1.0, 0.05);
}

TEST(Output, ADeviceWhoseSourceNeverGotReadyCloses) {
  AudioSink sink;
  auto device = Device::open_default();
  ASSERT_TRUE(device) << device.error().full();
  auto player = (*device)->new_player();
  auto flags = std::make_shared<ToneFlags>();
  flags->ready = false;
  player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 1.0, flags));
  std::this_thread::sleep_for(100ms);
  // The device goes first while its only source was never ready; dropping the player then releases
  // the source, which was never pulled.
  device->reset();
  player.reset();
  EXPECT_TRUE(flags->destroyed);
  EXPECT_FALSE(flags->pulled);
}

TEST(Output, TheCloserSilencesADeviceAndWaitsForItsCloseWhenDestroyed) {
  Playback playback;
  auto flags = std::make_shared<ToneFlags>();
  playback.player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 10.0, flags));
  std::this_thread::sleep_for(500ms);
  {
    DeviceCloser closer;
    // close accepts a null device too; leaving the closer's scope waits for the close to finish.
    closer.close(std::move(playback.device));
    closer.close(nullptr);
  }
  // The 10 s tone was cut off long before its end.
  EXPECT_FALSE(flags->exhausted);
  playback.player.reset();  // the last owner of the mixer
  EXPECT_TRUE(flags->destroyed);

  std::this_thread::sleep_for(500ms);
  const std::vector<float> left = playback.recording.stop().channel(0);
  const auto range = test_support::loud_range(left, 0.01f);
  ASSERT_TRUE(range);
  // Less than a second was loud and more than 0.3 s of silence follows, so closing silenced the
  // device.
  EXPECT_LT(static_cast<double>(range->second - range->first) / AudioSink::RATE, 1.0);
  EXPECT_GT(static_cast<double>(left.size() - range->second) / AudioSink::RATE, 0.3);
}

// A sound server stopped while a device plays holds its close for good: dropping the closer
// still returns within its bound, and the close left behind ends once the server goes on.
TEST(Output, DroppingTheCloserWhileTheSoundServerIsStoppedWaitsNoLongerThanItsBound) {
  test_support::PausableAudioServer server;
  // Points the device at a server that can be paused, through its address and sink.
  test_support::ScopedEnv address("PULSE_SERVER", server.address());
  test_support::ScopedEnv sink("PULSE_SINK", test_support::PausableAudioServer::SINK);
  auto device = Device::open_default();
  ASSERT_TRUE(device) << device.error().full();
  auto player = (*device)->new_player();
  auto flags = std::make_shared<ToneFlags>();
  player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 10.0, flags));
  // Waits until audio is flowing before the server is paused.
  ASSERT_TRUE(wait_until([&] { return flags->pulled.load(); }, 5s));
  player.reset();  // the device holds the mixer with the tone now
  server.pause();

  const auto dropping = std::chrono::steady_clock::now();
  {
    DeviceCloser closer;
    closer.close(std::move(*device));
  }
  // Dropping the closer returns within SOUND_SERVER_WAIT plus 2 s of slack even though the close
  // cannot finish.
  EXPECT_LT(std::chrono::steady_clock::now() - dropping, SOUND_SERVER_WAIT + 2s);
  EXPECT_FALSE(flags->destroyed) << "the close did not wait for the server";

  server.resume();
  // Once the server resumes, the close left behind finishes and the tone is released.
  EXPECT_TRUE(wait_until([&] { return flags->destroyed.load(); }, 10s));
}

TEST(Output, DevicesCloseWhilePlayersStillExist) {
  AudioSink sink;
  auto device = Device::open_default();
  ASSERT_TRUE(device) << device.error().full();
  std::shared_ptr<Player> player = (*device)->new_player();
  auto flags = std::make_shared<ToneFlags>();
  player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 10.0, flags));
  std::this_thread::sleep_for(100ms);
  // The device is dropped while the player lives; set_volume and append on that player must still
  // work, and dropping it releases the first tone.
  device->reset();
  player->set_volume(0.5f);
  player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 1.0));
  player.reset();
  EXPECT_TRUE(flags->destroyed);
}

TEST(Output, ReportsTheDeviceFormat) {
  AudioSink sink;
  auto device = Device::open_default();
  ASSERT_TRUE(device) << device.error().full();
  EXPECT_GT((*device)->sample_rate(), 0u);
  EXPECT_GE((*device)->channels(), 1);
  // The device reports a positive rate and one or two channels.
  EXPECT_LE((*device)->channels(), 2);
}

TEST(Output, WithoutAServerNoDeviceOpens) {
  test_support::NoAudioDevice no_device;
  auto device = Device::open_default();
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().message(), "no default output device");
}

TEST(Output, FindsTheServerThatWentAndCameBack) {
  AudioSink sink;
  // Open succeeds, fails while no device is available, then succeeds again, so a failed scan does
  // not stay failed.
  EXPECT_TRUE(Device::open_default());
  {
    test_support::NoAudioDevice no_device;
    auto device = Device::open_default();
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error().message(), "no default output device");
  }
  auto device = Device::open_default();
  EXPECT_TRUE(device) << device.error().full();
}

// Whatever file descriptor 2 receives while it lives.
class StderrCapture {
 public:
  // Flushes buffered stdio output first so earlier text is not captured, keeps a duplicate of
  // descriptor 2, then points descriptor 2 at a temporary file.
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() { restore(); }
  // Restores descriptor 2 before reading, so nothing more lands in the file, then reads it from
  // the start.
  std::string text() {
    restore();
    std::rewind(file_);
    std::string out;
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

 private:
  void restore() {
    // A second call does nothing, since saved_ is -1 once restored; so text and the destructor may
    // both restore.
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  // Created by the member initialiser, before the constructor body redirects descriptor 2 to it.
  std::FILE* file_ = std::tmpfile();
  int saved_ = -1;
};

TEST(Output, OpeningPlayingAndClosingWriteNothingToStandardError) {
  AudioSink sink;
  StderrCapture capture;
  {
    auto device = Device::open_default();
    ASSERT_TRUE(device);
    auto player = (*device)->new_player();
    player->append(std::make_unique<Tone>(44'100, std::vector{440.0}, 0.2));
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_EQ(capture.text(), "");
}

TEST(Output, AFailedOpenWritesNothingToStandardError) {
  test_support::NoAudioDevice no_device;
  StderrCapture capture;
  // Two failed opens, so a device scan after a failed open is covered too.
  EXPECT_FALSE(Device::open_default());
  EXPECT_FALSE(Device::open_default());
  EXPECT_EQ(capture.text(), "");
}

// What an opener's requests were told, shared with the opener's thread.
struct OpenLog {
  std::mutex mutex;
  std::vector<std::string> entries;
  std::atomic<bool> asked = false;
  // The thread that made the log, the test's thread.
  const std::thread::id caller = std::this_thread::get_id();

  void add(std::string entry) {
    std::lock_guard lock(mutex);
    entries.push_back(std::move(entry));
  }
  std::vector<std::string> read() {
    std::lock_guard lock(mutex);
    return entries;
  }
};

DeviceOpener::Opened log_as(std::shared_ptr<OpenLog> log, std::string name) {
  // Records the request's name, whether the device opened, and " on the caller" if the callback
  // ran on the test's thread, so entries without that suffix show the callback ran elsewhere.
  return [log, name](Result<std::unique_ptr<Device>> device) {
    const bool elsewhere = std::this_thread::get_id() != log->caller;
    log->add(name + (device ? " opened" : " failed") + (elsewhere ? "" : " on the caller"));
  };
}

TEST(DeviceOpener, OpensOnItsOwnThreadInOrderAndDropsWhatIsNoLongerWanted) {
  AudioSink sink;
  auto log = std::make_shared<OpenLog>();
  DeviceOpener opener;
  opener.open([] { return true; }, log_as(log, "first"));
  // Its wanted predicate answers false, so this request is dropped without an entry.
  opener.open([] { return false; }, log_as(log, "unwanted"));
  opener.open([] { return true; }, log_as(log, "last"));
  // Waits for two entries, then gives a stray third entry 100 ms to appear before checking order
  // and threads.
  ASSERT_TRUE(wait_until([&] { return log->read().size() == 2; }, 10s));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(log->read(), (std::vector<std::string>{"first opened", "last opened"}));
}

// A sound server that never answers holds an open for good: the owner still gets away.
TEST(DeviceOpener, DroppingItWhileTheSoundServerDoesNotAnswerWaitsNoLongerThanItsBound) {
  // Held in an optional so the server can be destroyed partway through the test.
  std::optional<test_support::SilentAudioServer> server(std::in_place);
  test_support::ScopedEnv pulse("PULSE_SERVER", server->address());
  auto log = std::make_shared<OpenLog>();
  auto opener = std::make_unique<DeviceOpener>();
  opener->open(
      [log] {
        // Marks that the opener's thread has reached this request and asked whether it is still
        // wanted.
        log->asked = true;
        return true;
      },
      log_as(log, "hung"));
  ASSERT_TRUE(wait_until([&] { return log->asked.load(); }, 5s));
  std::this_thread::sleep_for(500ms);
  // Still no entry after 500 ms means the open is stuck on the silent server.
  ASSERT_TRUE(log->read().empty()) << "the open did not hang";

  const auto dropping = std::chrono::steady_clock::now();
  // Destroying the opener returns within SOUND_SERVER_WAIT plus 2 s despite the hanging open.
  opener.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - dropping, SOUND_SERVER_WAIT + 2s);

  // The request left behind still ends, on the opener's thread, once the server goes.
  server.reset();
  EXPECT_TRUE(wait_until([&] { return !log->read().empty(); }, 10s));
  // The request ends as a failure, and not on the test's thread.
  EXPECT_EQ(log->read(), std::vector<std::string>{"hung failed"});
}

}  // namespace
}  // namespace halcyra::audio::output
