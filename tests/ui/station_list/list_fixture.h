#pragma once
// A station list in an offscreen test window, as the root view shows it: the list with its
// equalizer overlay above it. Settings live in a private folder, logos are marked failed
// (no loads), the player runs on a scripted engine and the monitor on a scripted prober.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "gui/elements/div.h"
#include "gui/elements/view.h"
#include "gui/testing/app/test_app.h"
#include "gui/testing/test_window.h"
#include "gui/windows/overlay_view.h"
#include "images/images.h"
#include "settings/settings.h"
#include "station/sorted.h"
#include "support/hls_media.h"
#include "support/player_rig.h"
#include "support/scoped_env.h"
#include "ui/station_list/equalizer_overlay.h"
#include "ui/station_list/row.h"
#include "ui/station_list/station_list.h"

namespace halcyra::ui::station_list::testing {

using namespace std::chrono_literals;

// Answers title probes from a script; probes of other stations find nothing.
class ScriptedProber {
 public:
  monitor::Prober prober() {
    return [this](const std::string& url, const std::stop_token&) { return answer(url); };
  }
  void answer_with(std::string_view url, std::optional<std::string> title) {
    std::lock_guard lock(mutex_);
    answers_[std::string(url)] = std::move(title);
  }

 private:
  std::optional<std::string> answer(const std::string& url) {
    std::lock_guard lock(mutex_);
    auto found = answers_.find(url);
    return found == answers_.end() ? std::nullopt : found->second;
  }
  std::mutex mutex_;
  std::map<std::string, std::optional<std::string>> answers_;
};

// The list and the overlay drawn as the root view stacks them, recording every selection.
struct Tab {
  gui::Entity<StationList> list;
  gui::Entity<EqualizerOverlay> overlay;
  gui::Subscription selected;
  std::vector<const station::Station*> chosen;

  gui::AnyElement render(gui::Window&, gui::Context<Tab>& cx) {
    return gui::div()
        .relative()
        .size_full()
        .child(gui::AnyView(list, cx))
        .child(gui::overlay_view(overlay, cx));
  }
};

class ListFixture : public ::testing::Test {
 protected:
  ListFixture() {
    settings::Settings saved = settings::Settings::defaults();
    app.cx().set_global(saved);
    images::Images& logos = app.cx().default_global<images::Images>();
    for (const station::Station& s : station::STATIONS)
      if (s.logo) logos.entries[std::string(*s.logo)].state = images::Entry::Failed{};
  }

  // Opens the tab with `settings` changed first by `prepare`.
  void open(const std::function<void(settings::Settings&)>& prepare = {}) {
    if (prepare) prepare(app.cx().global_mut<settings::Settings>());
    if (!player)
      player = player::RadioPlayer::create(app.cx(), false,
                                           {test_support::fake_engine(engine), bridge_factory});
    auto list = app.cx().new_entity<StationList>([&](gui::Context<StationList>& cx) {
      return StationList::create(*player, scroll, w.window(), cx, prober.prober(), titles);
    });
    auto overlay = app.cx().new_entity<EqualizerOverlay>(
        [&] { return EqualizerOverlay::of(list.read(app.cx())); });
    tab = app.cx().new_entity<Tab>([&] { return Tab{list, overlay, {}, {}}; });
    tab->update(app.cx(), [](Tab& t, gui::Context<Tab>& cx) {
      t.selected = cx.subscribe<StationSelected>(
          t.list, [](Tab& t, gui::Entity<StationList>, const StationSelected& e,
                     gui::Context<Tab>&) { t.chosen.push_back(&e.station); });
    });
    w.show(gui::AnyView(*tab, app.cx()));
    ASSERT_TRUE(w.tick());
  }
  // Lets tasks, timers and probes run for `by`, then draws what that asked for.
  void settle(gui::Duration by = 0ms) {
    app.run_until_parked();
    if (by > 0ms) app.advance(by);
    app.run_until_parked();
    w.tick();
  }

  // Runs the time from one write of the meter's levels to the next, drawing nothing.
  void look() {
    app.advance(EqualizerOverlay::MOVING_INTERVAL);
    app.run_until_parked();
  }

  gui::Entity<StationList> list() { return tab->read(app.cx()).list; }
  const StationList& state() { return list().read(app.cx()); }
  const settings::Settings& settings() { return app.cx().global<settings::Settings>(); }
  std::optional<settings::Settings> saved_file() const {
    const auto file = config.path() / "halcyra" / "settings.json";
    if (!std::filesystem::exists(file)) return std::nullopt;
    return settings::Settings::load_from(file);
  }
  // Replaces the field's whole text, as typing over a selection of all of it does.
  void type(std::string_view text) {
    state().search.update(app.cx(),
                          [&](text_input::TextInput& f, gui::Context<text_input::TextInput>& cx) {
                            f.select_all(cx);
                            f.replace_text_in_range(std::nullopt, text, cx);
                          });
    settle();
  }
  // The stations of the list's rows, in order, with none for headers.
  std::vector<const station::Station*> rows() { return state().rows; }
  static const station::Station& named(std::string_view name) {
    for (const station::Station& s : station::STATIONS)
      if (s.name == name) return s;
    ADD_FAILURE() << "no station " << name;
    return station::STATIONS[0];
  }
  static const station::Station& sorted_at(std::size_t i) { return station::sorted::SORTED[i]; }

  test_support::TempDir config;
  test_support::ScopedEnv config_home{"XDG_CONFIG_HOME", config.path().string()};
  std::shared_ptr<test_support::EngineLog> engine = std::make_shared<test_support::EngineLog>();
  std::shared_ptr<test_support::BridgeLog> bridge = std::make_shared<test_support::BridgeLog>();
  player::BridgeFactory bridge_factory = test_support::recording_bridge(bridge);
  // Outlive the application, whose background threads may still be probing.
  ScriptedProber prober;
  monitor::TitleCache titles;
  gui::TestApp app{gui::TestApp::Platform::QtGui};
  gui::testing::TestWindow w{app.cx(), {350, 566}, std::make_shared<assets::Assets>()};
  gui::ScrollHandle scroll;
  std::optional<gui::Entity<player::RadioPlayer>> player;
  std::optional<gui::Entity<Tab>> tab;
};

}  // namespace halcyra::ui::station_list::testing
