/*
 * Hooks that drop ALSA's and JACK's diagnostics, and a scope guard that points standard error at
 * /dev/null and later restores it from a copy of the old descriptor.
 */
#include "audio/output/quiet.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <unistd.h>

#include <cstdio>

namespace halcyra::audio::output::detail {

namespace {

void drop_alsa_message(const char*, int, const char*, int, const char*, ...) {}
void drop_jack_message(const char*) {}

}  // namespace

void silence_library_messages() {
  snd_lib_error_set_handler(drop_alsa_message);
  jack_set_error_function(drop_jack_message);
  jack_set_info_function(drop_jack_message);
}

StderrMuted::StderrMuted() {
  std::fflush(stderr);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  // The copy is close-on-exec so it does not leak into child processes; if /dev/null or the copy
  // cannot be opened, `saved_` stays -1, nothing is muted and the destructor does nothing.
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ >= 0) ::dup2(null, STDERR_FILENO);
  ::close(null);
}

StderrMuted::~StderrMuted() {
  if (saved_ < 0) return;
  // Flushed first so that anything buffered while muted goes to /dev/null and not to the restored
  // descriptor.
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

}  // namespace halcyra::audio::output::detail
