#pragma once
// The media decoding layer on FFmpeg: probes a container from a non-seekable byte source,
// gives its default audio track, decodes packets and converts them to interleaved f32.
// Contained: only the mp3, flac, ogg and wav demuxers and their audio decoders are used, and
// nothing here opens a file or URL by itself.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "error/error.h"

namespace halcyra::audio::media {

// The bytes the layer reads: `read` returns 0 at the end. Called on the decoding thread only.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual Result<std::size_t> read(std::span<std::byte> buffer) = 0;
};

enum class ErrorKind {
  ResetRequired,  // the track changed its parameters; reset the decoder and go on
  DecodeError,    // one bad packet; skip it
  UnexpectedEnd,  // the byte source ended (also inside a packet)
  Other,
};

struct MediaError {
  ErrorKind kind;
  Error error;  // a failure of the byte source itself is kept as it was
};

template <typename T>
using MediaResult = std::expected<T, MediaError>;

// One decoded buffer as interleaved f32 with at most two channels (more are mixed down to
// stereo by the standard matrix of their layout); valid until the decoder's next call.
struct Pcm {
  std::span<const float> samples;
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
};

class Decoder;

// A packet of compressed data of one track.
class Packet {
 public:
  Packet(Packet&&) noexcept;
  Packet& operator=(Packet&&) noexcept;
  ~Packet();
  int track() const;

 private:
  friend class Container;
  friend class Decoder;
  struct Data;
  explicit Packet(std::unique_ptr<Data> data);
  std::unique_ptr<Data> data_;
};

class Container {
 public:
  // Probes the format from the source's first bytes, helped by a file extension ("mp3") when
  // one is known. The source must outlive the container.
  static MediaResult<Container> probe(ByteSource& source,
                                      const std::optional<std::string>& extension_hint);
  Container(Container&&) noexcept;
  Container& operator=(Container&&) noexcept;
  ~Container();

  // The default audio track, when there is one.
  std::optional<int> default_track() const;
  // The sample rate and channel count that the container declares for a track; 0 where it
  // declares none (yet). Any value may come from the stream.
  struct DeclaredFormat {
    std::int64_t rate = 0;
    std::int64_t channels = 0;
  };
  DeclaredFormat declared_format(int track) const;
  // The next packet of any track. A change of a track's parameters comes as ResetRequired
  // once, and the packet that carries it follows on the next call.
  MediaResult<Packet> next_packet();

 private:
  friend class Decoder;
  struct State;
  explicit Container(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

class Decoder {
 public:
  // A decoder for the track's current parameters; refuses codecs outside the layer's own.
  static MediaResult<Decoder> open(const Container& container, int track);
  Decoder(Decoder&&) noexcept;
  Decoder& operator=(Decoder&&) noexcept;
  ~Decoder();

  // Hands one packet to the decoder; then take every buffer with `receive`.
  MediaResult<void> send(const Packet& packet);
  // The next decoded buffer, or none when the decoder needs another packet.
  MediaResult<std::optional<Pcm>> receive();
  // Starts over with the track's current parameters (after ResetRequired).
  MediaResult<void> reset();

 private:
  struct State;
  explicit Decoder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace halcyra::audio::media
