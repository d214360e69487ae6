// Starts logging as the program does and writes a fixed set of records, the first one
// carrying the marker given as the argument. With the marker "muted", descriptor 2 points
// at /dev/null meanwhile, as a library call on another thread may leave it.
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "logging/logging.h"

int main(int argc, char** argv) {
  using halcyra::logging::get;
  halcyra::logging::init();
  if (argc > 1 && std::string_view(argv[1]) == "muted") ::dup2(::open("/dev/null", O_WRONLY), 2);
  get("halcyra::audio")->info("run {}", argc > 1 ? argv[1] : "");
  get("halcyra::audio")->debug("stopping session {}", 1);
  get("halcyra::audio::media")->info("media info");
  get("halcyra::audio::media")->error("media error");
  get("halcyra::settings")->warn("first line\nsecond line");
  return 0;
}
