#pragma once
// The program's root view over a player with a scripted engine, for the benchmarks: the
// settings in a folder of their own and every request refused at once; logos marked failed
// (so that nothing but drawing is measured) unless asked to load them.

#include <cstdlib>
#include <memory>
#include <optional>

#include "gui/elements/window.h"
#include "gui/runtime/context.h"
#include "images/images.h"
#include "settings/settings.h"
#include "station/station.h"
#include "support/hls_media.h"
#include "support/player_rig.h"
#include "ui/root/root.h"

namespace halcyra::bench {

struct RootRig {
  enum class Logos { Failed, Load };

  // Call before the root is made: installs the settings and, unless `logos` says Load, the
  // failed logos.
  explicit RootRig(gui::AppContext& cx, Logos logos = Logos::Failed) {
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    setenv("ALL_PROXY", "http://127.0.0.1:9", 1);
    cx.set_global(settings::Settings::defaults());
    images::Images& cache = cx.default_global<images::Images>();
    for (const station::Station& s : station::STATIONS)
      if (s.logo && logos == Logos::Failed)
        cache.entries[std::string(*s.logo)].state = images::Entry::Failed{};
    player = player::RadioPlayer::create(
        cx, false, {test_support::fake_engine(engine), test_support::recording_bridge(bridge)});
  }

  // The root of `window`, on the stations tab (no station is current yet).
  gui::Entity<ui::Root> make_root(gui::AppContext& cx, gui::Window& window) {
    root = cx.new_entity<ui::Root>(
        [&](gui::Context<ui::Root>& rcx) { return ui::Root::create(*player, window, rcx); });
    return *root;
  }

  // Starts `station` with its audio playing at steady levels (no buffering spinner).
  void play(gui::AppContext& cx, const station::Station& station) {
    player->update(cx, [&](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& pcx) {
      p.play(station, pcx);
    });
    engine->status->active = true;
    for (auto& band : engine->status->bands) band = 0.5f;
  }

  // A change of the player that no row shows.
  void notify_player(gui::AppContext& cx) {
    player->update(
        cx, [](player::RadioPlayer&, gui::Context<player::RadioPlayer>& pcx) { pcx.notify(); });
  }

  test_support::TempDir config;
  std::shared_ptr<test_support::EngineLog> engine = std::make_shared<test_support::EngineLog>();
  std::shared_ptr<test_support::BridgeLog> bridge = std::make_shared<test_support::BridgeLog>();
  std::optional<gui::Entity<player::RadioPlayer>> player;
  std::optional<gui::Entity<ui::Root>> root;
};

}  // namespace halcyra::bench
