/*
 * Tests load(), which fetches a picture by address and returns it as an image plus a 26×26 glow,
 * against a local HTTP server and a temporary cache folder set as XDG_CACHE_HOME. For a logo
 * (second argument false) the tests expect the picture shrunk to fit 480 pixels, its transparency
 * flattened onto white, and the downloaded bytes stored under a SHA-256 name in
 * halcyra/StationLogos, to be read back by later calls. Artwork keeps its alpha and never reads or
 * writes that folder. The failure tests expect errors that carry their cause kind and leave
 * nothing stored.
 */
#include "images/load.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <thread>

#include "http/http.h"
#include "images/logo_cache.h"
#include "support/hls_media.h"
#include "support/http_server.h"
#include "support/picture_bytes.h"
#include "support/scoped_env.h"

namespace halcyra::images {
namespace {

namespace fs = std::filesystem;
using test_support::encode;
using test_support::filled;
using test_support::HttpServer;
using test_support::Reply;
using test_support::text_of;
using ::testing::HasSubstr;

// Left half transparent blue, right half opaque red.
QImage half_transparent(int width, int height) {
  // The whole picture starts fully transparent, so the left half shows how transparency is
  // treated: a logo should turn it white, and artwork should keep alpha 0.
  QImage image = filled(width, height, QColor(0, 0, 255, 0));
  for (int y = 0; y < height; ++y)
    for (int x = width / 2; x < width; ++x) image.setPixelColor(x, y, QColor(255, 0, 0));
  return image;
}

// Each test gets its own cache folder and server; cache is declared before cache_home because the
// environment variable is built from its path.
class Load : public ::testing::Test {
 protected:
  // The HTTP layer is set up before any load runs.
  void SetUp() override { http::global_init(); }

  // Serves `bytes` at `path` and gives the address.
  std::string serve(const std::string& path, std::span<const std::byte> bytes) {
    server.route(path, Reply::ok(text_of(bytes)));
    return server.url(path);
  }
  // Mirrors where a logo's bytes are expected to be stored, so tests can plant or inspect that
  // file without going through load().
  fs::path cache_file(const std::string& url) const {
    return cache.path() / "halcyra" / "StationLogos" / sha256_hex(url);
  }
  void write(const fs::path& file, std::span<const std::byte> bytes) const {
    // The cache folder does not exist before the first store, so planting a file must create it.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text_of(bytes);
  }

  test_support::TempDir cache;
  test_support::ScopedEnv cache_home{"XDG_CACHE_HOME", cache.path().string()};
  HttpServer server;
  // 1000×500 shrinks to 480×240, the size that the checks below expect.
  const std::vector<std::byte> png = encode(half_transparent(1000, 500), "PNG");
};

// The two hashes are checked against fixed digests, and the file path is expected to be exactly
// the cache home, then halcyra/StationLogos, then the digest.
TEST(LogoCache, NamesTheFileBySha256OfTheAddress) {
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  test_support::TempDir cache;
  test_support::ScopedEnv cache_home{"XDG_CACHE_HOME", cache.path().string()};
  EXPECT_EQ(logo_cache_path("abc"),
            cache.path() / "halcyra" / "StationLogos" /
                "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(Load, LogoIsDownloadedShrunkPutOnWhiteAndStored) {
  const std::string url = serve("/logo.png", png);
  auto loaded = load(url, false);
  ASSERT_TRUE(loaded) << loaded.error().full();

  const QImage& image = loaded->image->image();
  EXPECT_EQ(image.size(), QSize(480, 240));
  // Pixel (10, 120) lies in the transparent left half and must come out opaque white; pixel (470,
  // 120) lies in the red half and stays red.
  EXPECT_EQ(image.pixel(10, 120), qRgba(255, 255, 255, 255));
  EXPECT_EQ(image.pixel(470, 120), qRgba(255, 0, 0, 255));
  EXPECT_EQ(loaded->glow->image().size(), QSize(26, 26));
  // The flattened logo is opaque, so its glow is opaque too.
  EXPECT_EQ(qAlpha(loaded->glow->image().pixel(0, 0)), 255);

  auto stored = read_cache_file(cache_file(url), MAX_DOWNLOAD_BYTES);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, png);  // the bytes as downloaded
  // A single entry in the folder means no temporary or extra file is left beside the stored one.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache_file(url).parent_path()), {}), 1);
}

TEST_F(Load, StoredLogoIsReadBackWithoutARequest) {
  const std::string url = serve("/logo.png", png);
  ASSERT_TRUE(load(url, false));
  // After the route is switched to 500, a second success can only come from the stored file, and
  // the request count confirms that no fetch was made.
  server.route("/logo.png", Reply::status(500));

  auto again = load(url, false);
  ASSERT_TRUE(again) << again.error().full();
  EXPECT_EQ(again->image->image().size(), QSize(480, 240));
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(Load, UndecodableDownloadIsNotStored) {
  // The expected error shows that the decoder rejects TIFF, so bytes that do not decode are never
  // written to the cache.
  const std::string url = serve("/logo.png", encode(filled(4, 4, Qt::red), "TIFF"));
  auto loaded = load(url, false);
  ASSERT_FALSE(loaded);
  EXPECT_THAT(loaded.error().full(), HasSubstr("decoding image: unsupported image format"));
  EXPECT_FALSE(fs::exists(cache_file(url)));
}

TEST_F(Load, UnusableCacheFileIsFetchedAgainAndReplaced) {
  // Both half a PNG and an empty file must count as unusable; each pass then expects exactly one
  // new request and the full PNG stored in their place.
  std::vector<std::byte> truncated(png.begin(), png.begin() + png.size() / 2);
  for (const auto& spoilt : {truncated, std::vector<std::byte>{}}) {
    const std::string url = serve("/logo.png", png);
    write(cache_file(url), spoilt);
    const std::size_t before = server.requests().size();

    auto loaded = load(url, false);
    ASSERT_TRUE(loaded) << loaded.error().full();
    EXPECT_EQ(loaded->image->image().size(), QSize(480, 240));
    EXPECT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(read_cache_file(cache_file(url), MAX_DOWNLOAD_BYTES), png);
  }
}

// A sparse file of 100 GB costs nothing to make; read whole, it would end the program.
TEST_F(Load, ACacheFileLargerThanAnyDownloadIsNotReadButReplaced) {
  const std::string url = serve("/logo.png", png);
  write(cache_file(url), png);
  // 100ull << 30 is 100 GiB. Afterwards the file size equals the PNG's size, so the file was
  // rewritten rather than read.
  fs::resize_file(cache_file(url), 100ull << 30);
  auto loaded = load(url, false);
  ASSERT_TRUE(loaded) << loaded.error().full();
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(fs::file_size(cache_file(url)), png.size());

  // One byte over the limit is as good as 100 GB; at the limit it is read.
  auto at_limit = png;
  // Resizing pads the picture with zero bytes to exactly the cap. read_cache_file returns the file
  // when its size equals the cap and nullopt when the cap is one byte smaller, so an oversized
  // file is refused, not read in part.
  at_limit.resize(MAX_DOWNLOAD_BYTES);
  write(cache_file(url), at_limit);
  EXPECT_EQ(read_cache_file(cache_file(url), MAX_DOWNLOAD_BYTES), at_limit);
  EXPECT_EQ(read_cache_file(cache_file(url), MAX_DOWNLOAD_BYTES - 1), std::nullopt);
}

TEST_F(Load, FolderInPlaceOfTheCacheFileIsDownloadedAround) {
  const std::string url = serve("/logo.png", png);
  // A folder with a child in it cannot simply be replaced by a file. The load must still succeed
  // from the network, leave the folder alone and leave no ".tmp" file behind.
  fs::create_directories(cache_file(url) / "child");
  auto loaded = load(url, false);
  ASSERT_TRUE(loaded) << loaded.error().full();
  EXPECT_TRUE(fs::is_directory(cache_file(url)));
  EXPECT_FALSE(fs::exists(fs::path(cache_file(url)) += ".tmp"));
}

TEST_F(Load, ArtworkKeepsAlphaAndNeverTouchesTheDisk) {
  const std::string url = serve("/art.png", png);
  // Even a decodable file under the artwork's name is not read.
  const auto decoy = encode(filled(10, 10, Qt::green), "PNG");
  write(cache_file(url), decoy);

  auto loaded = load(url, true);
  ASSERT_TRUE(loaded) << loaded.error().full();
  EXPECT_EQ(loaded->image->image().size(), QSize(480, 240));
  EXPECT_EQ(qAlpha(loaded->image->image().pixel(10, 120)), 0);
  EXPECT_EQ(loaded->image->image().pixel(470, 120), qRgba(255, 0, 0, 255));
  EXPECT_EQ(server.requests().size(), 1u);
  // The decoy is still the stored content and the only file in the folder, so artwork wrote
  // nothing.
  EXPECT_EQ(read_cache_file(cache_file(url), MAX_DOWNLOAD_BYTES), decoy);
  EXPECT_EQ(std::distance(fs::directory_iterator(cache_file(url).parent_path()), {}), 1);
}

// Covers three failure kinds: an HTTP status, a body one byte over the download cap, and a refused
// connection to port 1 on loopback. After all three, not even the logo folder may exist.
TEST_F(Load, FailuresAreErrorsWithTheirCause) {
  server.route("/missing", Reply::status(404));
  server.route("/huge", Reply::ok(std::string(MAX_DOWNLOAD_BYTES + 1, 'x')));
  auto missing = load(server.url("/missing"), false);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().has_cause(Error::Kind::HttpStatus));
  EXPECT_THAT(missing.error().full(), HasSubstr("downloading image"));

  auto huge = load(server.url("/huge"), true);
  ASSERT_FALSE(huge);
  EXPECT_THAT(huge.error().full(), HasSubstr("response larger than 10485760 bytes"));

  auto refused = load("http://127.0.0.1:1/logo.png", false);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().has_cause(Error::Kind::HttpConnect)) << refused.error().full();
  EXPECT_FALSE(fs::exists(cache.path() / "halcyra" / "StationLogos"));
}

// One byte every two seconds keeps each read within the read time-out; the whole request's
// limit ends the download, and nothing is stored.
TEST_F(Load, ATricklingDownloadEndsWithinTheClientsWholeRequestLimit) {
  using namespace std::chrono_literals;
  server.route("/logo.png", Reply::trickle("x", 2s));
  const std::string url = server.url("/logo.png");
  const auto start = std::chrono::steady_clock::now();
  auto loaded = load(url, false);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().has_cause(Error::Kind::HttpTimeout)) << loaded.error().full();
  EXPECT_THAT(loaded.error().full(), HasSubstr("downloading image"));
  // Allows three seconds beyond the client's whole-request time-out.
  EXPECT_LT(took, http::client::CLIENT->options().request_timeout + 3s);
  EXPECT_FALSE(fs::exists(cache_file(url)));
}

TEST_F(Load, AJpegOverTheScanLimitFailsAndIsNotStored) {
  // A 64×64 JPEG encoded with 1100 scans, which the decoder is expected to refuse.
  const std::string url =
      serve("/logo.jpg", test_support::many_scan_jpeg(filled(64, 64, Qt::red), 1100));
  auto loaded = load(url, false);
  ASSERT_FALSE(loaded);
  EXPECT_THAT(loaded.error().full(), HasSubstr("exceeds the decoding limit"));
  EXPECT_FALSE(fs::exists(cache_file(url)));
}

// The application's end waits for its background jobs: a stopped load must not wait for a
// server that sends nothing.
TEST_F(Load, AStopEndsADownloadThatWaitsForItsAnswer) {
  using namespace std::chrono_literals;
  server.route("/logo.png", Reply::no_answer());
  std::stop_source stop;
  // The stop is requested only once the server has seen the request, so it reaches a download that
  // is already waiting for its answer. The jthread joins when the test ends.
  std::jthread stopper([&] {
    if (server.wait_for_requests(1, 30s)) stop.request_stop();
  });
  auto loaded = load(server.url("/logo.png"), false, stop.get_token());
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().has_cause(Error::Kind::Stopped)) << loaded.error().full();
}

}  // namespace
}  // namespace halcyra::images
