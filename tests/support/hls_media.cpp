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

namespace halcyra::test_support {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "halcyra-hls.XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void run_ffmpeg(std::string_view args) {
  const std::string command =
      fmt::format("ffmpeg -nostdin -hide_banner -loglevel error -y {}", args);
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string ffmpeg_adts(double seconds, int sample_rate, int channels) {
  TempDir dir;
  const fs::path out = dir.path() / "tone.aac";
  run_ffmpeg(
      fmt::format("-f lavfi -i sine=frequency=440:sample_rate={}:duration={} -ac {} "
                  "-c:a aac -b:a 96k -f adts '{}'",
                  sample_rate, seconds, channels, out.string()));
  return read_file(out);
}

void ffmpeg_finished_hls(const fs::path& dir, double seconds, double segment_seconds) {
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
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re", "-f",
           "lavfi", "-i", source.c_str(), "-ac", "2", "-c:a", "aac", "-b:a", "96k", "-f", "hls",
           "-hls_time", "1", "-hls_list_size", "4", "-hls_flags", "delete_segments+temp_file",
           "-hls_segment_filename", segments.c_str(), playlist.c_str(), nullptr);
    _exit(127);
  }
}

LiveHls::~LiveHls() {
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

bool LiveHls::wait_for_segments(int count, int timeout_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code missing;
    if (fs::exists(dir_ / "live.m3u8", missing)) {
      const std::string text = read_file(dir_ / "live.m3u8");
      int segments = 0;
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

}  // namespace halcyra::test_support
