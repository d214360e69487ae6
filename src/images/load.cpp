/*
 * Turns a URL into a ready picture and its glow. Logos are first looked for in the on-disk logo
 * cache; otherwise, like artwork, they are downloaded within MAX_DOWNLOAD_BYTES and decoded. The
 * result is flattened when alpha is not kept, shrunk when shrunk_size asks for it, and given a
 * glow before both become render images, and prepare runs the same finishing on bytes already in
 * hand.
 */
#include "images/load.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "http/http.h"
#include "images/decode.h"
#include "images/logo_cache.h"
#include "images/pixels.h"
#include "logging/logging.h"

namespace halcyra::images {

namespace {

std::shared_ptr<const gui::RenderImage> to_frame(Pixels pixels) {
  return gui::RenderImage::from_qimage(std::move(pixels).into_bgra());
}

Loaded finish(Pixels pixels, bool keep_alpha) {
  // Without alpha kept, transparency is flattened onto white before resizing, so the glow is also
  // made from the flattened picture.
  if (!keep_alpha) flatten_onto_white(pixels);
  const Size size = shrunk_size({pixels.width(), pixels.height()});
  // Resampled only when the shrunk size differs from the decoded one.
  Pixels picture = size == Size{pixels.width(), pixels.height()}
                       ? std::move(pixels)
                       : resize_triangle(pixels, size.width, size.height);
  Pixels glow = make_glow(picture);
  return {to_frame(std::move(picture)), to_frame(std::move(glow))};
}

Result<std::vector<std::byte>> download(std::string_view url, const std::stop_token& stop) {
  // The job's stop token is handed to the client as its stop flag.
  const http::TokenStopFlag stopped(stop);
  auto response = http::client::CLIENT->get(url, {}, http::client::CLIENT->deadline(),
                                            stopped.flag(), MAX_DOWNLOAD_BYTES);
  if (!response) return fail(std::move(response.error()).context("downloading image"));
  auto body = http::read_limited(std::move(*response), MAX_DOWNLOAD_BYTES);
  if (!body) return fail(std::move(body.error()).context("downloading image"));
  return body;
}

Result<Pixels> decode_image(std::span<const std::byte> bytes, std::stop_token stop) {
  auto pixels = decode(bytes, std::move(stop));
  if (!pixels) return fail(std::move(pixels.error()).context("decoding image"));
  return pixels;
}

}  // namespace

Result<Loaded> prepare(std::span<const std::byte> bytes, bool keep_alpha, std::stop_token stop) {
  auto pixels = decode_image(bytes, std::move(stop));
  if (!pixels) return fail(std::move(pixels.error()));
  return finish(std::move(*pixels), keep_alpha);
}

Result<Loaded> load(std::string_view url, bool keep_alpha, std::stop_token stop) {
  // Artwork is never looked up in the logo cache, and a logo URL without a cache path is always
  // downloaded.
  const auto cache_file = keep_alpha ? std::nullopt : logo_cache_path(url);
  if (cache_file) {
    // One larger than any download could have been is not ours: it is downloaded anew.
    if (auto cached = read_cache_file(*cache_file, MAX_DOWNLOAD_BYTES)) {
      auto loaded = prepare(*cached, keep_alpha, stop);
      // A stopped decode is returned as it is, not taken for a spoilt file.
      if (loaded || stop.stop_requested()) return loaded;
      // A file cut short by an interrupted write, or otherwise spoilt: fetch it anew.
      logging::logger<"halcyra::images">().debug(
          "cached image {} is unusable, downloading it again: {}", url, loaded.error().full());
    }
  }
  auto bytes = download(url, stop);
  if (!bytes) return fail(std::move(bytes.error()));
  auto pixels = decode_image(*bytes, stop);
  if (!pixels) return fail(std::move(pixels.error()));
  // Stored only once it decodes, so an unusable download never takes the file's place.
  if (cache_file) write_cache_file(*cache_file, *bytes);
  return finish(std::move(*pixels), keep_alpha);
}

}  // namespace halcyra::images
