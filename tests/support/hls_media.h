#pragma once
// Real media for HLS tests, made by ffmpeg: ADTS audio, single transport-stream segments,
// finished HLS playlists, and a live HLS stream written while a test runs. Failures throw
// std::runtime_error with ffmpeg's command line.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/http_server.h"

namespace halcyra::test_support {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
// None when the file cannot be opened.
std::optional<std::string> try_read_file(const std::filesystem::path& path);

// Runs ffmpeg quietly with these arguments (a shell word list) and waits for it.
void run_ffmpeg(std::string_view args);

// `seconds` of a 440 Hz tone encoded as AAC-LC in ADTS frames.
std::string ffmpeg_adts(double seconds, int sample_rate = 44100, int channels = 2);

// Writes a finished HLS stream ("#EXT-X-ENDLIST") of AAC in TS segments:
// `dir`/index.m3u8 and `dir`/seg<N>.ts, each segment `segment_seconds` long.
void ffmpeg_finished_hls(const std::filesystem::path& dir, double seconds, double segment_seconds);

// ffmpeg writing a live HLS stream in real time (sliding window of 4 segments of 1 s) to
// `dir`/live.m3u8 and `dir`/live<N>.ts until destroyed.
class LiveHls {
 public:
  explicit LiveHls(std::filesystem::path dir);
  // The playlist and the names of the first `segments` segments it will write.
  static std::vector<std::string> names(int segments);
  ~LiveHls();
  LiveHls(const LiveHls&) = delete;
  LiveHls& operator=(const LiveHls&) = delete;
  // Waits until the playlist lists at least `count` segments; false after `timeout_ms`.
  bool wait_for_segments(int count, int timeout_ms) const;

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

// Serves `dir`/NAME at "/NAME" for each of `names`, read at each request (404 while missing),
// with the HLS content types: "application/vnd.apple.mpegurl" for .m3u8, "video/mp2t" for
// .ts, "audio/aac" for .aac.
void serve_files(HttpServer& server, const std::filesystem::path& dir,
                 const std::vector<std::string>& names);
// The names of every file in `dir`.
std::vector<std::string> file_names(const std::filesystem::path& dir);

}  // namespace halcyra::test_support
