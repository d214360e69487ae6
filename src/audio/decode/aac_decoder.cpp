/*
 * Feeds ADTS bytes to the FDK AAC decoder and turns each decoded frame into float samples for a
 * PcmSink. `open` makes the library handle and caps its output at two channels. `feed` appends
 * bytes to `input_`, lets the library take what it will with aacDecoder_Fill, then decodes frames
 * until the library wants more bits, passing each good frame through `push_frame`. `read_` and
 * `since_frame_` persist between calls: the first marks how much of `input_` the library has
 * taken, and the second counts bytes taken since the last good frame, which decides when the
 * stream is refused as not AAC.
 */
#include "audio/decode/aac_decoder.h"

#include <fdk-aac/aacdecoder_lib.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "logging/logging.h"

namespace halcyra::audio::decode {

namespace {

// Room for one decoded frame of 16-bit samples with all channels interleaved. It is also the size
// of the float buffer, so `push_frame` never hands over more than this many samples.
constexpr std::size_t PCM_SAMPLES = 16'384;
// 1 MiB, the limit for bytes waiting untaken and for bytes taken without a decoded frame. Past
// either one, the stream is refused as not AAC.
constexpr std::size_t MAX_WITHOUT_FRAME = 1'048'576;

struct Description {
  unsigned code;
  std::string_view text;
};

// Worded after the library's own error enumeration in aacdecoder_lib.h.
constexpr std::array DESCRIPTIONS{
    Description{AAC_DEC_OK, "no error occurred"},
    Description{AAC_DEC_OUT_OF_MEMORY, "out of memory"},
    Description{AAC_DEC_UNKNOWN, "unknown error condition, or an error from another module"},
    Description{AAC_DEC_TRANSPORT_SYNC_ERROR, "the transport decoder had synchronization problems"},
    Description{AAC_DEC_NOT_ENOUGH_BITS, "the input buffer ran out of bits"},
    Description{AAC_DEC_INVALID_HANDLE, "the decoder handle is invalid"},
    Description{AAC_DEC_UNSUPPORTED_AOT, "the audio object type is not supported"},
    Description{AAC_DEC_UNSUPPORTED_FORMAT, "the bitstream format is not supported"},
    Description{AAC_DEC_UNSUPPORTED_ER_FORMAT, "the error resilience tool format is not supported"},
    Description{AAC_DEC_UNSUPPORTED_EPCONFIG, "the error protection format is not supported"},
    Description{AAC_DEC_UNSUPPORTED_MULTILAYER,
                "more than one layer for AAC scalable is not supported"},
    Description{AAC_DEC_UNSUPPORTED_CHANNELCONFIG, "the channel configuration is not supported"},
    Description{AAC_DEC_UNSUPPORTED_SAMPLINGRATE, "the sample rate is not supported"},
    Description{AAC_DEC_INVALID_SBR_CONFIG, "the SBR configuration is not supported"},
    Description{AAC_DEC_SET_PARAM_FAIL, "the parameter could not be set"},
    Description{AAC_DEC_NEED_TO_RESTART,
                "the decoder needs to be restarted for a configuration change"},
    Description{AAC_DEC_OUTPUT_BUFFER_TOO_SMALL, "the output buffer is too small"},
    Description{AAC_DEC_TRANSPORT_ERROR, "the transport decoder encountered an unexpected error"},
    Description{AAC_DEC_PARSE_ERROR, "error while parsing the bitstream"},
    Description{AAC_DEC_UNSUPPORTED_EXTENSION_PAYLOAD,
                "the extension payload type is not supported"},
    Description{AAC_DEC_DECODE_FRAME_ERROR, "a parsed bitstream value is out of range"},
    Description{AAC_DEC_CRC_ERROR, "the embedded CRC did not match"},
    Description{AAC_DEC_INVALID_CODE_BOOK, "an invalid codebook was signaled"},
    Description{AAC_DEC_UNSUPPORTED_PREDICTION,
                "a predictor was found, which AAC Low Complexity does not support"},
    Description{AAC_DEC_UNSUPPORTED_CCE, "an unsupported CCE element was found"},
    Description{AAC_DEC_UNSUPPORTED_LFE, "an unsupported LFE element was found"},
    Description{AAC_DEC_UNSUPPORTED_GAIN_CONTROL_DATA, "gain control data is not supported"},
    Description{AAC_DEC_UNSUPPORTED_SBA, "SBA is not supported"},
    Description{AAC_DEC_TNS_READ_ERROR, "error while reading TNS data"},
    Description{AAC_DEC_RVLC_ERROR, "error while decoding error resilient data"},
    Description{AAC_DEC_ANC_DATA_ERROR, "error in the ancillary data handling"},
    Description{AAC_DEC_TOO_SMALL_ANC_BUFFER, "the ancillary data buffer is too small"},
    Description{AAC_DEC_TOO_MANY_ANC_ELEMENTS, "too many ancillary data elements"},
};

Error not_aac() {
  return Error::other("the stream isn't AAC audio");
}

// Prefixes the description so that every library failure reads "AAC: ...".
Error aac_error(unsigned code) {
  return Error::other("AAC: " + aac_error_description(code));
}

}  // namespace

// Linear search over the table. A code absent from it, such as 0x9999, gives "unknown error
// 0x9999" through the {:#x} format.
std::string aac_error_description(unsigned code) {
  const auto* found = std::ranges::find(DESCRIPTIONS, code, &Description::code);
  if (found != DESCRIPTIONS.end()) return std::string(found->text);
  return fmt::format("unknown error {:#x}", code);
}

// Deleter of `handle_`, so the library handle is closed together with the decoder that owns it.
void AacDecoder::Close::operator()(AAC_DECODER_INSTANCE* handle) const {
  aacDecoder_Close(handle);
}

// Both buffers are sized once here, and DecodeFrame and `push_frame` rely on their length staying
// PCM_SAMPLES.
AacDecoder::AacDecoder(AAC_DECODER_INSTANCE* handle)
    : handle_(handle), pcm_(PCM_SAMPLES), out_(PCM_SAMPLES) {}

Result<AacDecoder> AacDecoder::open() {
  // ADTS transport with one layer.
  HANDLE_AACDECODER handle = aacDecoder_Open(TT_MP4_ADTS, 1);
  if (handle == nullptr) return fail(Error::other("AAC: the decoder could not be opened"));
  // The handle is wrapped before it is configured, so a failed SetParam still closes it when
  // `decoder` goes out of scope.
  AacDecoder decoder(handle);
  if (const auto e = aacDecoder_SetParam(handle, AAC_PCM_MAX_OUTPUT_CHANNELS, 2); e != AAC_DEC_OK)
    return fail(aac_error(e));
  return decoder;
}

Result<void> AacDecoder::push_frame(PcmSink& sink) {
  const CStreamInfo* info = aacDecoder_GetStreamInfo(handle_.get());
  // The stream info describes the frame just decoded, and negative fields clamp to 0. Example: a
  // stereo frame of 1024 samples gives count 2048, well under PCM_SAMPLES; the min only keeps a
  // larger product inside the buffers.
  const auto rate = static_cast<std::uint32_t>(std::max(info->sampleRate, 0));
  const auto frame = static_cast<std::size_t>(std::max(info->frameSize, 0));
  const auto channels = static_cast<std::uint16_t>(std::clamp(info->numChannels, 0, 0xFFFF));
  const std::size_t count = std::min(PCM_SAMPLES, frame * channels);
  // Scales 16-bit samples into [-1, 1): 32767 becomes about 0.99997 and -32768 becomes -1.
  std::transform(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(count), out_.begin(),
                 [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
  // Nothing is pushed until the library reports a nonzero rate and channel count; PcmSink would
  // drop such samples anyway.
  if (rate == 0 || channels == 0) return {};
  return sink.push(std::span(out_).first(count), rate, channels);
}

// Keeps the untaken bytes from earlier calls at the front of `input_` and appends the new ones. It
// then loops: fill, decode every frame now available, and fill again while the library keeps
// taking bytes.
Result<void> AacDecoder::feed(std::span<const std::byte> bytes, PcmSink& sink) {
  // What the library took in earlier calls goes now, once per call, so that one large feed
  // costs time in proportion to its size.
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(read_));
  read_ = 0;
  input_.insert(input_.end(), bytes.begin(), bytes.end());
  for (;;) {
    const std::size_t waiting = input_.size() - read_;
    if (waiting == 0) return {};
    auto* data = reinterpret_cast<UCHAR*>(input_.data() + read_);
    // Fill takes a UINT count, so a larger backlog is offered in pieces of UINT_MAX over later
    // turns of the loop.
    const auto size = static_cast<UINT>(std::min<std::size_t>(waiting, UINT_MAX));
    UINT left = size;
    // The library sets `left` to the number of bytes it did not take.
    if (const auto e = aacDecoder_Fill(handle_.get(), &data, &size, &left); e != AAC_DEC_OK)
      return fail(aac_error(e));
    const UINT consumed = size - left;
    read_ += consumed;
    since_frame_ += consumed;

    for (;;) {
      const AAC_DECODER_ERROR e =
          aacDecoder_DecodeFrame(handle_.get(), pcm_.data(), static_cast<INT>(pcm_.size()), 0);
      // These two codes mean the library needs more input, not that the stream is bad, so decoding
      // leaves to fill again.
      if (e == AAC_DEC_TRANSPORT_SYNC_ERROR || e == AAC_DEC_NOT_ENOUGH_BITS) break;
      if (e != AAC_DEC_OK) {
        logging::logger<"halcyra::audio::decode">().debug("AAC frame skipped: {}",
                                                          aac_error_description(e));
        // A bad frame is used up; the frames behind it are still waiting in the library.
        if (IS_DECODE_ERROR(e)) continue;
        // Any other failure that is not a decode error ends decoding for this fill. The outer loop
        // fills again only if bytes were taken.
        break;
      }
      // A good frame resets the not-AAC counter.
      since_frame_ = 0;
      if (auto pushed = push_frame(sink); !pushed) return pushed;
    }

    // Nothing was taken, so another turn would spin: return and wait for the next feed. The stream
    // is refused once more than MAX_WITHOUT_FRAME untaken bytes are waiting.
    if (consumed == 0) {
      if (input_.size() - read_ > MAX_WITHOUT_FRAME) return fail(not_aac());
      return {};
    }
    // The library skips what it cannot sync to, so noise never piles up in `input_`: it
    // counts as not AAC once the library took more than 1 MiB without one decoded frame.
    // Counted as taken, not as fed: a large feed may hold a frame after a long prefix.
    if (since_frame_ > MAX_WITHOUT_FRAME) return fail(not_aac());
  }
}

}  // namespace halcyra::audio::decode
