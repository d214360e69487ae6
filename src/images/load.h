#pragma once
// The blocking load of one picture: its bytes from the logo cache or the network, decoded,
// shrunk and given a glow. Runs on the background executor only.

#include <cstddef>
#include <memory>
#include <span>
#include <stop_token>
#include <string_view>

#include "error/error.h"
#include "gui/elements/render_store.h"

namespace halcyra::images {

// A body larger than this fails the download.
inline constexpr std::size_t MAX_DOWNLOAD_BYTES = 10 * 1024 * 1024;

// A picture ready for drawing as the renderer's images; copying a Loaded copies the two
// shared handles.
struct Loaded {
  std::shared_ptr<const gui::RenderImage> image;  // the longer side at most MAX_SIDE pixels
  std::shared_ptr<const gui::RenderImage> glow;   // GLOW_SIDE × GLOW_SIDE, blurred
};

// `keep_alpha` false (a station logo): the bytes come from the logo's cache file when it
// decodes, else from a download that replaces the file once it decodes, and the picture is
// put onto white. True (song artwork): always downloaded, never stored, alpha kept. Once
// `stop` is requested the download and the decode end soon, with Error::Kind::Stopped.
Result<Loaded> load(std::string_view url, bool keep_alpha, std::stop_token stop = {});

// Decodes picture bytes and makes the shrunk picture and its glow, as `load` does.
Result<Loaded> prepare(std::span<const std::byte> bytes, bool keep_alpha,
                       std::stop_token stop = {});

}  // namespace halcyra::images
