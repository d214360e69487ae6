/*
 * Opens a byte source as an audio container through FFmpeg, splits it into packets and decodes
 * them to interleaved float PCM. Container::probe loads FFmpeg, routes its log once, reads a
 * growing head of the source to pick one of four demuxers, then opens that demuxer on non-seekable
 * custom I/O that replays the head before reading on. next_packet reports ResetRequired when a
 * track's parameters change and holds that packet for the next call; Decoder::open builds a
 * decoder for one track, send and receive move packets in and frames out, and reset reopens it.
 */
#include "audio/media/media.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <vector>

#include "audio/media/ffmpeg.h"
#include "audio/media/repeat_filter.h"
#include "logging/logging.h"

namespace halcyra::audio::media {

namespace {

// Nothing here calls FFmpeg before a probe has loaded it.
const Ffmpeg& ff() {
  // ffmpeg() keeps its first result, so every call returns the same function table.
  return *ffmpeg().value();
}

constexpr int IO_BUFFER_SIZE = 64 * 1024;
// The probe reads 2048 bytes first and doubles up to 1 MiB, ten rounds at most.
constexpr std::size_t PROBE_MIN = 2048;
constexpr std::size_t PROBE_MAX = 1 << 20;
// FFmpeg's own probe takes a score of this only once it has read its whole limit, and an
// MP3 stream joined between two frames scores just this with a few frames in a row: a live
// station would be read for seconds before it plays. With only four formats allowed, a few
// frames in a row are evidence enough.
constexpr int ACCEPTED_SCORE = AVPROBE_SCORE_EXTENSION / 2;
// Used as the demuxer whitelist and for the check in probe, because the probe itself may name any
// format.
constexpr const char* DEMUXERS = "mp3,flac,ogg,wav";
constexpr int MAX_OUTPUT_CHANNELS = 2;

// A codec outside this list fails Decoder::open with "codec ... is not supported", whatever the
// container holds.
bool allowed_codec(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_VORBIS:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F64LE:
    case AV_CODEC_ID_PCM_ALAW:
    case AV_CODEC_ID_PCM_MULAW:
      return true;
    default:
      return false;
  }
}

std::string av_error_text(int code) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  // The zeroed array keeps the text terminated within its size.
  ff().av_strerror(code, text.data(), text.size());
  return text.data();
}

MediaError media_error(ErrorKind kind, std::string message) {
  return {kind, Error::other(std::move(message))};
}

spdlog::level::level_enum spdlog_level(int av_level) {
  // FFmpeg levels grow less severe as they rise, so each bound takes everything up to it:
  // AV_LOG_VERBOSE lands on debug, AV_LOG_FATAL on err.
  if (av_level <= AV_LOG_ERROR) return spdlog::level::err;
  if (av_level <= AV_LOG_WARNING) return spdlog::level::warn;
  if (av_level <= AV_LOG_INFO) return spdlog::level::info;
  if (av_level <= AV_LOG_DEBUG) return spdlog::level::debug;
  return spdlog::level::trace;
}

// FFmpeg writes lines in pieces; each thread collects its own until the line feed.
void log_to_logger(void* context, int av_level, const char* format, va_list args) {
  spdlog::logger& logger = logging::logger<"halcyra::audio::media">();
  const auto level = spdlog_level(av_level);
  // Checked first so that suppressed levels cost no formatting.
  if (!logger.should_log(level)) return;
  thread_local std::string pending;
  // Carried across calls so av_log_format_line2 knows whether a piece begins a line and gets the
  // context prefix.
  thread_local int print_prefix = 1;
  std::array<char, 1024> line{};
  ff().av_log_format_line2(context, av_level, format, args, line.data(), line.size(),
                           &print_prefix);
  pending += line.data();
  // A piece without a line feed waits in pending; the feed itself is not logged.
  if (pending.empty() || pending.back() != '\n') return;
  pending.pop_back();
  // A stream can make a decoder repeat one complaint many times a second.
  thread_local RepeatFilter repeats;
  if (auto kept = repeats.pass(pending)) logger.log(level, "{}", *kept);
  pending.clear();
}

void route_log_once() {
  static std::once_flag once;
  // FFmpeg's log callback is process-wide, so it is installed once however many probes run, from
  // any thread.
  std::call_once(once, [] { ff().av_log_set_callback(log_to_logger); });
}

// Demuxers that would open further files or URLs (playlists, concat) get nothing.
int refuse_io_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  // Set as io_open in probe, so every nested open fails with EPERM.
  return AVERROR(EPERM);
}

// The track parameters whose change makes next_packet ask for a reset: rate, channel count and
// extradata.
struct TrackShape {
  int sample_rate = 0;
  int channels = 0;
  std::vector<std::uint8_t> extradata;

  static TrackShape of(const AVCodecParameters& p) {
    return {p.sample_rate, p.ch_layout.nb_channels,
            std::vector<std::uint8_t>(p.extradata, p.extradata + std::max(p.extradata_size, 0))};
  }
  bool operator==(const TrackShape&) const = default;
};

}  // namespace

struct Packet::Data {
  // Each Packet owns one AVPacket from construction, freed with it.
  AVPacket* packet = ff().av_packet_alloc();
  ~Data() { ff().av_packet_free(&packet); }
};

Packet::Packet(std::unique_ptr<Data> data) : data_(std::move(data)) {}
Packet::Packet(Packet&&) noexcept = default;
Packet& Packet::operator=(Packet&&) noexcept = default;
Packet::~Packet() = default;
int Packet::track() const {
  return data_->packet->stream_index;
}

struct Container::State {
  // Not owned: the source must outlive the Container, since read pulls from it until the end.
  ByteSource* source = nullptr;
  std::optional<Error> source_error;  // the byte source's own failure, kept for the caller
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  std::vector<TrackShape> shapes;
  std::optional<Packet> pending;
  // The bytes the probe looked at, given to the demuxer first; zero padding behind them.
  std::vector<std::uint8_t> head;
  // head_size counts the valid bytes in head, head_read those already handed to FFmpeg.
  std::size_t head_size = 0;
  std::size_t head_read = 0;

  ~State() {
    // With AVFMT_FLAG_CUSTOM_IO closing the input leaves pb alone, so the I/O buffer and context
    // are freed after it, the buffer through io->buffer because FFmpeg may have replaced it.
    ff().avformat_close_input(&format);
    if (io) ff().av_freep(&io->buffer);
    ff().avio_context_free(&io);
  }

  static int read(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<State*>(opaque);
    // The probed head is replayed first, even as a short read: with a 4096-byte head and a
    // 32768-byte request, the first call returns 4096.
    if (self->head_read < self->head_size) {
      const auto n = std::min(static_cast<std::size_t>(size), self->head_size - self->head_read);
      std::copy_n(self->head.data() + self->head_read, n, buffer);
      self->head_read += n;
      // The head's memory is released once all of it has been served.
      if (self->head_read == self->head_size) self->head = {};
      return static_cast<int>(n);
    }
    auto got = self->source->read(
        std::span(reinterpret_cast<std::byte*>(buffer), static_cast<std::size_t>(size)));
    if (!got) {
      // The source's error is kept for error_from while FFmpeg sees only EIO; a read of zero bytes
      // becomes end of file.
      self->source_error = std::move(got.error());
      return AVERROR(EIO);
    }
    if (*got == 0) return AVERROR_EOF;
    return static_cast<int>(*got);
  }

  // A failure of the byte source wins over what FFmpeg made of it.
  MediaError error_from(int code, std::string_view what) {
    if (source_error) {
      // IoUnexpectedEnd stays UnexpectedEnd and any other source error becomes Other; exchange
      // clears it so it is reported once.
      const auto kind = source_error->kind() == Error::Kind::IoUnexpectedEnd
                            ? ErrorKind::UnexpectedEnd
                            : ErrorKind::Other;
      return {kind, *std::exchange(source_error, std::nullopt)};
    }
    if (code == AVERROR_EOF) return media_error(ErrorKind::UnexpectedEnd, "end of stream");
    return media_error(ErrorKind::Other, fmt::format("{}: {}", what, av_error_text(code)));
  }

  // Reads the source in doubling steps until FFmpeg recognises a format in what came.
  MediaResult<const AVInputFormat*> probe_format(const std::string& name) {
    bool ended = false;
    // Sizes run 2048, 4096 and so on; the round at PROBE_MAX is always the last.
    for (std::size_t size = PROBE_MIN;; size = std::min(size * 2, PROBE_MAX)) {
      // A source may return fewer bytes than asked, so it is read until the head reaches the size
      // or a read gives zero.
      while (!ended && head_size < size) {
        head.resize(size + AVPROBE_PADDING_SIZE);
        auto got = source->read(
            std::as_writable_bytes(std::span(head).subspan(head_size, size - head_size)));
        if (!got) {
          source_error = std::move(got.error());
          return std::unexpected(error_from(AVERROR(EIO), "probing"));
        }
        head_size += *got;
        ended = *got == 0;
      }
      // FFmpeg needs AVPROBE_PADDING_SIZE zero bytes behind the probe data; when the source ended
      // early, the unfilled rest of the size is zeroed too.
      std::fill(head.begin() + static_cast<std::ptrdiff_t>(head_size), head.end(), 0);
      AVProbeData data{name.c_str(), head.data(), static_cast<int>(head_size), nullptr};
      int score = 0;
      const AVInputFormat* format = ff().av_probe_input_format3(&data, 1, &score);
      const bool last = ended || size == PROBE_MAX;
      // A strong enough score wins at once; on the last round any positive score is taken. A
      // 3000-byte source is probed at 2048 bytes, then, having ended, at 3000.
      if (format && (score >= ACCEPTED_SCORE || (last && score > 0))) return format;
      if (last) return std::unexpected(media_error(ErrorKind::Other, "no known format"));
    }
  }
};

Container::Container(std::unique_ptr<State> state) : state_(std::move(state)) {}
Container::Container(Container&&) noexcept = default;
Container& Container::operator=(Container&&) noexcept = default;
Container::~Container() = default;

MediaResult<Container> Container::probe(ByteSource& source,
                                        const std::optional<std::string>& extension_hint) {
  if (auto loaded = ffmpeg(); !loaded)
    return std::unexpected(MediaError{ErrorKind::Other, loaded.error()});
  route_log_once();
  auto state = std::make_unique<State>();
  state->source = &source;
  // The I/O context owns the buffer once made; only when making it fails is the buffer freed here.
  auto* buffer = static_cast<std::uint8_t*>(ff().av_malloc(IO_BUFFER_SIZE));
  state->io = ff().avio_alloc_context(buffer, IO_BUFFER_SIZE, 0, state.get(), &State::read, nullptr,
                                      nullptr);
  if (!state->io) {
    ff().av_free(buffer);
    return std::unexpected(media_error(ErrorKind::Other, "out of memory"));
  }
  // The custom I/O cannot seek, so FFmpeg reads the stream straight through.
  state->io->seekable = 0;

  // A name such as "stream.mp3" lets the probe score by extension; without a hint it is empty.
  const std::string name = extension_hint ? "stream." + *extension_hint : "";
  auto probed = state->probe_format(name);
  if (!probed) return std::unexpected(std::move(probed.error()));
  const AVInputFormat* format = *probed;

  state->format = ff().avformat_alloc_context();
  state->format->pb = state->io;
  state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  state->format->format_whitelist = ff().av_strdup(DEMUXERS);
  state->format->io_open = refuse_io_open;
  // The probe may name any demuxer, so a format outside the four is refused before opening.
  if (ff().av_match_list(format->name, DEMUXERS, ',') <= 0)
    return std::unexpected(
        media_error(ErrorKind::Other, fmt::format("format {} is not supported", format->name)));
  if (int e = ff().avformat_open_input(&state->format, name.c_str(), format, nullptr); e < 0)
    return std::unexpected(state->error_from(e, "reading the container"));
  // Shapes are recorded at open so the first packets do not count as a change.
  for (unsigned i = 0; i < state->format->nb_streams; ++i)
    state->shapes.push_back(TrackShape::of(*state->format->streams[i]->codecpar));
  return Container(std::move(state));
}

// The first audio track marked as default, else the first audio track. Parameters that only
// the decoder finds (an MP3's rate) need not be known yet.
std::optional<int> Container::default_track() const {
  // Stays empty when no track is audio, and then so is the result.
  std::optional<int> first;
  for (unsigned i = 0; i < state_->format->nb_streams; ++i) {
    const AVStream* stream = state_->format->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (stream->disposition & AV_DISPOSITION_DEFAULT) return static_cast<int>(i);
    if (!first) first = static_cast<int>(i);
  }
  return first;
}

Container::DeclaredFormat Container::declared_format(int track) const {
  // `track` must be an index of this container's streams, such as default_track gives.
  const AVCodecParameters& params = *state_->format->streams[track]->codecpar;
  return {params.sample_rate, params.ch_layout.nb_channels};
}

MediaResult<Packet> Container::next_packet() {
  // A packet held back by ResetRequired is given out first, unchanged.
  if (state_->pending) return *std::exchange(state_->pending, std::nullopt);
  Packet packet(std::make_unique<Packet::Data>());
  if (int e = ff().av_read_frame(state_->format, packet.data_->packet); e < 0)
    return std::unexpected(state_->error_from(e, "reading a packet"));

  const auto index = static_cast<std::size_t>(packet.track());
  // Streams the demuxer adds after open get their shape on first sight, so they never count as
  // changed.
  while (state_->shapes.size() < state_->format->nb_streams)
    state_->shapes.push_back(
        TrackShape::of(*state_->format->streams[state_->shapes.size()]->codecpar));
  auto shape = TrackShape::of(*state_->format->streams[index]->codecpar);
  // The new shape is stored and the packet kept for the next call, so the caller can reset the
  // decoder without losing it.
  if (shape != state_->shapes[index]) {
    state_->shapes[index] = std::move(shape);
    state_->pending = std::move(packet);
    return std::unexpected(media_error(ErrorKind::ResetRequired, "the track changed"));
  }
  return packet;
}

struct Decoder::State {
  // Points into the container's format context, so the Container must outlive the Decoder;
  // convert_format -1 means no converter yet.
  const AVStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = ff().av_frame_alloc();
  SwrContext* convert = nullptr;
  int convert_format = -1;
  int convert_rate = 0;
  AVChannelLayout convert_layout{};
  std::vector<float> samples;

  ~State() {
    ff().avcodec_free_context(&codec);
    ff().av_frame_free(&frame);
    ff().swr_free(&convert);
    ff().av_channel_layout_uninit(&convert_layout);
  }

  MediaResult<void> open() {
    // Freeing any old context first lets reset reopen from the stream's current parameters.
    ff().avcodec_free_context(&codec);
    const AVCodecParameters* params = stream->codecpar;
    if (!allowed_codec(params->codec_id))
      return std::unexpected(media_error(
          ErrorKind::Other,
          fmt::format("codec {} is not supported", ff().avcodec_get_name(params->codec_id))));
    const AVCodec* decoder = ff().avcodec_find_decoder(params->codec_id);
    if (!decoder) return std::unexpected(media_error(ErrorKind::Other, "no decoder"));
    codec = ff().avcodec_alloc_context3(decoder);
    if (!codec) return std::unexpected(media_error(ErrorKind::Other, "out of memory"));
    if (int e = ff().avcodec_parameters_to_context(codec, params); e < 0)
      return std::unexpected(media_error(ErrorKind::Other, av_error_text(e)));
    if (int e = ff().avcodec_open2(codec, decoder, nullptr); e < 0)
      return std::unexpected(media_error(ErrorKind::Other, av_error_text(e)));
    return {};
  }

  // Invalid data has its own kind, EOF counts as an unexpected end, and everything else is Other.
  static MediaError decode_error(int code) {
    if (code == AVERROR_INVALIDDATA)
      return media_error(ErrorKind::DecodeError, av_error_text(code));
    if (code == AVERROR_EOF) return media_error(ErrorKind::UnexpectedEnd, "end of stream");
    return media_error(ErrorKind::Other, av_error_text(code));
  }

  // Interleaved f32 of the current frame, through a converter kept while the shape stays.
  MediaResult<Pcm> convert_frame() {
    AVChannelLayout layout{};
    // A frame without a channel order gets the default layout for its count, so the converter has
    // a defined input.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      ff().av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    else
      ff().av_channel_layout_copy(&layout, &frame->ch_layout);
    // The output has at most two channels: more are mixed down with the standard matrix of
    // their layout, so that a centre or surround channel is heard too.
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout* out_layout = layout.nb_channels > MAX_OUTPUT_CHANNELS ? &stereo : &layout;
    const int channels = out_layout->nb_channels;
    // A frame with no channels, rate or samples gives empty PCM with 0 channels and leaves the
    // converter as it is.
    if (channels <= 0 || frame->sample_rate <= 0 || frame->nb_samples <= 0) {
      ff().av_channel_layout_uninit(&layout);
      return Pcm{{}, static_cast<std::uint32_t>(std::max(frame->sample_rate, 0)), 0};
    }
    // Rebuilt only when the sample format, rate or input layout changes; input and output rates
    // match, so it converts format and mixes channels without resampling.
    if (!convert || convert_format != frame->format || convert_rate != frame->sample_rate ||
        ff().av_channel_layout_compare(&convert_layout, &layout) != 0) {
      ff().swr_free(&convert);
      const int e = ff().swr_alloc_set_opts2(
          &convert, out_layout, AV_SAMPLE_FMT_FLT, frame->sample_rate, &layout,
          static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
      if (e < 0 || ff().swr_init(convert) < 0) {
        ff().av_channel_layout_uninit(&layout);
        ff().swr_free(&convert);
        return std::unexpected(media_error(ErrorKind::Other, "unsupported sample format"));
      }
      convert_format = frame->format;
      convert_rate = frame->sample_rate;
      ff().av_channel_layout_uninit(&convert_layout);
      // The converter's layout takes over `layout` and the one it replaces is released; in the
      // other branch the fresh copy is released.
      convert_layout = layout;
    } else {
      ff().av_channel_layout_uninit(&layout);
    }
    // A 1152-sample frame of six channels mixed to two needs 2304 floats; samples only grows and
    // is reused.
    const auto needed =
        static_cast<std::size_t>(frame->nb_samples) * static_cast<std::size_t>(channels);
    if (samples.size() < needed) samples.resize(needed);
    auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
    const int frames =
        ff().swr_convert(convert, &out, frame->nb_samples,
                         const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (frames < 0) return std::unexpected(media_error(ErrorKind::Other, av_error_text(frames)));
    return Pcm{std::span(samples).first(static_cast<std::size_t>(frames) *
                                        static_cast<std::size_t>(channels)),
               static_cast<std::uint32_t>(frame->sample_rate),
               static_cast<std::uint16_t>(channels)};
  }
};

Decoder::Decoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
Decoder::Decoder(Decoder&&) noexcept = default;
Decoder& Decoder::operator=(Decoder&&) noexcept = default;
Decoder::~Decoder() = default;

MediaResult<Decoder> Decoder::open(const Container& container, int track) {
  auto state = std::make_unique<State>();
  state->stream = container.state_->format->streams[track];
  if (auto opened = state->open(); !opened) return std::unexpected(std::move(opened.error()));
  return Decoder(std::move(state));
}

MediaResult<void> Decoder::send(const Packet& packet) {
  if (int e = ff().avcodec_send_packet(state_->codec, packet.data_->packet); e < 0)
    return std::unexpected(State::decode_error(e));
  return {};
}

MediaResult<std::optional<Pcm>> Decoder::receive() {
  const int e = ff().avcodec_receive_frame(state_->codec, state_->frame);
  // A decoder that wants more input and one that is drained both give none.
  if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return std::optional<Pcm>{};
  if (e < 0) return std::unexpected(State::decode_error(e));
  auto pcm = state_->convert_frame();
  // The frame is unreferenced whether or not conversion worked, so the next receive starts clean.
  ff().av_frame_unref(state_->frame);
  if (!pcm) return std::unexpected(std::move(pcm.error()));
  return std::optional<Pcm>(*pcm);
}

MediaResult<void> Decoder::reset() {
  // Only the codec is rebuilt; the converter stays until a frame's shape differs.
  return state_->open();
}

}  // namespace halcyra::audio::media
