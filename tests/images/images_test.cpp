#include "images/images.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QImageReader>
#include <algorithm>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "gui/testing/app/test_app.h"
#include "http/http.h"
#include "support/hls_media.h"
#include "support/http_server.h"
#include "support/picture_bytes.h"
#include "support/scoped_env.h"
#include "support/wait.h"

namespace halcyra::images {
namespace {

using namespace std::chrono_literals;
using test_support::HttpServer;
using test_support::Reply;
using test_support::text_of;

class Cache : public ::testing::Test {
 protected:
  void SetUp() override {
    http::global_init();
    server.route("/missing.png", Reply::status(404));
  }

  // Serves the same small picture under `path` and gives its address.
  std::string picture(const std::string& path) {
    server.route(path, Reply::ok(png));
    return server.url(path);
  }
  std::size_t requests_for(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& request : server.requests()) n += request.path() == path;
    return n;
  }
  // Asks once, lets the load finish, and asks again.
  std::optional<Loaded> load_now(const std::string& url, bool keep_alpha) {
    EXPECT_FALSE(get(url, keep_alpha, app.cx()));
    app.run_until_parked();
    return get(url, keep_alpha, app.cx());
  }

  test_support::TempDir cache;
  test_support::ScopedEnv cache_home{"XDG_CACHE_HOME", cache.path().string()};
  HttpServer server;
  gui::TestApp app;
  const std::string png = text_of(test_support::encode(test_support::gradient(60, 40), "PNG"));
};

TEST_F(Cache, FirstRequestStartsOneLoadAndTheRefreshBringsThePicture) {
  server.route("/logo.png", Reply::ok("").delay(100ms).body(png));
  const std::string url = server.url("/logo.png");
  const std::size_t refreshes = app.cx().refresh_count();

  EXPECT_FALSE(get(url, false, app.cx()));
  EXPECT_FALSE(get(url, false, app.cx()));
  EXPECT_FALSE(get(url, true, app.cx()));  // the same entry, whatever the flag
  app.run_until_parked();

  auto loaded = get(url, true, app.cx());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->image->image().size(), QSize(60, 40));
  EXPECT_EQ(loaded->glow->image().size(), QSize(26, 26));
  EXPECT_EQ(get(url, false, app.cx())->image, loaded->image);  // shared, not copied
  EXPECT_EQ(requests_for("/logo.png"), 1u);
  EXPECT_EQ(app.cx().refresh_count(), refreshes + 1);
  // A logo is not artwork: it takes no place in the queue.
  EXPECT_TRUE(app.cx().global<Images>().order.empty());
}

TEST_F(Cache, FailedLoadIsNotTriedAgain) {
  const std::string url = server.url("/missing.png");
  EXPECT_FALSE(load_now(url, false));
  EXPECT_FALSE(get(url, false, app.cx()));
  app.run_until_parked();
  EXPECT_EQ(requests_for("/missing.png"), 1u);
  EXPECT_TRUE(std::holds_alternative<Entry::Failed>(
      app.cx().global<Images>().entries.find(url)->second.state));
}

TEST_F(Cache, OldestArtworkIsEvictedAndReleasedFailedOnesIncluded) {
  std::vector<std::uint64_t> released;
  set_release_hook(app.cx(), [&](gui::AppContext&, const gui::RenderImage& image) {
    released.push_back(image.id());
  });
  const std::string logo = picture("/logo.png");
  ASSERT_TRUE(load_now(logo, false));

  const std::string first = picture("/art-0.png");
  const auto first_loaded = load_now(first, true);
  ASSERT_TRUE(first_loaded);
  const std::string failed = server.url("/missing.png");
  EXPECT_FALSE(load_now(failed, true));
  for (int i = 2; i < 24; ++i) ASSERT_TRUE(load_now(picture(fmt::format("/art-{}.png", i)), true));

  // 24 finished artwork loads: all still there.
  EXPECT_EQ(app.cx().global<Images>().order.size(), 24u);
  EXPECT_TRUE(get(first, true, app.cx()));
  EXPECT_TRUE(released.empty());

  ASSERT_TRUE(load_now(picture("/art-24.png"), true));
  EXPECT_EQ(released,
            (std::vector<std::uint64_t>{first_loaded->image->id(), first_loaded->glow->id()}));
  ASSERT_TRUE(load_now(picture("/art-25.png"), true));
  EXPECT_EQ(released.size(), 2u);  // the failed entry had no pictures to release
  EXPECT_EQ(app.cx().global<Images>().order.size(), 24u);

  // Evicted URLs start afresh; the logo stays.
  EXPECT_TRUE(load_now(first, true));
  EXPECT_EQ(requests_for("/art-0.png"), 2u);
  EXPECT_FALSE(load_now(failed, true));
  EXPECT_EQ(requests_for("/missing.png"), 2u);
  EXPECT_TRUE(get(logo, false, app.cx()));
  EXPECT_EQ(requests_for("/logo.png"), 1u);
}

TEST(CacheShutdown, LoadStillRunningWhenTheApplicationEndsIsDropped) {
  http::global_init();
  // Qt's image plugins, when first loaded on a worker thread of a process without a Qt
  // application, are torn down after their loader at exit (a use-after-free inside Qt that
  // corrupts the heap); the program always has its application, and here the main thread
  // loads them first, as the other tests' fixtures do.
  (void)QImageReader::supportedImageFormats();
  test_support::TempDir cache;
  test_support::ScopedEnv cache_home{"XDG_CACHE_HOME", cache.path().string()};
  HttpServer server;
  server.route("/slow.png", Reply::ok("").delay(300ms).body("x"));
  {
    gui::TestApp app;
    EXPECT_FALSE(get(server.url("/slow.png"), true, app.cx()));
    app.run_ready();
    ASSERT_TRUE(server.wait_for_requests(1, 5s));
  }
}

// A load whose server never answers ends with the application: its request is stopped,
// not left to its 15 s time-out.
TEST(CacheShutdown, ALoadWaitingForItsServerIsStoppedWhenTheApplicationEnds) {
  http::global_init();
  (void)QImageReader::supportedImageFormats();  // as above
  test_support::TempDir cache;
  test_support::ScopedEnv cache_home{"XDG_CACHE_HOME", cache.path().string()};
  HttpServer server;
  server.route("/never.png", Reply::no_answer());
  for (const bool artwork : {true, false}) {
    SCOPED_TRACE(artwork ? "artwork" : "logo");
    {
      gui::TestApp app;
      EXPECT_FALSE(get(server.url("/never.png"), artwork, app.cx()));
      app.run_ready();
      ASSERT_TRUE(test_support::wait_until([&] { return server.open_connections() == 1; }, 5s));
    }
    EXPECT_TRUE(server.wait_until_idle(5s)) << "the request still waits";
  }
}

TEST_F(Cache, LogoLoadsRunAtMostTheLanesWorkersAtOnceAndAllArrive) {
  constexpr int LOGOS = 195;
  std::mutex mutex;
  int active = 0;
  int most = 0;
  std::vector<std::string> urls;
  for (int i = 0; i < LOGOS; ++i) {
    const std::string path = fmt::format("/logo/{}.png", i);
    server.route(path, [&, png = png](const test_support::Request&) {
      {
        std::lock_guard lock(mutex);
        most = std::max(most, ++active);
      }
      std::this_thread::sleep_for(5ms);  // a slow host
      std::lock_guard lock(mutex);
      --active;
      return Reply::ok(png);
    });
    urls.push_back(server.url(path));
  }
  for (const std::string& url : urls) EXPECT_FALSE(get(url, false, app.cx()));
  app.run_until_parked();
  for (const std::string& url : urls) EXPECT_TRUE(get(url, false, app.cx())) << url;
  EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(LOGOS));
  EXPECT_GE(most, 1);
  EXPECT_LE(most, static_cast<int>(LOGO_LANE.workers));
  EXPECT_LE(app.cx().background().most_running(LOGO_LANE), LOGO_LANE.workers);
  EXPECT_LE(app.cx().background().threads(), LOGO_LANE.workers);
}

TEST_F(Cache, QueuedLogoLoadNoLongerWantedIsNotMade) {
  constexpr int LOGOS = 10;
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  std::vector<std::string> urls;
  for (int i = 0; i < LOGOS; ++i) {
    const std::string path = fmt::format("/logo/{}.png", i);
    server.route(path, [gate, png = png](const test_support::Request&) {
      gate.wait();
      return Reply::ok(png);
    });
    urls.push_back(server.url(path));
  }
  for (const std::string& url : urls) get(url, false, app.cx());
  app.run_ready();
  // The lane's workers hold the first loads at the host; the others wait in the queue.
  ASSERT_TRUE(server.wait_for_requests(LOGO_LANE.workers, 10s));
  keep_logo_loads({urls[0], urls[1]}, app.cx());
  open.set_value();
  app.run_until_parked();
  EXPECT_EQ(server.requests().size(), LOGO_LANE.workers);
  // Loads already started finish, wanted or not; dropped ones start afresh when asked for.
  for (std::size_t i = 0; i < LOGO_LANE.workers; ++i) EXPECT_TRUE(get(urls[i], false, app.cx()));
  EXPECT_FALSE(get(urls[LOGOS - 1], false, app.cx()));
  app.run_until_parked();
  EXPECT_EQ(requests_for("/logo/9.png"), 1u);
  EXPECT_TRUE(get(urls[LOGOS - 1], false, app.cx()));
}

}  // namespace
}  // namespace halcyra::images
