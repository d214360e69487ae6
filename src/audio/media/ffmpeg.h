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

// Each function with the library that holds it.
#define HALCYRA_FFMPEG_FUNCTIONS(X)         \
  X(avutil, av_channel_layout_compare)      \
  X(avutil, av_channel_layout_copy)         \
  X(avutil, av_channel_layout_default)      \
  X(avutil, av_channel_layout_uninit)       \
  X(avutil, av_frame_alloc)                 \
  X(avutil, av_frame_free)                  \
  X(avutil, av_frame_unref)                 \
  X(avutil, av_free)                        \
  X(avutil, av_freep)                       \
  X(avutil, av_log_format_line2)            \
  X(avutil, av_log_set_callback)            \
  X(avutil, av_malloc)                      \
  X(avutil, av_match_list)                  \
  X(avutil, av_strdup)                      \
  X(avutil, av_strerror)                    \
  X(swresample, swr_alloc_set_opts2)        \
  X(swresample, swr_convert)                \
  X(swresample, swr_free)                   \
  X(swresample, swr_init)                   \
  X(avcodec, av_packet_alloc)               \
  X(avcodec, av_packet_free)                \
  X(avcodec, avcodec_alloc_context3)        \
  X(avcodec, avcodec_find_decoder)          \
  X(avcodec, avcodec_free_context)          \
  X(avcodec, avcodec_get_name)              \
  X(avcodec, avcodec_open2)                 \
  X(avcodec, avcodec_parameters_to_context) \
  X(avcodec, avcodec_receive_frame)         \
  X(avcodec, avcodec_send_packet)           \
  X(avformat, av_probe_input_format3)       \
  X(avformat, av_read_frame)                \
  X(avformat, avformat_alloc_context)       \
  X(avformat, avformat_close_input)         \
  X(avformat, avformat_open_input)          \
  X(avformat, avio_alloc_context)           \
  X(avformat, avio_context_free)

struct Ffmpeg {
#define HALCYRA_FFMPEG_MEMBER(library, name) decltype(&::name) name;
  HALCYRA_FFMPEG_FUNCTIONS(HALCYRA_FFMPEG_MEMBER)
#undef HALCYRA_FFMPEG_MEMBER
};

// Loads the libraries of the versions built against on the first call, from any thread;
// later calls give the same functions, or the same error when a library or function is
// missing.
Result<const Ffmpeg*> ffmpeg();

}  // namespace halcyra::audio::media
