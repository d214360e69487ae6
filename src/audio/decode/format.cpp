/*
 * Checks a stream's declared or decoded format against the bounds in format.h before any of its
 * samples are kept.
 */
#include "audio/decode/format.h"

#include <fmt/format.h>

namespace halcyra::audio::decode {

Result<void> check_format(std::int64_t rate, std::int64_t channels) {
  // A rate of 0 is exempt because it is not known yet. Channels of 0 pass because only negative
  // counts and counts over MAX_CHANNELS fail.
  if (rate != 0 && (rate < MIN_SAMPLE_RATE || rate > MAX_SAMPLE_RATE))
    return fail(Error::other(fmt::format("the stream's sample rate of {} Hz is outside {} to {} Hz",
                                         rate, MIN_SAMPLE_RATE, MAX_SAMPLE_RATE)));
  if (channels < 0 || channels > MAX_CHANNELS)
    return fail(Error::other(
        fmt::format("the stream has {} channels, more than {}", channels, MAX_CHANNELS)));
  return {};
}

}  // namespace halcyra::audio::decode
