#pragma once
// AAC in ADTS frames, decoded with the FDK AAC library to at most two channels.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/decode/pcm_sink.h"
#include "error/error.h"

struct AAC_DECODER_INSTANCE;

namespace halcyra::audio::decode {

// The library's description of one of its error codes; unknown codes are named by number.
std::string aac_error_description(unsigned code);

class AacDecoder {
 public:
  // Fails with "AAC: ..." when the library cannot open or configure a decoder.
  static Result<AacDecoder> open();

  AacDecoder(AacDecoder&&) noexcept = default;
  AacDecoder& operator=(AacDecoder&&) noexcept = default;

  // Decodes every complete frame the bytes so far allow and pushes the samples into `sink`.
  // Bad frames are skipped; fails when the sink fails, the library refuses its input, or
  // ("the stream isn't AAC audio") when more than 1 MiB waits that the library takes no more
  // of, or the library took more than 1 MiB without one decodable frame. Time grows linearly
  // with input.
  Result<void> feed(std::span<const std::byte> bytes, PcmSink& sink);

 private:
  struct Close {
    void operator()(AAC_DECODER_INSTANCE* handle) const;
  };
  explicit AacDecoder(AAC_DECODER_INSTANCE* handle);
  // Converts the frame just decoded and pushes it.
  Result<void> push_frame(PcmSink& sink);

  std::unique_ptr<AAC_DECODER_INSTANCE, Close> handle_;
  std::vector<std::byte> input_;  // from `read_` on not yet taken by the library
  std::size_t read_ = 0;
  std::vector<std::int16_t> pcm_;
  std::vector<float> out_;
  std::size_t since_frame_ = 0;  // bytes the library took since the last decoded frame
};

}  // namespace halcyra::audio::decode
