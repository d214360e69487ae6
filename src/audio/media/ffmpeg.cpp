#include "audio/media/ffmpeg.h"

#include <dlfcn.h>

#include <array>
#include <string>

namespace halcyra::audio::media {

namespace {

// Each after the ones it links, so that every one finds those of the same build.
enum Library : std::size_t { avutil, swresample, avcodec, avformat };

#define HALCYRA_SONAME(lib, MAJOR) "lib" #lib ".so." AV_STRINGIFY(MAJOR)
// By Library.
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
#define HALCYRA_FIND(library, name) find(f.name, library, #name);
  HALCYRA_FFMPEG_FUNCTIONS(HALCYRA_FIND)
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
