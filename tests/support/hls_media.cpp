/*
 * Shared file and media helpers for tests. They make temporary folders that are removed with the
 * object, read files, and run ffmpeg to produce AAC and HLS test media. LiveHls runs ffmpeg as a
 * child that keeps writing a live playlist in real time. serve_files routes each named file to an
 * HttpServer and reads the file on every request, so it always serves what is on disk at that
 * moment.
 */
#include "support/hls_media.h"

#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/process.h"

namespace halcyra::test_support {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "halcyra-hls.XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why it is given the string's own buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Errors are ignored so that the destructor cannot throw.
  fs::remove_all(path_, ignored);
}

std::optional<std::string> try_read_file(const fs::path& path) {
  // The file is read in binary mode so that media bytes pass through unchanged; a file that cannot
  // be opened gives none.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string read_file(const fs::path& path) {
  auto text = try_read_file(path);
  if (!text) throw std::runtime_error("cannot read " + path.string());
  return std::move(*text);
}

void run_ffmpeg(std::string_view args) {
  const std::string command =
      fmt::format("ffmpeg -nostdin -hide_banner -loglevel error -y {}", args);
  // Any nonzero status from the shell or ffmpeg throws.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string ffmpeg_adts(double seconds, int sample_rate, int channels) {
  // The temporary folder is removed on return, after its file has been read into memory.
  TempDir dir;
  const fs::path out = dir.path() / "tone.aac";
  run_ffmpeg(
      fmt::format("-f lavfi -i sine=frequency=440:sample_rate={}:duration={} -ac {} "
                  "-c:a aac -b:a 96k -f adts '{}'",
                  sample_rate, seconds, channels, out.string()));
  return read_file(out);
}

void ffmpeg_finished_hls(const fs::path& dir, double seconds, double segment_seconds) {
  // hls_list_size 0 keeps every segment in the playlist, and the vod type marks the list as
  // finished.
  run_ffmpeg(fmt::format(
      "-f lavfi -i sine=frequency=440:sample_rate=44100:duration={} -ac 2 "
      "-c:a aac -b:a 96k -f hls -hls_time {} -hls_list_size 0 "
      "-hls_playlist_type vod -hls_segment_filename '{}' '{}'",
      seconds, segment_seconds, (dir / "seg%d.ts").string(), (dir / "index.m3u8").string()));
}

LiveHls::LiveHls(fs::path dir) : dir_(std::move(dir)) {
  const std::string segments = (dir_ / "live%d.ts").string();
  const std::string playlist = (dir_ / "live.m3u8").string();
  const std::string source = "sine=frequency=440:sample_rate=44100";
  // -re paces the input in real time and produces 1 s segments. Old segments are deleted and the
  // playlist is written to a temporary file and renamed.
  pid_ = start_child({"ffmpeg",
                      "-nostdin",
                      "-hide_banner",
                      "-loglevel",
                      "error",
                      "-re",
                      "-f",
                      "lavfi",
                      "-i",
                      source,
                      "-ac",
                      "2",
                      "-c:a",
                      "aac",
                      "-b:a",
                      "96k",
                      "-f",
                      "hls",
                      "-hls_time",
                      "1",
                      "-hls_list_size",
                      "4",
                      "-hls_flags",
                      "delete_segments+temp_file",
                      "-hls_segment_filename",
                      segments,
                      playlist});
}

LiveHls::~LiveHls() {
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

std::vector<std::string> LiveHls::names(int segments) {
  // The result is the playlist followed by live0.ts … live{segments-1}.ts.
  std::vector<std::string> out{"live.m3u8"};
  for (int i = 0; i < segments; ++i) out.push_back(fmt::format("live{}.ts", i));
  return out;
}

bool LiveHls::wait_for_segments(int count, int timeout_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (const auto playlist = try_read_file(dir_ / "live.m3u8")) {
      const std::string& text = *playlist;
      int segments = 0;
      // Each #EXTINF tag is one segment; searching from at + 1 moves past the match just found.
      for (std::size_t at = text.find("#EXTINF"); at != std::string::npos;
           at = text.find("#EXTINF", at + 1)) {
        ++segments;
      }
      if (segments >= count) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void serve_files(HttpServer& server, const fs::path& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const fs::path file = dir / name;
    const std::string extension = file.extension().string();
    // A file that is neither .m3u8 nor .ts is served as audio/aac.
    const char* type = extension == ".m3u8" ? "application/vnd.apple.mpegurl"
                       : extension == ".ts" ? "video/mp2t"
                                            : "audio/aac";
    server.route("/" + name, [file, type](const Request&) {
      // ffmpeg may delete a segment at any moment: a missing file is a 404, never a throw.
      auto body = try_read_file(file);
      if (!body) return Reply::status(404);
      return Reply::ok(std::move(*body)).header("Content-Type", type);
    });
  }
}

std::vector<std::string> file_names(const fs::path& dir) {
  std::vector<std::string> out;
  // Directory order is unspecified, so callers that compare names should sort them first.
  for (const auto& entry : fs::directory_iterator(dir))
    out.push_back(entry.path().filename().string());
  return out;
}

}  // namespace halcyra::test_support
