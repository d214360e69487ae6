#include "support/x_server.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/hls_media.h"
#include "support/process.h"

namespace halcyra::test_support {

std::array<std::uint8_t, 3> Frame::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height)
    throw std::out_of_range(fmt::format("pixel ({}, {}) outside {} × {}", x, y, width, height));
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
  return {static_cast<std::uint8_t>(rgb[i]), static_cast<std::uint8_t>(rgb[i + 1]),
          static_cast<std::uint8_t>(rgb[i + 2])};
}

void Frame::save_png(const std::filesystem::path& path) const {
  TempDir dir;
  const auto raw = dir.path() / "frame.rgb";
  std::FILE* out = std::fopen(raw.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + raw.string());
  std::fwrite(rgb.data(), 1, rgb.size(), out);
  std::fclose(out);
  run_ffmpeg(fmt::format("-f rawvideo -pix_fmt rgb24 -video_size {}x{} -i '{}' -frames:v 1 '{}'",
                         width, height, raw.string(), path.string()));
}

namespace {

// A child that dies with the test, its standard streams on /dev/null; 0 in the child.
pid_t fork_quiet_child() {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
  }
  return pid;
}

}  // namespace

XServer::XServer() {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork_quiet_child();
  if (pid_ == 0) {
    // -displayfd writes the number of the display it found free to this descriptor.
    ::dup2(ready[1], 3);
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             "-noreset", nullptr);
    ::_exit(127);
  }
  ::close(ready[1]);
  std::string number;
  pollfd fd{ready[0], POLLIN, 0};
  while (!number.ends_with('\n') && ::poll(&fd, 1, 10'000) == 1) {
    char c;
    if (::read(ready[0], &c, 1) != 1) break;
    number += c;
  }
  ::close(ready[0]);
  if (!number.ends_with('\n')) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    throw std::runtime_error("Xvfb did not start");
  }
  number.pop_back();
  display_ = ":" + number;
  env_.emplace("DISPLAY", display_);
}

XServer::~XServer() {
  env_.reset();
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

Frame XServer::capture(const ScreenArea& area) const {
  TempDir dir;
  const auto raw = dir.path() / "frame.rgb";
  run_ffmpeg(fmt::format(
      "-f x11grab -draw_mouse 0 -video_size {}x{} -i '{}+{},{}' -frames:v 1 -f rawvideo "
      "-pix_fmt rgb24 '{}'",
      area.width, area.height, display_, area.x, area.y, raw.string()));
  Frame frame{area.width, area.height, read_file(raw)};
  if (frame.rgb.size() != static_cast<std::size_t>(area.width) * area.height * 3)
    throw std::runtime_error("x11grab gave a frame of the wrong size");
  return frame;
}

Openbox::Openbox(const XServer& server) {
  pid_ = fork_quiet_child();
  if (pid_ == 0) {
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::execlp("openbox", "openbox", "--sm-disable", nullptr);
    ::_exit(127);
  }
  // An EWMH window manager names its check window on the root once it manages the screen.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const ProcessResult root =
        run_process({"xprop", "-display", server.display(), "-root", "_NET_SUPPORTING_WM_CHECK"},
                    {}, std::chrono::seconds(10));
    const auto lines = root.texts();
    if (!lines.empty() && lines[0].find("window id") != std::string::npos) return;
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_ || std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      throw std::runtime_error("openbox did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Openbox::~Openbox() {
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace halcyra::test_support
