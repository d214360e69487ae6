#pragma once
// FFmpeg's functions that the media layer calls, from libraries loaded at their first use
// rather than with the program: with all that they link, they are more than half of the
// program's libraries, and loading them at start would delay the first frame for a stream
// that decodes without them (AAC) or plays only later.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "error/error.h"

namespace halcyra::audio::media {

struct Ffmpeg {
  decltype(&::av_channel_layout_compare) av_channel_layout_compare;
  decltype(&::av_channel_layout_copy) av_channel_layout_copy;
  decltype(&::av_channel_layout_default) av_channel_layout_default;
  decltype(&::av_channel_layout_uninit) av_channel_layout_uninit;
  decltype(&::av_frame_alloc) av_frame_alloc;
  decltype(&::av_frame_free) av_frame_free;
  decltype(&::av_frame_unref) av_frame_unref;
  decltype(&::av_free) av_free;
  decltype(&::av_freep) av_freep;
  decltype(&::av_log_format_line2) av_log_format_line2;
  decltype(&::av_log_set_callback) av_log_set_callback;
  decltype(&::av_malloc) av_malloc;
  decltype(&::av_match_list) av_match_list;
  decltype(&::av_strdup) av_strdup;
  decltype(&::av_strerror) av_strerror;
  decltype(&::swr_alloc_set_opts2) swr_alloc_set_opts2;
  decltype(&::swr_convert) swr_convert;
  decltype(&::swr_free) swr_free;
  decltype(&::swr_init) swr_init;
  decltype(&::av_packet_alloc) av_packet_alloc;
  decltype(&::av_packet_free) av_packet_free;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
  decltype(&::avcodec_find_decoder) avcodec_find_decoder;
  decltype(&::avcodec_free_context) avcodec_free_context;
  decltype(&::avcodec_get_name) avcodec_get_name;
  decltype(&::avcodec_open2) avcodec_open2;
  decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame;
  decltype(&::avcodec_send_packet) avcodec_send_packet;
  decltype(&::av_probe_input_format3) av_probe_input_format3;
  decltype(&::av_read_frame) av_read_frame;
  decltype(&::avformat_alloc_context) avformat_alloc_context;
  decltype(&::avformat_close_input) avformat_close_input;
  decltype(&::avformat_open_input) avformat_open_input;
  decltype(&::avio_alloc_context) avio_alloc_context;
  decltype(&::avio_context_free) avio_context_free;
};

// Loads the libraries of the versions built against on the first call, from any thread;
// later calls give the same functions, or the same error when a library or function is
// missing.
Result<const Ffmpeg*> ffmpeg();

}  // namespace halcyra::audio::media
