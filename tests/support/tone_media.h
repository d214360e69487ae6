#pragma once
// Tone recordings in the formats a station sends, for decoding and streaming tests: made by
// ffmpeg, except HE-AAC, which ffmpeg cannot encode and fdk-aac's encoder makes. Failures
// throw std::runtime_error.

#include <string>
#include <string_view>
#include <vector>

namespace halcyra::test_support {

struct Tone {
  double seconds = 2;
  int sample_rate = 44100;
  int channels = 2;
  int frequency = 440;
};

// The tone encoded by ffmpeg with these output arguments, e.g. "-c:a libmp3lame -f mp3".
std::string ffmpeg_tone(std::string_view output_args, const Tone& tone = {});

// The tone in a stream of ffmpeg's channel layout `layout` ("5.1", "4.0", "mono"), heard
// only in its channel `channel` ("FC"); every other channel is silent.
std::string ffmpeg_tone_in_channel(std::string_view output_args, std::string_view layout,
                                   std::string_view channel, const Tone& tone = {});

// `media` decoded by ffmpeg to interleaved f32 with `channels` channels, mixed by ffmpeg's
// standard matrix where it has more.
std::vector<float> ffmpeg_decode_f32(std::string_view media, int channels);

// The ffmpeg output arguments of the formats the tests use.
namespace tone_format {
inline constexpr std::string_view MP3 = "-c:a libmp3lame -b:a 128k -f mp3";
inline constexpr std::string_view AAC_LC = "-c:a aac -b:a 96k -f adts";
inline constexpr std::string_view VORBIS = "-c:a libvorbis -q:a 4 -f ogg";
inline constexpr std::string_view FLAC = "-c:a flac -f flac";
inline constexpr std::string_view WAV = "-c:a pcm_s16le -f wav";
}  // namespace tone_format

// The tone as HE-AAC (AAC-LC core at half the rate plus SBR) in ADTS frames, from
// fdk-aac's encoder at 48 kbit/s.
std::string fdk_he_aac_adts(const Tone& tone = {});

}  // namespace halcyra::test_support
