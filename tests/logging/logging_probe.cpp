// Starts logging as the program does and writes a fixed set of records, the first one
// carrying the marker given as the argument.
#include "logging/logging.h"

int main(int argc, char** argv) {
  using halcyra::logging::get;
  halcyra::logging::init();
  get("halcyra::audio")->info("run {}", argc > 1 ? argv[1] : "");
  get("halcyra::audio")->debug("stopping session {}", 1);
  get("halcyra::audio::media")->info("media info");
  get("halcyra::audio::media")->error("media error");
  get("halcyra::settings")->warn("first line\nsecond line");
  return 0;
}
