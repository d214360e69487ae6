/*
 * Builds the now-playing view of a radio player. It shows artwork or the station logo, the song's
 * title, artist and summary, search links, and a bar with station details, a favourite star and a
 * play button. create subscribes to the player: every player change retargets play_fade and runs
 * title_changed. title_changed resets the song state, restarts the staggered entrances and spawns
 * a background song_info lookup whose answer is kept only if the title still matches. On each
 * render the view reads the current theme, the player and both fades, loads covers through
 * images::get, and asks the window for frames while any animation runs.
 */
#include "ui/now_playing/now_playing.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "gui/desktop/open_url.h"
#include "gui/elements/div.h"
#include "gui/elements/image.h"
#include "images/images.h"
#include "platform/desktop.h"
#include "settings/settings.h"
#include "theme/theme.h"
#include "ui/widgets/toggles.h"
#include "ui/widgets/tooltip.h"
#include "ui/widgets/widgets.h"

namespace halcyra::ui::now_playing {
namespace {

using namespace std::chrono_literals;
using song_info::SongInfo;

// This is the duration of each element's entrance, in seconds.
constexpr float ENTRANCE_SECONDS = 0.45f;
// This is how far below its place an entering element starts.
constexpr float ENTRANCE_RISE = 12;
// The last entrance (the third link, 0.36 s) ends this long after a title change.
constexpr float ENTRANCES_END_SECONDS = 0.81f;
constexpr float ARTWORK_FADE_SECONDS = 0.4f;
constexpr float GLOW_BOX_OPACITY = 0.35f;

// Slides `element` up from 12 below and fades it in, `delay` seconds after the title change.
gui::Div enter(gui::Div element, float delay, std::optional<gui::TimePoint> changed_at,
               gui::TimePoint now) {
  // With no change time, the element is drawn fully in place. create clears the time, so the first
  // render shows no entrance.
  float g = 1;
  if (changed_at) {
    // For example, with delay 0.12 at 0.345 s after the change, x is 0.5, g is 0.875, the offset
    // is 1.5 and the opacity is 0.875.
    const float x =
        std::clamp((gui::seconds_since(*changed_at, now) - delay) / ENTRANCE_SECONDS, 0.0f, 1.0f);
    g = 1 - (1 - x) * (1 - x) * (1 - x);
  }
  return std::move(element).relative().top((1 - g) * ENTRANCE_RISE).opacity(g);
}

// A glow picture overhanging its box by 1/24 on every side.
gui::Img glow_image(std::shared_ptr<const gui::RenderImage> glow) {
  // A width of 13/12 is 1 + 2/24, so shifting left and up by 1/24 makes the picture overhang its
  // box equally on all four sides.
  return gui::img(std::move(glow))
      .object_fit(gui::ObjectFit::Cover)
      .absolute()
      .top(gui::Length::fraction(-1.0f / 24))
      .left(gui::Length::fraction(-1.0f / 24))
      .w(gui::Length::fraction(13.0f / 12))
      .h(gui::Length::fraction(13.0f / 12));
}

// The glow behind the view: the station's logo and `cover` (at `strength`, 0..1) under a
// gradient into the background, at `glow` opacity.
gui::Div glow_layer(const station::Station& station, const std::optional<images::Loaded>& cover,
                    float strength, float glow, const theme::Theme& theme, gui::AppContext& cx) {
  gui::Div pictures = gui::div().relative().size_full();
  if (station.logo)
    if (auto logo = images::get(*station.logo, false, cx))
      pictures.child(glow_image(logo->glow).id("logo-glow"));
  // The cover's opacity follows a smoothstep of `strength`, so it eases in and out at both ends.
  const float w = strength * strength * (3 - 2 * strength);
  if (cover && w > 0) pictures.child(glow_image(cover->glow).opacity(w).id("artwork-glow"));
  // The layers are stacked: the pictures at GLOW_BOX_OPACITY, then a vertical gradient from a
  // transparent background at the top to the opaque background at the bottom. The whole stack is
  // drawn at `glow`.
  return gui::div().id("glow").absolute().top(0).left(0).size_full().opacity(glow).child(
      gui::div()
          .absolute()
          .top(0)
          .left(0)
          .size_full()
          .child(gui::div()
                     .absolute()
                     .top(0)
                     .left(0)
                     .size_full()
                     .opacity(GLOW_BOX_OPACITY)
                     .child(std::move(pictures)))
          .child(gui::div().absolute().top(0).left(0).size_full().bg(gui::linear_gradient(
              180, {theme.background.alpha_times(0), 0}, {theme.background, 1}))));
}

gui::Div summary_line(std::string text, const theme::Theme& theme) {
  return widgets::one_line_text("summary", std::move(text))
      .w_full()
      .text_center()
      .text_size(11)
      .text_color(theme.faint_foreground);
}

std::string_view status_text(const player::RadioPlayer& player) {
  // An error takes precedence over the playing state.
  if (player.error()) return "Couldn't play this station";
  if (player.is_playing()) return "Waiting for song info…";
  return "Stopped";
}

}  // namespace

void toggle_playback(const gui::Entity<player::RadioPlayer>& player, gui::AppContext& cx) {
  // A playing player stops. A stopped one plays its current station, and nothing happens when
  // there is none.
  player.update(cx, [](player::RadioPlayer& p, gui::Context<player::RadioPlayer>& pcx) {
    if (p.is_playing())
      p.stop(pcx);
    else if (const station::Station* station = p.current())
      p.play(*station, pcx);
  });
}

NowPlaying::NowPlaying(gui::Entity<player::RadioPlayer> player, std::string itunes_base)
    : player(std::move(player)), itunes_base_(std::move(itunes_base)) {}

NowPlaying NowPlaying::create(gui::Entity<player::RadioPlayer> player, gui::Context<NowPlaying>& cx,
                              std::string itunes_base) {
  // play_fade asks for a redraw only when its target changes. title_changed itself ignores
  // notifications that leave the title unchanged.
  cx.observe(player, [](NowPlaying& view, gui::Entity<player::RadioPlayer> p,
                        gui::Context<NowPlaying>& vcx) {
      if (view.play_fade.show(p.read(vcx).is_playing(), vcx.now())) vcx.notify();
      view.title_changed(vcx);
    }).detach();

  NowPlaying view(player, std::move(itunes_base));
  // Both fades start at rest on the player's present state, so the view does not animate when it
  // opens.
  const float playing = player.read(cx).is_playing() ? 1 : 0;
  view.play_fade = Fade::resting(500ms, 900ms, playing);
  // A title appears at once and fades out over 400 ms.
  view.title_fade = Fade::resting(0ms, 400ms, 0);
  // The task holds only a weak handle to the view. Its result chooses the Spotify link form in
  // `links`.
  view.spotify_check_ =
      cx.spawn([](gui::WeakEntity<NowPlaying> self, gui::AppContext acx) -> gui::Task<void> {
        const bool installed = co_await platform::imp::is_spotify_installed(acx);
        self.update(acx, [installed](NowPlaying& v, gui::Context<NowPlaying>& vcx) {
          v.spotify_installed = installed;
          vcx.notify();
        });
      });
  // This picks up the title already playing. Its lookup starts, and clearing the change time
  // afterwards suppresses the entrance animation; title_fade's zero rise is already complete.
  view.title_changed(cx);
  view.title_changed_at.reset();
  return view;
}

void NowPlaying::title_changed(gui::Context<NowPlaying>& cx) {
  std::string t = player.read(cx).title();
  // An unchanged title keeps its state and its running lookup.
  if (t == title) return;
  const std::string old = std::exchange(title, t);

  std::optional<SongInfo> taken = std::exchange(info, std::nullopt);
  // The old cover is kept only when the song ends with no new title and its info was known, so its
  // glow can fade out along with title_fade.
  previous_artwork = t.empty() && taken ? taken->artwork_url : std::nullopt;
  // The artwork box animates only between two songs, not when switching to or from the station
  // view.
  animate_artwork = !t.empty() && !old.empty();
  const gui::TimePoint now = cx.now();
  title_fade.show(!t.empty(), now);
  title_changed_at = now;
  // This makes the cover's fade-in start again once the new cover has loaded.
  artwork_at.reset();
  looking_up = !t.empty();

  lookup.reset();
  if (!t.empty()) {
    // Dropping the task (a newer title) or the application's end stops its request.
    lookup = cx.spawn([t, base = itunes_base_](gui::WeakEntity<NowPlaying> self,
                                               gui::AppContext acx) -> gui::Task<void> {
      // The lookup runs on the background executor and receives the task's stop token.
      auto job = [t, base](std::stop_token stop) { return song_info::lookup(t, base, stop); };
      SongInfo answer = co_await acx.background().run(std::move(job));
      self.update(acx, [&](NowPlaying& v, gui::Context<NowPlaying>& vcx) {
        // A late answer for an earlier title is dropped.
        if (v.title != t) return;
        v.info = std::move(answer);
        v.looking_up = false;
        vcx.notify();
      });
    });
  }
  cx.notify();
}

struct NowPlaying::Covers {
  std::optional<images::Loaded> artwork;  // the current song's cover
  std::optional<images::Loaded> fading;   // the ended song's, only for its glow
};

gui::AnyElement NowPlaying::render(gui::Window& window, gui::Context<NowPlaying>& cx) {
  const theme::CurrentTheme current = theme::Theme::current(cx);
  // A theme switch blend needs a new frame until it ends.
  if (current.morphing) window.request_animation_frame();
  const theme::Theme& theme = current.theme;
  const player::RadioPlayer& p = player.read(cx);
  const station::Station* station = p.current();
  if (!station) return gui::div();

  const gui::TimePoint now = cx.now();
  const bool has_title = !title.empty();
  // With no title there is nothing to show. Otherwise the lookup's answer is used once it arrives,
  // and until then the fields are parsed from the title text.
  const SongInfo shown = !has_title ? SongInfo{} : info ? *info : SongInfo::parsed(title);
  const Covers covers = load_covers(now, cx);
  const float glow = play_fade.value(now);
  request_frames_while_animating(window, now);

  // The artwork side grows by half the window height above 467. For example, a height of 667 gives
  // 148 + 100 = 248, and any shorter window stays at 148.
  const float side = 148 + std::max(0.0f, window.viewport_size().height - 467) / 2;

  gui::Div root = gui::div().relative().size_full().flex().flex_col();
  if (glow > 0) {
    // load_covers sets at most one of the two covers, so this takes whichever one exists.
    const std::optional<images::Loaded>& cover = covers.artwork ? covers.artwork : covers.fading;
    root.child(glow_layer(*station, cover, cover_strength(now), glow, theme, cx));
  }

  gui::Div column = gui::div().flex().flex_col().items_center().gap(14);
  column.child(artwork_box(*station, covers.artwork, side, theme, now, cx));
  if (has_title) {
    column.w_full();
    column.child(song_lines(shown, theme, now));
    // The links show while the lookup is pending and hide when its answer names neither an artist
    // nor an album.
    if (!info || info->artist || info->album) column.child(links(shown, theme, now, window, cx));
  } else {
    column.child(station_lines(*station, status_text(p), theme, now));
  }

  root.child(gui::div().flex_1().pt(110).pl(32).pr(32).flex().flex_col().items_center().child(
      std::move(column)));
  root.child(player_bar(*station, theme, window, cx));
  return root;
}

NowPlaying::Covers NowPlaying::load_covers(gui::TimePoint now, gui::Context<NowPlaying>& cx) {
  Covers covers;
  // Artwork is shown only when there is a title and the lookup found an artwork address.
  if (!title.empty() && info && info->artwork_url) {
    covers.artwork = images::get(*info->artwork_url, true, cx);
    // artwork_at is set on the first render that has the image, which starts the fade-in. While
    // images::get yields nothing, it stays unset.
    if (covers.artwork && !artwork_at) artwork_at = now;
  } else if (title.empty() && previous_artwork) {
    covers.fading = images::get(*previous_artwork, true, cx);
  }
  return covers;
}

float NowPlaying::cover_strength(gui::TimePoint now) const {
  if (!title.empty())
    return artwork_at ? std::min(gui::seconds_since(*artwork_at, now) / ARTWORK_FADE_SECONDS, 1.0f)
                      : 1;
  // After the song ends, the ended song's glow follows the falling title fade. For example, 200 ms
  // into the 400 ms fall gives 0.5.
  if (title_fade.start) return 1 - title_fade.progress(now);
  return 0;
}

void NowPlaying::request_frames_while_animating(gui::Window& window, gui::TimePoint now) const {
  // Frames are requested while either fade moves, during the 0.81 s of entrances after a title
  // change, and during the cover's fade-in.
  if (play_fade.changing(now) || title_fade.changing(now) ||
      (title_changed_at && gui::seconds_since(*title_changed_at, now) < ENTRANCES_END_SECONDS) ||
      (artwork_at && gui::seconds_since(*artwork_at, now) < ARTWORK_FADE_SECONDS))
    window.request_animation_frame();
}

gui::AnyElement NowPlaying::artwork_box(const station::Station& station,
                                        const std::optional<images::Loaded>& artwork, float side,
                                        const theme::Theme& theme, gui::TimePoint now,
                                        gui::Context<NowPlaying>& cx) const {
  gui::Div inner = gui::div().size_full().rounded(14).overflow_hidden().border(1).border_color(
      gui::hsla(0, 0, 0.5f, 0.15f));
  // The cover replaces the station logo once it has loaded.
  if (artwork)
    inner.child(gui::img(artwork->image)
                    .object_fit(gui::ObjectFit::Cover)
                    .size_full()
                    .rounded(13)
                    .id("artwork-image"));
  else
    inner.child(widgets::station_logo(station, theme, side, 14, cx));
  gui::Div box = gui::div()
                     .id("artwork")
                     .w(side)
                     .h(side)
                     .flex_none()
                     .rounded(14)
                     .shadow({{gui::black().alpha_times(0.3f), {0, 8}, 16, 0}})
                     .child(std::move(inner));
  // The box enters with no delay, before the text lines.
  if (animate_artwork) box = enter(std::move(box), 0, title_changed_at, now);
  return box;
}

gui::AnyElement NowPlaying::song_lines(const SongInfo& shown, const theme::Theme& theme,
                                       gui::TimePoint now) const {
  gui::Div lines = gui::div().flex().flex_col().items_center().gap(3).w_full();
  // The title, artist and details enter staggered at 0.06, 0.12 and 0.18 s.
  lines.child(enter(widgets::one_line_text("song-title", shown.title)
                        .w_full()
                        .text_center()
                        .text_size(15)
                        .font_weight(600),
                    0.06f, title_changed_at, now));
  if (shown.artist)
    lines.child(enter(widgets::one_line_text("artist", *shown.artist)
                          .w_full()
                          .text_center()
                          .text_color(theme.muted_foreground),
                      0.12f, title_changed_at, now));
  gui::Div details = gui::div().w_full();
  // Once info has arrived, the summary appears, or a single space when it is empty. While the
  // lookup runs, a 16-high spinner takes its place. Otherwise a blank summary line is shown.
  if (info)
    details.child(summary_line(info->summary().empty() ? " " : info->summary(), theme));
  else if (looking_up)
    details.child(gui::div()
                      .id("details-loading")
                      .h(16)
                      .flex()
                      .items_center()
                      .justify_center()
                      .child(widgets::spinner("details-spinner", theme.muted_foreground, 10)));
  else
    details.child(summary_line(" ", theme));
  lines.child(enter(std::move(details), 0.18f, title_changed_at, now));
  return lines;
}

gui::AnyElement NowPlaying::station_lines(const station::Station& station, std::string_view status,
                                          const theme::Theme& theme, gui::TimePoint now) const {
  return gui::div()
      .flex()
      .flex_col()
      .items_center()
      .gap(3)
      .max_w_full()
      .child(enter(gui::div()
                       .id("station-name")
                       .max_w_full()
                       .truncate()
                       .text_center()
                       .text_size(15)
                       .font_weight(600)
                       .child(std::string(station.name)),
                   0.06f, title_changed_at, now))
      .child(enter(
          gui::div().id("status").text_color(theme.muted_foreground).child(std::string(status)),
          0.12f, title_changed_at, now));
}

gui::AnyElement NowPlaying::links(const SongInfo& shown, const theme::Theme& theme,
                                  gui::TimePoint now, gui::Window& window,
                                  gui::Context<NowPlaying>& cx) const {
  struct Link {
    const char* label;
    const char* icon;
    float size;
    std::string address;
  };
  // When the Spotify check found the app installed, the link opens the app's search instead of the
  // web search.
  const std::array<Link, 3> all{{
      {"Find on Spotify", "spotify", 15,
       spotify_installed ? shown.spotify_app_search_url() : shown.spotify_search_url()},
      {"Find on YouTube", "youtube", 16, shown.youtube_search_url()},
      {"Find Lyrics", "quote", 16, shown.genius_search_url()},
  }};
  gui::Div row = gui::div().flex().flex_row().gap(8);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Link& link = all[i];
    gui::Div button = widgets::toggle_round_button(
                          link.label, link.icon,
                          widgets::icon(link.icon).size(link.size).text_color(theme.foreground),
                          false, theme, window, cx)
                          .tooltip(widgets::tooltip(link.label))
                          .on_click([address = link.address](const gui::ClickEvent&, gui::Window&,
                                                             gui::AppContext&) {
                            // Whether the desktop managed to open it is not ours to report.
                            (void)gui::desktop::open_url(address);
                          });
    // The delays are 0.24, 0.30 and 0.36 s, so the last link finishes at 0.36 + 0.45 = 0.81 s,
    // matching ENTRANCES_END_SECONDS.
    row.child(
        enter(gui::div().child(std::move(button)), 0.06f * float(i + 4), title_changed_at, now));
  }
  return row;
}

gui::AnyElement NowPlaying::player_bar(const station::Station& station, const theme::Theme& theme,
                                       gui::Window& window, gui::Context<NowPlaying>& cx) const {
  const player::RadioPlayer& p = player.read(cx);
  gui::Div bar = gui::div().flex().flex_row().items_center().gap(12).p(16);
  // While buffering, a spinner of the same 30 size takes the logo's place.
  if (p.buffering())
    bar.child(gui::div()
                  .id("buffering")
                  .w(30)
                  .h(30)
                  .flex_none()
                  .flex()
                  .items_center()
                  .justify_center()
                  .child(widgets::spinner("bar-spinner", theme.muted_foreground, 16)));
  else
    bar.child(widgets::station_logo(station, theme, 30, 8, cx));

  bar.child(gui::div()
                .min_w(0)
                .flex_shrink()
                .flex()
                .flex_col()
                .gap(2)
                .child(gui::div()
                           .id("bar-station-name")
                           .truncate()
                           .text_size(13)
                           .font_weight(600)
                           .child(std::string(station.name)))
                .child(gui::div()
                           .id("bar-country")
                           .truncate()
                           .text_size(12)
                           .text_color(theme.faint_foreground)
                           .child(std::string(station.country_name()))));
  bar.child(gui::div().flex_1());

  // The error is shown truncated to one line, with its full text in the tooltip.
  if (const std::optional<std::string>& error = p.error())
    bar.child(gui::div()
                  .id("error")
                  .min_w(0)
                  .flex_shrink()
                  .flex()
                  .flex_row()
                  .items_center()
                  .gap(4)
                  .text_size(11)
                  .text_color(theme.yellow)
                  .tooltip(widgets::tooltip(*error))
                  .child(widgets::icon("warning").size(12).text_color(theme.yellow).flex_none())
                  .child(gui::div().min_w(0).truncate().child(*error)));

  // The address is copied so the click handler owns it after this render returns.
  const std::string url(station.url);
  const bool favorite = cx.global<settings::Settings>().favorite_station_urls.contains(url);
  const char* star = favorite ? "star-fill" : "star";
  bar.child(widgets::toggle_round_button("favorite", star,
                                         widgets::icon(star).size(15).text_color(theme.foreground),
                                         false, theme, window, cx)
                .on_click([url](const gui::ClickEvent&, gui::Window&, gui::AppContext& acx) {
                  // This adds or removes the address through a Settings update, which the next
                  // render reflects in the star.
                  settings::Settings::update(
                      acx, [&url](settings::Settings& s) { s.toggle_favorite(url); });
                }));
  bar.child(play_button(theme, window, cx));
  return bar;
}

gui::AnyElement NowPlaying::play_button(const theme::Theme& theme, gui::Window& window,
                                        gui::Context<NowPlaying>& cx) const {
  // While playing, the button is drawn toggled, with the accent foreground colour and a stop icon.
  const bool playing = player.read(cx).is_playing();
  const char* name = playing ? "stop" : "play";
  return widgets::toggle_round_button("play", name,
                                      widgets::icon(name).size(15).text_color(
                                          playing ? theme.accent_foreground : theme.foreground),
                                      playing, theme, window, cx)
      .on_click([handle = player](const gui::ClickEvent&, gui::Window&, gui::AppContext& acx) {
        toggle_playback(handle, acx);
      });
}

}  // namespace halcyra::ui::now_playing
