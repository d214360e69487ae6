#include "player/radio_player.h"

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "error/fatal.h"
#include "gui/runtime/channel.h"
#include "player/mpris.h"
#include "player/mpris_protocol.h"
#include "settings/settings.h"

namespace halcyra::player {

namespace {

const station::Station* find_by_url(std::string_view url) {
  const auto found = std::ranges::find(station::STATIONS, url, &station::Station::url);
  return found == station::STATIONS.end() ? nullptr : &*found;
}

const station::Station& saved_or_default(const std::optional<std::string>& saved) {
  if (saved) {
    if (const station::Station* station = find_by_url(*saved)) return *station;
  }
  if (const station::Station* fallback = find_by_url(station::DEFAULT_STATION_URL)) {
    return *fallback;
  }
  fatal("default station in catalog");
}

// The row `steps` rows after `station` in table order, the first after the last; a station
// that is not a row counts as the first.
const station::Station& next_in_table(const station::Station& station, std::size_t steps) {
  const auto found = std::ranges::find(station::STATIONS, station);
  const std::size_t position =
      found == station::STATIONS.end() ? 0 : found - station::STATIONS.begin();
  const std::size_t rows = station::STATIONS.size();
  return station::STATIONS[(position + steps % rows) % rows];
}

// A task that applies every item of `items` to the player until the channel closes or the
// player is gone.
template <typename T, typename Apply>
auto deliver(gui::UnboundedReceiver<T> items, Apply apply) {
  return [items = std::move(items), apply](gui::WeakEntity<RadioPlayer> self,
                                           gui::AppContext cx) mutable -> gui::Task<void> {
    while (std::optional<T> item = co_await items.recv()) {
      const bool alive = self.update(cx, [&](RadioPlayer& player, gui::Context<RadioPlayer>& cx) {
        apply(player, *item, cx);
      });
      if (!alive) break;
    }
  };
}

void run_raise_handler(gui::AppContext& cx) {
  const auto* handler = cx.try_global<RaiseHandler>();
  if (!handler || !handler->raise) return;
  auto raise = handler->raise;  // the handler may replace the global
  raise(cx);
}

}  // namespace

Backends Backends::program() {
  return {
      .engine = [](audio::EventSender events) -> std::unique_ptr<PlaybackEngine> {
        return std::make_unique<AudioEngine>(std::move(events));
      },
      .bridge = [](std::string_view instance,
                   BridgeHandlers handlers) -> std::unique_ptr<NowPlayingBridge> {
        return MprisBridge::connect(instance, std::move(handlers));
      },
  };
}

RadioPlayer::RadioPlayer(std::unique_ptr<PlaybackEngine> engine, float volume)
    : engine_(std::move(engine)), volume_(volume) {}

void RadioPlayer::attach_media(std::unique_ptr<NowPlayingBridge> media) {
  media_ = std::move(media);
  if (!media_) return;
  media_->show_volume(volume_);
  update_now_playing();
}

gui::Entity<RadioPlayer> RadioPlayer::create(gui::AppContext& cx, bool autoplay,
                                             Backends backends) {
  return cx.new_entity<RadioPlayer>([&](gui::Context<RadioPlayer>& cx) {
    auto events = gui::unbounded<audio::SessionEvent>(cx);
    // Only a send to an empty inbox wakes the main thread; what comes meanwhile is merged.
    auto inbox = std::make_shared<CommandInbox>();
    auto waiting = gui::unbounded<std::monostate>(cx);

    std::vector<gui::Task<void>> tasks;
    tasks.push_back(cx.spawn(deliver(
        std::move(events.second),
        [](RadioPlayer& player, const audio::SessionEvent& event, gui::Context<RadioPlayer>& cx) {
          player.handle_event(event.first, event.second, cx);
        })));
    tasks.push_back(
        cx.spawn(deliver(std::move(waiting.second), [inbox](RadioPlayer& player, std::monostate,
                                                            gui::Context<RadioPlayer>& cx) {
          player.handle_media_commands(inbox->take(), cx);
        })));

    BridgeHandlers handlers{
        .command =
            [inbox, sender = waiting.first](MediaCommand command) {
              if (inbox->add(command)) sender.send({});
            },
        .raise = [main = cx.main_thread()] { main.post(run_raise_handler); },
        .volume =
            [inbox, sender = waiting.first](float volume) {
              if (inbox->set_volume(volume)) sender.send({});
            },
    };
    // Joining the session bus waits for its daemon: the display hears of the player a little
    // later, with what it shows by then.
    if (backends.bridge) {
      auto connect = [bridge = std::move(backends.bridge), instance = mpris_instance(getpid()),
                      handlers = std::move(handlers)] { return bridge(instance, handlers); };
      tasks.push_back(cx.spawn([connect = std::move(connect)](
                                   gui::WeakEntity<RadioPlayer> self,
                                   gui::AppContext cx) mutable -> gui::Task<void> {
        std::unique_ptr<NowPlayingBridge> media = co_await cx.background().run(std::move(connect));
        self.update(cx, [&](RadioPlayer& player, gui::Context<RadioPlayer>&) {
          player.attach_media(std::move(media));
        });
      }));
    }

    const settings::Settings& saved = cx.global<settings::Settings>();
    auto engine = backends.engine(std::move(events.first));
    engine->set_volume(saved.volume);

    RadioPlayer player(std::move(engine), saved.volume);
    player.tasks_ = std::move(tasks);
    if (autoplay) {
      // Its PlayerEvent has no subscriber yet.
      player.play(saved_or_default(saved.last_station_url), cx);
    } else if (saved.last_station_url) {
      player.current_ = find_by_url(*saved.last_station_url);
      player.update_now_playing();
    }
    return player;
  });
}

void RadioPlayer::play(const station::Station& station, gui::Context<RadioPlayer>& cx) {
  if (current_ && *current_ == station && stream_) return;
  current_ = &station;
  // Before the engine is asked, so that a station that fails to start is still recorded.
  settings::Settings::update(
      cx, [&](settings::Settings& settings) { settings.record_recent(station.url); });
  forget_title();
  error_.reset();
  auto started = engine_->play(std::string(station.url));
  if (started) {
    stream_ = std::move(started->status);
    stream_id_ = started->id;
    is_playing_ = buffering_ = true;
    // Only while a session runs, so that a paused player never wakes the main thread.
    session_check_ =
        cx.spawn([](gui::WeakEntity<RadioPlayer> self, gui::AppContext cx) -> gui::Task<void> {
          do {
            co_await cx.timer(BUFFERING_CHECK);
          } while (self.update(cx, [](RadioPlayer& player, gui::Context<RadioPlayer>& cx) {
            player.check_session(cx);
          }));
        });
  } else {
    release_stream();
    error_ = started.error().message();
  }
  update_now_playing();
  cx.emit(PlayerEvent{});
  cx.notify();
}

void RadioPlayer::stop(gui::Context<RadioPlayer>& cx) {
  engine_->stop();
  release_stream();
  forget_title();
  update_now_playing();
  cx.notify();
}

void RadioPlayer::set_volume(float volume, gui::Context<RadioPlayer>& cx) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  engine_->set_volume(volume_);
  if (media_) media_->show_volume(volume_);
  cx.notify();
}

void RadioPlayer::save_volume(gui::AppContext& cx) const {
  // A NaN on either side never compares equal, so it is replaced too.
  if (cx.global<settings::Settings>().volume == volume_) return;
  settings::Settings::update(cx, [volume = volume_](settings::Settings& s) { s.volume = volume; });
}

void RadioPlayer::handle_event(std::uint64_t id, const audio::Event& event,
                               gui::Context<RadioPlayer>& cx) {
  // An earlier session's, or one that was stopped.
  if (!stream_ || id != stream_id_) return;
  switch (event.kind) {
    case audio::Event::Kind::Title:
      if (event.text.empty()) return;
      pending_title_ = event.text;
      show_pending_title(cx);
      return;
    case audio::Event::Kind::Error:
    case audio::Event::Kind::NoOutput:
      stop(cx);
      error_ = event.text;
      return;
    case audio::Event::Kind::Ended:
      stop(cx);
      error_ = std::string(ENDED_MESSAGE);
      return;
  }
}

void RadioPlayer::handle_media_commands(const CommandBatch& batch, gui::Context<RadioPlayer>& cx) {
  if (batch.volume) {
    set_volume(*batch.volume, cx);
    save_volume(cx);
  }
  if (batch.next_steps > 0 && current_) play(next_in_table(*current_, batch.next_steps), cx);
  using Playing = CommandBatch::Playing;
  switch (batch.playing) {
    case Playing::Unchanged:
      return;
    case Playing::Play:
      if (current_) play(*current_, cx);
      return;
    case Playing::Pause:
      stop(cx);
      return;
    case Playing::Toggle:
      if (is_playing_) {
        stop(cx);
      } else if (current_) {
        play(*current_, cx);
      }
      return;
  }
}

// A stream may send a new title with every few bytes: the display and the views get what a
// person can read, the waiting title once TITLE_INTERVAL has passed since the last one.
void RadioPlayer::show_pending_title(gui::Context<RadioPlayer>& cx) {
  if (!pending_title_) return;
  if (title_shown_at_ && cx.now() - *title_shown_at_ < TITLE_INTERVAL) return;
  std::string title = *std::exchange(pending_title_, std::nullopt);
  if (title == title_) return;
  title_ = std::move(title);
  title_shown_at_ = cx.now();
  update_now_playing();
  cx.notify();
}

void RadioPlayer::forget_title() {
  title_.clear();
  pending_title_.reset();
  title_shown_at_.reset();
}

void RadioPlayer::check_session(gui::Context<RadioPlayer>& cx) {
  if (!stream_) return;
  show_pending_title(cx);
  const bool buffering = is_playing_ && !stream_->active.load(std::memory_order_relaxed);
  if (buffering == buffering_) return;
  buffering_ = buffering;
  cx.notify();
}

void RadioPlayer::update_now_playing() {
  if (!media_ || !current_) return;
  media_->update({
      .title = std::string(title_.empty() ? current_->name : title_),
      .artist = std::string(current_->name),
      .playing = is_playing_,
  });
}

void RadioPlayer::release_stream() {
  stream_.reset();
  session_check_.reset();
  is_playing_ = buffering_ = false;
}

}  // namespace halcyra::player
