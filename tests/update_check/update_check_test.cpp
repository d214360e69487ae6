/*
 * Drives the update check on a test app with a fake clock: start_with_updates installs Settings
 * with check_for_updates set and calls start against a local server, and advance moves the clock
 * and then runs until parked so requests and answers complete. Tests read the UpdateCheck global's
 * newer_version, the server's request log and the records caught by a ring-buffer sink, pinning a
 * first pass at five seconds, one every day after, and which answers replace the notice.
 */
#include "update_check/update_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "gui/testing/app/test_app.h"
#include "http/http.h"
#include "logging/logging.h"
#include "settings/settings.h"
#include "support/http_server.h"

namespace halcyra::update_check {
namespace {

using namespace std::chrono_literals;
using test_support::HttpServer;
using test_support::Reply;
using ::testing::ElementsAre;

class Check : public ::testing::Test {
 protected:
  Check() {
    http::global_init();
    log->set_level(spdlog::level::debug);
    log->sinks().push_back(sink);
    // "%l %v" yields the level name and the message, as in "info version 0.7.0 is available".
    sink->set_formatter(
        std::make_unique<spdlog::pattern_formatter>("%l %v", spdlog::pattern_time_type::utc, ""));
    server.route("/releases/VERSION", Reply::ok("v0.7.0\n"));
  }
  // The logger is shared by name, so the sink pushed in the constructor is removed here, leaving
  // the logger's sinks as they were for the next test.
  ~Check() override { log->sinks().pop_back(); }

  void start_with_updates(bool on) {
    settings::Settings settings;
    settings.check_for_updates = on;
    app.cx().set_global(std::move(settings));
    start(app.cx(), server.origin());
  }
  // Moves the clock and lets the requests it set off finish.
  void advance(gui::Duration by) {
    app.advance(by);
    app.run_until_parked();
  }
  std::optional<std::string> found() { return app.cx().global<UpdateCheck>().newer_version; }
  // The records logged since the last call.
  std::vector<std::string> take_logged() {
    // last_formatted returns every record the 64-slot buffer still holds; erasing the first
    // `taken` leaves only the new ones, which works while a test logs fewer than 64 records.
    auto lines = sink->last_formatted();
    lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(taken));
    taken += lines.size();
    return lines;
  }

  std::shared_ptr<spdlog::logger> log = logging::get("halcyra::update_check");
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink =
      std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  std::size_t taken = 0;
  HttpServer server;
  gui::TestApp app;
};

TEST_F(Check, FirstPassAtFiveSecondsThenEveryDay) {
  int announced = 0;
  auto observing = app.cx().observe_global<UpdateCheck>([&](gui::AppContext&) { ++announced; });
  start_with_updates(true);
  const std::size_t refreshes = app.cx().refresh_count();
  app.run_until_parked();
  EXPECT_EQ(found(), std::nullopt);

  advance(4999ms);
  EXPECT_EQ(server.requests().size(), 0u);
  advance(1ms);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(found(), "0.7.0");
  EXPECT_EQ(announced, 2);  // installed, then found
  EXPECT_EQ(app.cx().refresh_count(), refreshes + 1);
  EXPECT_THAT(take_logged(), ElementsAre("info version 0.7.0 is available"));

  // The daily interval counts from the check at five seconds, so the second request falls at 24h +
  // 5s.
  advance(24h - 1ms);
  EXPECT_EQ(server.requests().size(), 1u);
  advance(1ms);
  EXPECT_EQ(server.requests().size(), 2u);
  advance(24h);
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(Check, SwitchedOffSendsNothingUntilTheNextDailyMark) {
  start_with_updates(false);
  advance(5s);
  advance(12h);
  EXPECT_EQ(server.requests().size(), 0u);

  app.cx().update_global<settings::Settings>(
      [](settings::Settings& s, gui::AppContext&) { s.check_for_updates = true; });
  // The clock is now at 24h + 5s - 1ms: passes are still scheduled while switched off, and
  // switching on sends nothing until the next mark.
  advance(12h - 1ms);
  EXPECT_EQ(server.requests().size(), 0u);
  advance(1ms);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(found(), "0.7.0");
}

TEST_F(Check, OnlyANewerFindReplacesTheNotice) {
  struct Pass {
    Reply answer;
    std::optional<std::string> found;
    std::vector<std::string> logged;
  };
  // The expectations place the running version at 0.6.6: equal or older answers change nothing, an
  // unparsable answer or a 404 logs a failure and keeps the earlier find, 0.6.6+build equals the
  // running version, and 0.7.0-rc.1 replaces 0.6.10 because its numbers are higher.
  const Pass passes[] = {
      {Reply::ok("0.6.6"), std::nullopt, {}},
      {Reply::ok("0.6.5"), std::nullopt, {}},
      {Reply::ok("1.0"), std::nullopt, {"debug update check failed"}},
      {Reply::ok("0.6.10"), "0.6.10", {"info version 0.6.10 is available"}},
      {Reply::status(404), "0.6.10", {"debug update check failed"}},
      {Reply::ok("0.6.6+build"), "0.6.10", {}},
      {Reply::ok("0.7.0-rc.1"), "0.7.0-rc.1", {"info version 0.7.0-rc.1 is available"}},
  };
  start_with_updates(true);
  for (std::size_t i = 0; i < std::size(passes); ++i) {
    SCOPED_TRACE(i);
    server.route("/releases/VERSION", passes[i].answer);
    advance(i == 0 ? gui::Duration(FIRST_CHECK_DELAY) : gui::Duration(CHECK_INTERVAL));
    EXPECT_EQ(server.requests().size(), i + 1);
    EXPECT_EQ(found(), passes[i].found);
    EXPECT_EQ(take_logged(), passes[i].logged);
  }
}

}  // namespace
}  // namespace halcyra::update_check
