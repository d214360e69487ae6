/*
 * Runs the decoding loop of a plain stream. AAC reads the source in fixed blocks and feeds an
 * AacDecoder. Every other codec probes a media::Container, checks the declared format, and then
 * sends packets of the default track to a media::Decoder, draining every frame each packet yields.
 * Both loops look at `sink.check()` before each read, end with `sink.flush()` at the stream's end,
 * and let the sink's stop or no-audio failure take precedence over a read failure.
 */
#include "audio/decode/decode_stream.h"

#include <array>

#include "audio/decode/aac_decoder.h"
#include "audio/decode/format.h"
#include "logging/logging.h"

namespace halcyra::audio::decode {

namespace {

// Bytes read from the source for each feed of the AAC decoder.
constexpr std::size_t AAC_READ_SIZE = 8192;

Result<void> decode_aac(media::ByteSource& source, PcmSink& sink) {
  auto decoder = AacDecoder::open();
  if (!decoder) return fail(std::move(decoder.error()));
  std::array<std::byte, AAC_READ_SIZE> buffer;
  for (;;) {
    // Checked before each read, so a stop or the no-audio limit ends the loop even while bytes
    // keep arriving.
    if (auto going = sink.check(); !going) return going;
    auto got = source.read(buffer);
    // `sink.reason` returns Stopped or the no-audio failure instead when one of those is why the
    // read failed.
    if (!got) return fail(sink.reason(std::move(got.error()).context("reading stream")));
    // A read of 0 is the end of the stream, so whatever is buffered is handed over.
    if (*got == 0) return sink.flush();
    if (auto fed = decoder->feed(std::span(buffer).first(*got), sink); !fed) return fed;
  }
}

Result<void> decode_other(media::ByteSource& source, const std::optional<std::string>& hint,
                          PcmSink& sink) {
  auto container = media::Container::probe(source, hint);
  if (!container)
    return fail(
        sink.reason(std::move(container.error().error).context("unsupported stream format")));
  const auto track = container->default_track();
  if (!track) return fail(Error::other("no audio track"));
  const auto declared = container->declared_format(*track);
  // Refuses an out-of-bounds format declared by the header before anything is decoded; a rate of 0
  // is unknown and passes.
  if (auto playable = check_format(declared.rate, declared.channels); !playable) return playable;
  auto decoder = media::Decoder::open(*container, *track);
  if (!decoder) return fail(std::move(decoder.error().error).context("unsupported codec"));

  for (;;) {
    if (auto going = sink.check(); !going) return going;
    auto packet = container->next_packet();
    if (!packet) {
      auto& e = packet.error();
      // When the container asks for a reset, the decoder is reset and reading goes on with the
      // next packet.
      if (e.kind == media::ErrorKind::ResetRequired) {
        if (auto reset = decoder->reset(); !reset)
          return fail(std::move(reset.error().error).context("decoding stream"));
        continue;
      }
      // A stream that ends unexpectedly counts as a normal end, with the buffered samples handed
      // over.
      if (e.kind == media::ErrorKind::UnexpectedEnd) return sink.flush();
      return fail(sink.reason(std::move(e.error).context("reading stream")));
    }
    if (packet->track() != *track) continue;

    auto sent = decoder->send(*packet);
    // Drains every frame the packet produced. An empty optional from receive means the decoder
    // wants the next packet, and a failed receive is handled like a failed send below.
    for (bool more = sent.has_value(); more;) {
      auto pcm = decoder->receive();
      if (!pcm) {
        sent = std::unexpected(std::move(pcm.error()));
        break;
      }
      more = pcm->has_value();
      if (more) {
        if (auto pushed = sink.push((*pcm)->samples, (*pcm)->rate, (*pcm)->channels); !pushed)
          return pushed;
      }
    }
    if (!sent) {
      auto& e = sent.error();
      if (e.kind == media::ErrorKind::DecodeError) {
        logging::logger<"halcyra::audio::decode">().debug("frame skipped: {}", e.error.full());
        // A bad frame is logged and skipped, and reading goes on.
        continue;
      }
      if (e.kind == media::ErrorKind::UnexpectedEnd) return sink.flush();
      return fail(std::move(e.error).context("decoding stream"));
    }
  }
}

}  // namespace

Result<void> decode_stream(Codec codec, media::ByteSource& source,
                           const std::optional<std::string>& extension_hint, PcmSink& sink) {
  if (codec == Codec::Aac) return decode_aac(source, sink);
  return decode_other(source, extension_hint, sink);
}

}  // namespace halcyra::audio::decode
