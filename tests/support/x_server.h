#pragma once
// A private X server for one test: Xvfb on a display number it picks itself, with DISPLAY
// naming it while the object lives. Failures to start throw std::runtime_error.
//
//   XServer x;                                  // clients started from now on use it
//   Frame frame = x.capture({0, 0, 350, 566});  // what the screen shows there
//   frame.at(10, 10);

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/scoped_env.h"

namespace halcyra::test_support {

struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// Pixels taken from the screen, 8-bit RGB, rows top to bottom.
struct Frame {
  int width = 0, height = 0;
  std::string rgb;

  std::array<std::uint8_t, 3> at(int x, int y) const;
  // Writes the frame as a PNG file (by ffmpeg).
  void save_png(const std::filesystem::path& path) const;
};

class XServer {
 public:
  // A 1280 × 800 screen of 24-bit colour.
  XServer();
  // Stops the server and restores DISPLAY.
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":<n>".
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }
  // What the screen shows in `area` now (by ffmpeg's x11grab).
  Frame capture(const ScreenArea& area) const;

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::optional<ScopedEnv> env_;
};

// openbox managing an X server's screen while the object lives: reparenting, placing,
// stacking and moving windows as a user's desktop does. Failures to start throw
// std::runtime_error.
class Openbox {
 public:
  // Returns once openbox has announced itself on the root window.
  explicit Openbox(const XServer& server);
  // Stops openbox; windows it managed stay, unmanaged.
  ~Openbox();
  Openbox(const Openbox&) = delete;
  Openbox& operator=(const Openbox&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace halcyra::test_support
