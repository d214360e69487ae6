#pragma once
// The player tab's view: artwork (or the station's logo), the song's lines or the station's
// name with a status, links that search for the song, a glow made from logo and cover, and a
// player bar with the station, an error chip, the favourite and the play button. It follows
// the player entity and looks each new title up in the background. Main thread only.

#include <optional>
#include <string>
#include <string_view>

#include "gui/elements/element.h"
#include "gui/elements/window.h"
#include "gui/runtime/context.h"
#include "gui/runtime/entity.h"
#include "gui/runtime/task.h"
#include "images/images.h"
#include "player/radio_player.h"
#include "song_info/song_info.h"
#include "theme/theme.h"
#include "ui/now_playing/fade.h"

namespace halcyra::ui::now_playing {

// Stops the player while it plays, else plays its current station, if any; the body that the
// play button and the playback-toggle action share.
void toggle_playback(const gui::Entity<player::RadioPlayer>& player, gui::AppContext& cx);

class NowPlaying {
 public:
  // Observes `player` for as long as both live and takes over the title it already has,
  // without an entrance animation. Songs are looked up at `itunes_base`.
  static NowPlaying create(gui::Entity<player::RadioPlayer> player, gui::Context<NowPlaying>& cx,
                           std::string itunes_base = std::string(song_info::ITUNES_BASE));

  // Takes over the player's title when it differs from `title`: starts its lookup (cancelling
  // the previous one) and restarts the entrance of the lines.
  void title_changed(gui::Context<NowPlaying>& cx);

  gui::AnyElement render(gui::Window& window, gui::Context<NowPlaying>& cx);

  std::string title;
  std::optional<song_info::SongInfo> info;      // none until the lookup of `title` answers
  std::optional<std::string> previous_artwork;  // the ended song's cover, while no title
  Fade play_fade;
  Fade title_fade;
  std::optional<gui::TimePoint> title_changed_at;
  std::optional<gui::TimePoint> artwork_at;
  std::optional<gui::Task<void>> lookup;
  gui::Entity<player::RadioPlayer> player;
  bool looking_up = false;
  bool spotify_installed = false;
  bool animate_artwork = false;

 private:
  struct Covers;

  NowPlaying(gui::Entity<player::RadioPlayer> player, std::string itunes_base);

  // The steps of render.
  // The covers to show, asking for their pictures; the first frame with the artwork starts
  // its fade.
  Covers load_covers(gui::TimePoint now, gui::Context<NowPlaying>& cx);
  // How far the cover's glow has come in (or, once the song ended, gone out), 0..1.
  float cover_strength(gui::TimePoint now) const;
  // Asks for the next frame while a fade or an entrance runs.
  void request_frames_while_animating(gui::Window& window, gui::TimePoint now) const;
  // The artwork, or the station's logo, in a square of `side`.
  gui::AnyElement artwork_box(const station::Station& station,
                              const std::optional<images::Loaded>& artwork, float side,
                              const theme::Theme& theme, gui::TimePoint now,
                              gui::Context<NowPlaying>& cx) const;
  // The song's title, artist and summary.
  gui::AnyElement song_lines(const song_info::SongInfo& shown, const theme::Theme& theme,
                             gui::TimePoint now) const;
  // The station's name and `status`, while there is no title.
  gui::AnyElement station_lines(const station::Station& station, std::string_view status,
                                const theme::Theme& theme, gui::TimePoint now) const;

  gui::AnyElement player_bar(const station::Station& station, const theme::Theme& theme,
                             gui::Window& window, gui::Context<NowPlaying>& cx) const;
  gui::AnyElement play_button(const theme::Theme& theme, gui::Window& window,
                              gui::Context<NowPlaying>& cx) const;
  gui::AnyElement links(const song_info::SongInfo& shown, const theme::Theme& theme,
                        gui::TimePoint now, gui::Window& window,
                        gui::Context<NowPlaying>& cx) const;

  std::string itunes_base_;
  std::optional<gui::Task<void>> spotify_check_;  // asks the desktop once, at creation
};

}  // namespace halcyra::ui::now_playing
