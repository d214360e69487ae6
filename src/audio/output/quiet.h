#pragma once
// Keeps the sound libraries' own diagnostics off standard error.

#include <utility>

namespace halcyra::audio::output::detail {

// Installs message hooks that drop ALSA's and JACK's diagnostics. Safe to call again.
void silence_library_messages();

// Points file descriptor 2 at /dev/null while it lives, for calls that print directly
// (PortAudio's own checks). What another thread writes to standard error meanwhile is
// lost too (the log's records are not: they go to a copy of it), so keep the scope to the
// library call.
class StderrMuted {
 public:
  StderrMuted();
  ~StderrMuted();
  StderrMuted(const StderrMuted&) = delete;
  StderrMuted& operator=(const StderrMuted&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace halcyra::audio::output::detail
