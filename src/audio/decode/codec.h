#pragma once
// Which decoder a plain stream goes to.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace halcyra::audio::decode {

enum class Codec {
  Aac,    // the FDK AAC decoder on ADTS frames
  Other,  // the media decoding layer
};

// "Aac" or "Other", as the log writes it.
std::string_view codec_name(Codec codec);

// True when the bytes hold two ADTS frames in a row at the first plausible frame header.
bool looks_like_adts(std::span<const std::byte> probe);

// By the content type first ("aac" → Aac; "mpeg", "ogg", "flac" → Other, case-insensitive),
// else by the ADTS test on the stream's first bytes.
Codec choose_codec(std::optional<std::string_view> content_type, std::span<const std::byte> probe);

}  // namespace halcyra::audio::decode
