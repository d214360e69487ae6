#pragma once
// A private Icecast server for tests, on a free 127.0.0.1 port with its own configuration
// and folders, whose mounts are fed live by ffmpeg; titles are set through its admin
// interface as a station's software would. Runs as "nobody" when the tests run as root.
// Failures throw std::runtime_error.
//
//   Icecast icecast({IcecastMount::tone("/live.mp3", "audio/mpeg", tone_format::MP3)});
//   icecast.set_title("/live.mp3", "Artist - Song");
//   run("halcyra --play " + icecast.url("/live.mp3"));

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/hls_media.h"

namespace halcyra::test_support {

struct IcecastMount {
  std::string name;          // "/live.mp3"
  std::string content_type;  // what the feeder announces; Icecast picks its format by it
  std::string input_args;    // ffmpeg input, e.g. a looped file
  std::string output_args;   // ffmpeg codec and muxer, e.g. tone_format::MP3
  std::string charset;       // of the ICY titles; empty: Icecast's default, ISO 8859-1
  // Bytes a new listener gets at once (0: none, it gets the stream from now on); none:
  // Icecast's default.
  std::optional<std::size_t> burst_size;
  // Set the moment the mount goes on air, so that even a listener that gets the stream from
  // its start hears it within a fraction of a second.
  std::string first_title;

  // An endless 440 Hz stereo tone at 44.1 kHz, encoded with `output_args`.
  static IcecastMount tone(std::string name, std::string content_type,
                           std::string_view output_args);
  // A file played in a loop and sent as it is, e.g. ADTS read as "aac", sent as "adts".
  static IcecastMount looped_file(std::string name, std::string content_type,
                                  const std::filesystem::path& file, std::string_view input_format,
                                  std::string_view output_format);
};

class Icecast {
 public:
  // Starts the server and one feeder per mount; returns once every mount is on air and has
  // its first title.
  explicit Icecast(std::vector<IcecastMount> mounts);
  // Stops the feeders and the server.
  ~Icecast();
  Icecast(const Icecast&) = delete;
  Icecast& operator=(const Icecast&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" + mount.
  std::string url(std::string_view mount) const;
  // Sets the mount's current title (UTF-8) through /admin/metadata. Listeners see it in
  // their next metadata block, in the mount's charset.
  void set_title(std::string_view mount, std::string_view title);

 private:
  void start();
  void stop();
  void start_server();
  void start_feeder(const IcecastMount& mount);
  bool on_air(std::string_view mount) const;

  TempDir dir_;
  std::vector<IcecastMount> mounts_;
  std::uint16_t port_ = 0;
  pid_t server_ = -1;
  std::vector<pid_t> feeders_;
};

// One GET to 127.0.0.1:`port` (HTTP/1.0) with optional basic credentials "user:password";
// returns the status code, or 0 when nothing answered within `timeout_ms`.
int local_get_status(std::uint16_t port, std::string_view target, std::string_view credentials = {},
                     int timeout_ms = 2000);

}  // namespace halcyra::test_support
