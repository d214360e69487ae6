/*
 * Makes test audio. The ffmpeg helpers work in a TempDir that is removed on return: they either
 * render a generated sine tone or decode bytes that are given, and they read back the resulting
 * file. fdk_he_aac_adts computes 16-bit sine samples itself and feeds them one frame at a time to
 * fdk-aac's encoder. An Encoder wrapper closes the encoder handle on every exit. After the last
 * frame it flushes until the encoder reports end of stream.
 */
#include "support/tone_media.h"

#include <fdk-aac/aacenc_lib.h>
#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "support/hls_media.h"

namespace halcyra::test_support {

std::string ffmpeg_tone(std::string_view output_args, const Tone& tone) {
  TempDir dir;
  const auto out = dir.path() / "tone";
  // The lavfi sine source makes the tone, and -ac sets the channel count of the output. The output
  // path is single-quoted inside the argument string.
  run_ffmpeg(fmt::format("-f lavfi -i sine=frequency={}:sample_rate={}:duration={} -ac {} {} '{}'",
                         tone.frequency, tone.sample_rate, tone.seconds, tone.channels, output_args,
                         out.string()));
  return read_file(out);
}

std::string ffmpeg_tone_in_channel(std::string_view output_args, std::string_view layout,
                                   std::string_view channel, const Tone& tone) {
  TempDir dir;
  const auto out = dir.path() / "tone";
  // The pan filter routes input channel c0 to `channel` of `layout`, so every other channel of the
  // layout stays silent; e.g. "pan=5.1|FC=c0".
  run_ffmpeg(fmt::format(
      "-f lavfi -i sine=frequency={}:sample_rate={}:duration={} -af 'pan={}|{}=c0' {} '{}'",
      tone.frequency, tone.sample_rate, tone.seconds, layout, channel, output_args, out.string()));
  return read_file(out);
}

std::vector<float> ffmpeg_decode_f32(std::string_view media, int channels) {
  TempDir dir;
  const auto in = dir.path() / "in";
  const auto out = dir.path() / "out";
  {
    std::ofstream file(in, std::ios::binary);
    file.write(media.data(), static_cast<std::streamsize>(media.size()));
  }
  run_ffmpeg(fmt::format("-i '{}' -ac {} -f f32le '{}'", in.string(), channels, out.string()));
  const std::string bytes = read_file(out);
  // The integer division drops trailing bytes that do not make a whole float. memcpy copies the
  // bytes into properly aligned floats.
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

namespace {

// Owns the encoder handle. The destructor closes it even when set or encode throws.
struct Encoder {
  HANDLE_AACENCODER handle = nullptr;
  ~Encoder() { aacEncClose(&handle); }

  void set(AACENC_PARAM param, UINT value) {
    if (aacEncoder_SetParam(handle, param, value) != AACENC_OK)
      throw std::runtime_error(fmt::format("aacEncoder_SetParam {:#x}", int(param)));
  }

  // Encodes `count` interleaved samples (-1 flushes); appends the output, false at the end.
  bool encode(INT_PCM* pcm, int count, std::string& out) {
    // The output buffer for one encode call.
    std::vector<UCHAR> bits(8192);
    void* in_bufs[] = {pcm};
    INT in_ids[] = {IN_AUDIO_DATA};
    // For a flush `count` is -1. The input size is clamped to 0, and a null input descriptor is
    // passed.
    INT in_sizes[] = {std::max(count, 0) * int(sizeof(INT_PCM))};
    INT in_el_sizes[] = {sizeof(INT_PCM)};
    void* out_bufs[] = {bits.data()};
    INT out_ids[] = {OUT_BITSTREAM_DATA};
    INT out_sizes[] = {int(bits.size())};
    INT out_el_sizes[] = {1};
    AACENC_BufDesc in_desc{1, in_bufs, in_ids, in_sizes, in_el_sizes};
    AACENC_BufDesc out_desc{1, out_bufs, out_ids, out_sizes, out_el_sizes};
    // numInSamples counts interleaved samples over all channels.
    AACENC_InArgs in_args{count, 0};
    AACENC_OutArgs out_args{};
    const AACENC_ERROR e =
        aacEncEncode(handle, count < 0 ? nullptr : &in_desc, &out_desc, &in_args, &out_args);
    // Returned only after a flush has emptied the encoder; the flush loop below stops on it.
    if (e == AACENC_ENCODE_EOF) return false;
    if (e != AACENC_OK) throw std::runtime_error(fmt::format("aacEncEncode {:#x}", int(e)));
    out.append(reinterpret_cast<const char*>(bits.data()), std::size_t(out_args.numOutBytes));
    return true;
  }
};

}  // namespace

std::string fdk_he_aac_adts(const Tone& tone) {
  Encoder encoder;
  if (aacEncOpen(&encoder.handle, 0, UINT(tone.channels)) != AACENC_OK)
    throw std::runtime_error("aacEncOpen");
  // AOT_SBR selects HE-AAC.
  encoder.set(AACENC_AOT, AOT_SBR);
  encoder.set(AACENC_SAMPLERATE, UINT(tone.sample_rate));
  // Any channel count other than 1 gets stereo mode.
  encoder.set(AACENC_CHANNELMODE, tone.channels == 1 ? MODE_1 : MODE_2);
  encoder.set(AACENC_BITRATE, 48000);
  encoder.set(AACENC_TRANSMUX, TT_MP4_ADTS);
  // A call with every argument null applies the parameters set above. Only after this does
  // aacEncInfo report the frame length.
  if (aacEncEncode(encoder.handle, nullptr, nullptr, nullptr, nullptr) != AACENC_OK)
    throw std::runtime_error("aacEncEncode init");
  AACENC_InfoStruct info{};
  if (aacEncInfo(encoder.handle, &info) != AACENC_OK) throw std::runtime_error("aacEncInfo");

  // Interleaved samples per input frame; e.g. frameLength 2048 in stereo gives 4096.
  const int frame = int(info.frameLength) * tone.channels;
  // Samples per channel; e.g. 2 s at 44100 Hz gives 88200.
  const auto total = static_cast<long>(tone.seconds * tone.sample_rate);
  std::vector<INT_PCM> pcm(static_cast<std::size_t>(frame));
  std::string out;
  long at = 0;
  for (; at < total; at += info.frameLength) {
    for (int i = 0; i < frame; ++i) {
      // i / channels turns the interleaved index into a sample number, so every channel of one
      // instant gets the same value. Samples past `total` pad the last frame with silence.
      const long n = at + i / tone.channels;
      const double t = double(n) / tone.sample_rate;
      // A sine with a peak of 16000.
      pcm[std::size_t(i)] =
          n < total
              ? INT_PCM(std::lround(16000 * std::sin(2 * std::numbers::pi * tone.frequency * t)))
              : 0;
    }
    encoder.encode(pcm.data(), frame, out);
  }
  // Flushes with count -1 until end of stream, appending the final frames the encoder held back.
  while (encoder.encode(nullptr, -1, out)) {
  }
  return out;
}

}  // namespace halcyra::test_support
