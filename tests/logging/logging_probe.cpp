// Starts logging as the program does and writes a fixed set of records, the first one
// carrying the marker given as the argument. With the marker "muted", descriptor 2 points
// at /dev/null meanwhile, as a library call on another thread may leave it. With
// "hold:FILE" it creates FILE once its records are written, waits until FILE is gone (10 s
// at most), writes "hold ends" and exits: a run that keeps writing its log meanwhile.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include "logging/logging.h"

int main(int argc, char** argv) {
  using halcyra::logging::get;
  halcyra::logging::init();
  halcyra::logging::open_file();
  const std::string_view marker = argc > 1 ? argv[1] : "";
  if (marker == "muted") ::dup2(::open("/dev/null", O_WRONLY), 2);
  get("halcyra::audio")->info("run {}", marker);
  get("halcyra::audio")->debug("stopping session {}", 1);
  get("halcyra::audio::media")->info("media info");
  get("halcyra::audio::media")->error("media error");
  get("halcyra::settings")->warn("first line\nsecond line");
  if (marker.starts_with("hold:")) {
    const std::filesystem::path held(marker.substr(5));
    std::ofstream{held};
    for (int i = 0; i < 1000 && std::filesystem::exists(held); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    get("halcyra::audio")->info("hold ends");
  }
  return 0;
}
