// `halcyra --play` as a user runs it, against a local Icecast fed by ffmpeg and the
// scriptable server, playing into a private null sink of the paced audio server.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "support/audio_server.h"
#include "support/http_server.h"
#include "support/icecast.h"
#include "support/icy_body.h"
#include "support/process.h"
#include "support/tone_media.h"

namespace halcyra {
namespace {

namespace tf = test_support::tone_format;
using namespace std::chrono_literals;
using test_support::AudioSink;
using test_support::describe;
using test_support::HttpServer;
using test_support::IcecastMount;
using test_support::ProcessResult;
using test_support::Reply;

ProcessResult play(const AudioSink& sink, std::vector<std::string> args,
                   std::vector<std::string> environment = {}) {
  args.insert(args.begin(), HALCYRA_BINARY);
  environment.push_back(sink.env());
  return test_support::run_process(args, environment, 30s);
}

std::vector<std::string> lines_starting(const ProcessResult& run, std::string_view prefix) {
  std::vector<std::string> out;
  for (const auto& line : run.texts())
    if (line.starts_with(prefix)) out.push_back(line);
  return out;
}

struct Station {
  IcecastMount mount;
  std::optional<std::string> title;  // set on the server; none where no title can reach us
};

// Every kind of station on one server, each played for 5 s by its own process at once.
TEST(PlayMode, PlaysEveryKindOfIcecastStationAndPrintsItsTitle) {
  test_support::TempDir dir;
  const auto he_aac = dir.path() / "he.aac";
  std::ofstream(he_aac, std::ios::binary) << test_support::fdk_he_aac_adts({10.0});
  auto with = [](IcecastMount mount, auto change) {
    change(mount);
    return mount;
  };
  // A new listener of these mounts must get the stream from its header on: Icecast keeps no
  // header for them, so the burst covers the whole stream so far.
  auto from_the_start = [](IcecastMount& m) { m.burst_size = 4 << 20; };
  const std::vector<Station> stations = {
      {IcecastMount::tone("/live.mp3", "audio/mpeg", tf::MP3), "Caf\xC3\xA9 Latin"},
      {with(IcecastMount::tone("/utf8.mp3", "audio/mpeg", tf::MP3),
            [](IcecastMount& m) { m.charset = "UTF-8"; }),
       "\xC3\x9Cn\xC3\xAF\xC3\xA7\xC3\xB8\x64\xC3\xA9 \xE2\x80\x94 \xE6\x9D\xB1\xE4\xBA\xAC"},
      {IcecastMount::tone("/live.aac", "audio/aac", tf::AAC_LC), "AAC Artist - Song"},
      {IcecastMount::looped_file("/he.aac", "audio/aacp", he_aac, "aac", "adts"),
       "HE-AAC Artist - Song"},
      {with(IcecastMount::tone("/vorbis.ogg", "audio/ogg; codecs=vorbis", tf::VORBIS),
            from_the_start),
       "Vorbis Artist - Song"},
      {with(IcecastMount::tone("/live.flac", "audio/flac", tf::FLAC), from_the_start),
       "FLAC Artist - Song"},
      // Icecast's own Ogg handling sends no ICY metadata.
      {IcecastMount::tone("/live.ogg", "application/ogg", tf::VORBIS), std::nullopt},
  };
  std::vector<IcecastMount> mounts;
  for (const auto& s : stations) {
    mounts.push_back(s.mount);
    mounts.back().first_title = s.title.value_or("");
  }
  test_support::Icecast icecast(mounts);

  AudioSink sink;
  std::vector<std::future<ProcessResult>> runs;
  for (const auto& s : stations)
    runs.push_back(std::async(std::launch::async, [&, url = icecast.url(s.mount.name)] {
      return play(sink, {"--play", url, "5"});
    }));
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const ProcessResult run = runs[i].get();
    const std::string& name = stations[i].mount.name;
    EXPECT_EQ(run.exit_status, 0) << name << "\n" << describe(run);
    ASSERT_FALSE(run.lines.empty()) << name << "\n" << describe(run);
    EXPECT_EQ(run.lines.back().text, "playing: true") << name << "\n" << describe(run);
    EXPECT_EQ(lines_starting(run, "audio after ").size(), 1u) << name << "\n" << describe(run);
    const auto titles = lines_starting(run, "title: ");
    if (stations[i].title) {
      ASSERT_FALSE(titles.empty()) << name << "\n" << describe(run);
      for (const auto& t : titles) EXPECT_EQ(t, "title: " + *stations[i].title) << name;
    }
    EXPECT_EQ(run.lines.size(), titles.size() + 2) << name << "\n" << describe(run);
  }
}

TEST(PlayMode, AFiniteStreamEndsOnlyAfterItsAudioWasPlayed) {
  HttpServer server;
  server.route("/tone.wav", Reply::ok(test_support::ffmpeg_tone(tf::WAV, {2.0})));
  AudioSink sink;
  const ProcessResult run = play(sink, {"--play", server.url("/tone.wav"), "10"});
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  ASSERT_EQ(run.lines.size(), 2u) << describe(run);
  EXPECT_TRUE(run.lines[0].text.starts_with("audio after ")) << describe(run);
  EXPECT_EQ(run.lines[1].text, "ended");
  EXPECT_GT(run.lines[1].at - run.lines[0].at, 1800ms) << describe(run);
}

std::uint16_t closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

TEST(PlayMode, StreamFailuresArePrintedAsSentencesAndEndTheRunNormally) {
  HttpServer server;
  AudioSink sink;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {server.url("/missing"), "failed: The server returned 404 Not Found."},
      {"http://127.0.0.1:" + std::to_string(closed_port()) + "/live",
       "failed: Couldn't connect to the server."},
  };
  for (const auto& [url, line] : cases) {
    const ProcessResult run = play(sink, {"--play", url, "10"});
    EXPECT_EQ(run.exit_status, 0) << describe(run);
    EXPECT_EQ(run.texts(), std::vector<std::string>{line}) << describe(run);
  }
}

// Titles come before the failure; a title cannot forge lines or send escape sequences.
TEST(PlayMode, ServerTitlesArePrintedWithoutControlCharacters) {
  const std::string adts = test_support::ffmpeg_tone(tf::AAC_LC, {3.0});
  const std::string body =
      test_support::icy_body(adts, 4000, {"Evil\nended\nplaying: false\x1B[2J"});
  HttpServer server;
  // The body ends inside a metadata block, which the AAC road reports as a read failure.
  server.route("/evil", Reply::ok(body.substr(0, 2 * (4000 + 49) + 4010))
                            .header("Content-Type", "audio/aac")
                            .header("icy-metaint", "4000"));
  AudioSink sink;
  const ProcessResult run = play(sink, {"--play", server.url("/evil"), "10"});
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  const std::string shown =
      "title: Evil\xEF\xBF\xBD"
      "ended\xEF\xBF\xBDplaying: false\xEF\xBF\xBD[2J";
  // Whether the few hundred milliseconds of audio reach the device before the failure is the
  // machine's timing, so an "audio after " line may stand between them.
  std::vector<std::string> texts = run.texts();
  std::erase_if(texts, [](const std::string& line) { return line.starts_with("audio after "); });
  const std::vector<std::string> expected = {shown, shown, "failed: Reading stream."};
  EXPECT_EQ(texts, expected) << describe(run);
}

TEST(PlayMode, StartProblemsGoToStandardErrorWithAFailureStatus) {
  AudioSink sink;
  const ProcessResult usage = play(sink, {"--play"});
  EXPECT_NE(usage.exit_status, 0);
  EXPECT_TRUE(usage.lines.empty()) << describe(usage);
  EXPECT_NE(usage.standard_error.find("usage: halcyra --play <url> [seconds]\n"), std::string::npos)
      << describe(usage);

  HttpServer server;
  const ProcessResult no_device =
      play(sink, {"--play", server.url("/live"), "5"}, {test_support::NO_AUDIO_DEVICE_ENV});
  EXPECT_NE(no_device.exit_status, 0);
  EXPECT_TRUE(no_device.lines.empty()) << describe(no_device);
  EXPECT_NE(no_device.standard_error.find("play: No audio output: "), std::string::npos)
      << describe(no_device);
  EXPECT_TRUE(server.requests().empty());
}

// The sound server stopped while the run plays, as `kill -STOP` does: the run still ends at
// its time, and the output's close, which the server never answers, does not hold the exit.
TEST(PlayMode, ARunEndsOnTimeWhileTheSoundServerIsStopped) {
  HttpServer server;
  server.route("/tone.wav", Reply::ok(test_support::ffmpeg_tone(tf::WAV, {30.0})));
  test_support::PausableAudioServer sound;
  const auto start = std::chrono::steady_clock::now();
  bool paused = false;
  const ProcessResult run = test_support::run_process(
      {HALCYRA_BINARY, "--play", server.url("/tone.wav"), "3"}, sound.env(), 30s, [&](pid_t) {
        // Well after the audio started, while the run still has time left.
        if (paused || std::chrono::steady_clock::now() - start < 1500ms || !sound.playing()) return;
        sound.pause();
        paused = true;
      });
  ASSERT_TRUE(paused) << describe(run);
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  ASSERT_FALSE(run.lines.empty()) << describe(run);
  EXPECT_EQ(run.lines.back().text, "playing: true") << describe(run);
  EXPECT_LT(run.took - run.lines.back().at, 1s) << describe(run);
}

// With the default run time instead the five seconds of tone would play and end.
TEST(PlayMode, ARunTimeOfZeroReportsAtOnce) {
  HttpServer server;
  server.route("/tone.wav", Reply::ok(test_support::ffmpeg_tone(tf::WAV, {5.0})));
  AudioSink sink;
  const ProcessResult run = play(sink, {"--play", server.url("/tone.wav"), "0"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.texts(), std::vector<std::string>{"playing: false"}) << describe(run);
}

}  // namespace
}  // namespace halcyra
