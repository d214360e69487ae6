#pragma once
// The stream formats the engine plays. A header may declare any rate or channel count; a
// format outside these bounds is refused before any of its samples is kept.

#include <cstdint>

#include "error/error.h"

namespace halcyra::audio::decode {

inline constexpr std::int64_t MIN_SAMPLE_RATE = 8'000;
inline constexpr std::int64_t MAX_SAMPLE_RATE = 384'000;
inline constexpr std::int64_t MAX_CHANNELS = 8;

// Fails with a message that names what is out of bounds ("the stream's sample rate of
// 20000000 Hz is outside 8000 to 384000 Hz"). A rate or channel count of 0 is not known
// yet and passes.
Result<void> check_format(std::int64_t rate, std::int64_t channels);

}  // namespace halcyra::audio::decode
