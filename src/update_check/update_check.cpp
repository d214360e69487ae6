/*
 * Runs a detached coroutine loop. It first waits FIRST_CHECK_DELAY, then runs one pass per
 * CHECK_INTERVAL while the setting is on. A pass fetches on the background executor, and when the
 * answer is newer it stores it in UpdateCheck on the app context and refreshes every window. start
 * installs that global before spawning the loop, so a pass's update_global finds it.
 */
#include "update_check/update_check.h"

#include "logging/logging.h"
#include "settings/settings.h"
#include "update_check/version.h"

namespace halcyra::update_check {

namespace {

bool switched_on(const gui::AppContext& cx) {
  const auto* settings = cx.try_global<settings::Settings>();
  return settings && settings->check_for_updates;
}

gui::Task<void> check_pass(gui::AppContext cx, std::string server) {
  // `server` is copied into the closure because the fetch runs on the background executor while
  // this coroutine is suspended.
  auto fetch = [server](std::stop_token stop) { return fetch_latest(server, stop); };
  std::optional<std::string> latest = co_await cx.background().run(std::move(fetch));
  if (!latest) {
    logging::logger<"halcyra::update_check">().debug("update check failed");
    co_return;
  }
  // A version equal to or older than the running one leaves the global as it was.
  if (!is_newer(*latest)) co_return;
  logging::logger<"halcyra::update_check">().info("version {} is available", *latest);
  cx.update([&](gui::AppContext& cx) {
    cx.update_global<UpdateCheck>(
        [&](UpdateCheck& check, gui::AppContext&) { check.newer_version = *latest; });
    cx.refresh_all_windows();
  });
}

gui::Task<void> check_loop(gui::AppContext cx, std::string server) {
  co_await cx.timer(FIRST_CHECK_DELAY);
  for (;;) {
    // The setting is read again at every tick, so switching it on or off takes effect at the next
    // interval without a restart.
    if (switched_on(cx)) co_await check_pass(cx, server);
    co_await cx.timer(CHECK_INTERVAL);
  }
}

}  // namespace

void start(gui::AppContext& cx, std::string server) {
  cx.set_global(UpdateCheck{});
  cx.spawn(check_loop(cx, std::move(server))).detach();
}

}  // namespace halcyra::update_check
