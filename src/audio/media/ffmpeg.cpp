#include "audio/media/ffmpeg.h"

#include <dlfcn.h>

#include <array>
#include <string>

namespace halcyra::audio::media {

namespace {

#define HALCYRA_SONAME(lib, MAJOR) "lib" #lib ".so." AV_STRINGIFY(MAJOR)
// Each after the ones it links, so that every one finds those of the same build.
constexpr std::array<const char*, 4> LIBRARIES = {
    HALCYRA_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),
    HALCYRA_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
    HALCYRA_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    HALCYRA_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
};
#undef HALCYRA_SONAME

// The libraries stay loaded for the life of the process.
Result<Ffmpeg> load() {
  std::array<void*, LIBRARIES.size()> handles{};
  for (std::size_t i = 0; i < LIBRARIES.size(); ++i) {
    handles[i] = dlopen(LIBRARIES[i], RTLD_NOW | RTLD_LOCAL);
    if (!handles[i]) return fail(Error::other(dlerror()).context("loading FFmpeg"));
  }
  std::string missing;
  auto find = [&]<typename F>(F& function, std::size_t library, const char* name) {
    function = reinterpret_cast<F>(dlsym(handles[library], name));
    if (!function && missing.empty()) missing = name;
  };
  Ffmpeg f{};
#define HALCYRA_FIND(library, name) find(f.name, library, #name)
  HALCYRA_FIND(0, av_channel_layout_compare);
  HALCYRA_FIND(0, av_channel_layout_copy);
  HALCYRA_FIND(0, av_channel_layout_default);
  HALCYRA_FIND(0, av_channel_layout_uninit);
  HALCYRA_FIND(0, av_frame_alloc);
  HALCYRA_FIND(0, av_frame_free);
  HALCYRA_FIND(0, av_frame_unref);
  HALCYRA_FIND(0, av_free);
  HALCYRA_FIND(0, av_freep);
  HALCYRA_FIND(0, av_log_format_line2);
  HALCYRA_FIND(0, av_log_set_callback);
  HALCYRA_FIND(0, av_malloc);
  HALCYRA_FIND(0, av_match_list);
  HALCYRA_FIND(0, av_strdup);
  HALCYRA_FIND(0, av_strerror);
  HALCYRA_FIND(1, swr_alloc_set_opts2);
  HALCYRA_FIND(1, swr_convert);
  HALCYRA_FIND(1, swr_free);
  HALCYRA_FIND(1, swr_init);
  HALCYRA_FIND(2, av_packet_alloc);
  HALCYRA_FIND(2, av_packet_free);
  HALCYRA_FIND(2, avcodec_alloc_context3);
  HALCYRA_FIND(2, avcodec_find_decoder);
  HALCYRA_FIND(2, avcodec_free_context);
  HALCYRA_FIND(2, avcodec_get_name);
  HALCYRA_FIND(2, avcodec_open2);
  HALCYRA_FIND(2, avcodec_parameters_to_context);
  HALCYRA_FIND(2, avcodec_receive_frame);
  HALCYRA_FIND(2, avcodec_send_packet);
  HALCYRA_FIND(3, av_probe_input_format3);
  HALCYRA_FIND(3, av_read_frame);
  HALCYRA_FIND(3, avformat_alloc_context);
  HALCYRA_FIND(3, avformat_close_input);
  HALCYRA_FIND(3, avformat_open_input);
  HALCYRA_FIND(3, avio_alloc_context);
  HALCYRA_FIND(3, avio_context_free);
#undef HALCYRA_FIND
  if (!missing.empty())
    return fail(Error::other("no function " + missing).context("loading FFmpeg"));
  return f;
}

}  // namespace

Result<const Ffmpeg*> ffmpeg() {
  static const Result<Ffmpeg> loaded = load();
  if (!loaded) return fail(loaded.error());
  return &*loaded;
}

}  // namespace halcyra::audio::media
