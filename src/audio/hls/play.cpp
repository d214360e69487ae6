/*
 * Runs the HLS playback loop. It resolves the address to a media playlist, then repeats: parse the
 * playlist, play each segment from the start point in order, and reload after the reload interval.
 * One AAC decoder lives across all segments and reloads. The sink's check runs before each
 * segment, during each wait and before each reload, and the stop flag goes to every fetch. A stop
 * therefore ends the loop with the check's error. Only a playlist with an end list returns
 * success, after flushing the sink.
 */
#include "audio/hls/play.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "audio/hls/fetch.h"
#include "audio/hls/id3.h"
#include "audio/hls/playlist.h"
#include "audio/hls/segment.h"
#include "http/url.h"

namespace halcyra::audio::hls {
namespace {

using Clock = std::chrono::steady_clock;

Result<void> play_segment(std::span<const std::byte> segment, decode::AacDecoder& decoder,
                          decode::PcmSink& sink, const TitleCallback& on_title) {
  // A transport segment is demultiplexed, and each PES goes through handle_pes.
  if (is_transport_stream(segment)) {
    return demux_segment(segment,
                         [&](Pes pes) { return handle_pes(pes, decoder, sink, on_title); });
  }
  // Packed audio: ADTS frames, usually behind an ID3 tag.
  if (const auto tag = id3::parse(segment)) {
    if (tag->title) on_title(*tag->title);
    segment = segment.subspan(
        static_cast<std::size_t>(std::min<std::uint64_t>(tag->total_size, segment.size())));
  }
  return decoder.feed(segment, sink);
}

// Sleeps until `deadline` in steps that each look at the sink's check first.
Result<void> wait_until(Clock::time_point deadline, const decode::PcmSink& sink) {
  // Each sleep lasts at most one stop-check step, so a stop during a long reload wait is seen
  // within one step.
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    if (auto going = sink.check(); !going) return going;
    std::this_thread::sleep_for(std::min<Clock::duration>(decode::STOP_CHECK_STEP, deadline - now));
  }
  return {};
}

}  // namespace

Result<void> handle_pes(const Pes& pes, decode::AacDecoder& decoder, decode::PcmSink& sink,
                        const TitleCallback& on_title) {
  if (pes.kind == PesKind::Audio) return decoder.feed(pes.payload, sink);
  // Every PES that is not audio is tried as ID3. One that does not parse, or has no title, is
  // ignored.
  if (const auto tag = id3::parse(pes.payload); tag && tag->title) on_title(*tag->title);
  return {};
}

Result<void> play(std::string_view url, decode::PcmSink& sink, const TitleCallback& on_title) {
  // A malformed address fails with the URL parser's error before any request or decoder is made.
  if (auto parsed = http::url_path(url); !parsed) return fail(std::move(parsed.error()));
  auto playlist = fetch_media_playlist(url, http::NO_DEADLINE, sink.stop_flag());
  if (!playlist) return fail(std::move(playlist.error()));
  auto decoder = decode::AacDecoder::open();
  if (!decoder) return fail(std::move(decoder.error()));

  // `next` is the sequence number after the last segment played, carried across reloads so that a
  // reload skips what was already played.
  std::uint64_t next = 0;
  bool started = false;
  for (;;) {
    const MediaPlaylist media = MediaPlaylist::parse(playlist->text);
    // Taken before playback, so the reload wait counts from this load. If playing took longer than
    // the interval, the wait returns at once.
    const auto loaded_at = Clock::now();
    const std::uint64_t start = start_point(media, started, next);
    for (std::size_t i = 0; i < media.segments.size(); ++i) {
      const std::uint64_t sequence = media.sequence_of(i);
      if (sequence < start) continue;
      if (auto going = sink.check(); !going) return going;
      auto segment_url = http::resolve_url(playlist->url, media.segments[i]);
      if (!segment_url) return fail(std::move(segment_url.error()));
      auto segment = fetch_bytes(*segment_url, http::NO_DEADLINE, sink.stop_flag());
      if (!segment) return fail(std::move(segment.error()));
      if (auto played = play_segment(*segment, *decoder, sink, on_title); !played) return played;
      next = media.sequence_of(i + 1);
    }
    // Flushing the sink here plays out buffered audio before success is reported.
    if (media.ended) return sink.flush();
    if (auto waited = wait_until(loaded_at + reload_interval(media.target_duration), sink);
        !waited) {
      return waited;
    }
    if (auto going = sink.check(); !going) return going;
    // The address that answered last time: a redirect is not asked again at every reload.
    playlist = fetch_text(playlist->url, http::NO_DEADLINE, sink.stop_flag());
    if (!playlist) return fail(std::move(playlist.error()));
    // Set only after the first reload, so the first parse always starts three segments before the
    // end.
    started = true;
  }
}

}  // namespace halcyra::audio::hls
