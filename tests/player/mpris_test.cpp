#include "player/mpris.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gui/testing/app/test_app.h"
#include "support/dbus_session.h"
#include "support/player_rig.h"

extern char** environ;

namespace halcyra::player {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// A client program run against the test's bus, its standard output and error read line by
// line as they come. Killed when dropped.
class Client {
 public:
  explicit Client(std::vector<std::string> args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
  }
  ~Client() {
    close(out_);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The next line, or none at the end of the output or after `timeout`.
  std::optional<std::string> next_line(std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (auto end = buffered_.find('\n'); end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd fd{out_, POLLIN, 0};
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
        return std::nullopt;
      }
      char chunk[4096];
      const ssize_t got = read(out_, chunk, sizeof chunk);
      if (got <= 0) {
        if (buffered_.empty()) return std::nullopt;
        buffered_ += '\n';
        continue;
      }
      buffered_.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

// The whole output of a client that runs to its end, lines joined by "\n".
std::string run(std::vector<std::string> args) {
  Client client(std::move(args));
  std::string out;
  while (auto line = client.next_line(10s)) out += (out.empty() ? "" : "\n") + *line;
  return out;
}

std::string instance() {
  return "halcyra.instance" + std::to_string(getpid());
}
std::string bus_name() {
  return "org.mpris.MediaPlayer2." + instance();
}

std::string get_property(const std::string& interface, const std::string& property) {
  return run({"gdbus", "call", "--session", "--dest", bus_name(), "--object-path",
              "/org/mpris/MediaPlayer2", "--method", "org.freedesktop.DBus.Properties.Get",
              interface, property});
}

std::string call(const std::string& method) {
  return run({"gdbus", "call", "--session", "--dest", bus_name(), "--object-path",
              "/org/mpris/MediaPlayer2", "--method", method});
}

std::string call_with(const std::string& method, const std::vector<std::string>& args) {
  std::vector<std::string> command{"gdbus",
                                   "call",
                                   "--session",
                                   "--dest",
                                   bus_name(),
                                   "--object-path",
                                   "/org/mpris/MediaPlayer2",
                                   "--method",
                                   method};
  command.insert(command.end(), args.begin(), args.end());
  return run(std::move(command));
}

std::string playerctl(std::vector<std::string> args) {
  args.insert(args.begin(), {"playerctl", "-p", "halcyra"});
  return run(std::move(args));
}

// The bridge alone on a private bus, with the commands and raises it delivered.
class MprisBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bridge = MprisBridge::connect(instance(), {
                                                  .command =
                                                      [this](MediaCommand command) {
                                                        std::lock_guard lock(mutex);
                                                        commands.push_back(command);
                                                      },
                                                  .raise =
                                                      [this] {
                                                        std::lock_guard lock(mutex);
                                                        ++raised;
                                                      },
                                                  .volume =
                                                      [this](float volume) {
                                                        std::lock_guard lock(mutex);
                                                        volumes.push_back(volume);
                                                      },
                                              });
    ASSERT_TRUE(bridge);
  }
  std::vector<MediaCommand> delivered() {
    std::lock_guard lock(mutex);
    return std::exchange(commands, {});
  }

  test_support::DbusSession bus;
  gui::TestApp app{gui::TestApp::Platform::QtGui};  // the Qt application QtDBus needs
  std::mutex mutex;
  std::vector<MediaCommand> commands;
  std::vector<float> volumes;
  int raised = 0;
  std::unique_ptr<MprisBridge> bridge;
};

TEST_F(MprisBridgeTest, PropertiesDescribeTheApplicationAndWhatItOffers) {
  struct Case {
    const char* interface;
    const char* property;
    const char* answer;
  };
  const std::string root = "org.mpris.MediaPlayer2";
  const Case cases[] = {
      {"org.mpris.MediaPlayer2", "Identity", "(<'Halcyra'>,)"},
      {"org.mpris.MediaPlayer2", "DesktopEntry", "(<'halcyra'>,)"},
      {"org.mpris.MediaPlayer2", "CanRaise", "(<true>,)"},
      {"org.mpris.MediaPlayer2", "CanQuit", "(<false>,)"},
      {"org.mpris.MediaPlayer2.Player", "PlaybackStatus", "(<'Stopped'>,)"},
      {"org.mpris.MediaPlayer2.Player", "Metadata", "(<@a{sv} {}>,)"},
      {"org.mpris.MediaPlayer2.Player", "CanPlay", "(<true>,)"},
      {"org.mpris.MediaPlayer2.Player", "CanPause", "(<true>,)"},
      {"org.mpris.MediaPlayer2.Player", "CanGoNext", "(<true>,)"},
      {"org.mpris.MediaPlayer2.Player", "CanGoPrevious", "(<true>,)"},
      {"org.mpris.MediaPlayer2.Player", "CanSeek", "(<false>,)"},
      {"org.mpris.MediaPlayer2.Player", "CanControl", "(<true>,)"},
      {"org.mpris.MediaPlayer2.Player", "Volume", "(<0.0>,)"},
      {"org.mpris.MediaPlayer2.Player", "Position", "(<int64 0>,)"},
      {"org.mpris.MediaPlayer2.Player", "Rate", "(<1.0>,)"},
      {"org.mpris.MediaPlayer2.Player", "MinimumRate", "(<1.0>,)"},
      {"org.mpris.MediaPlayer2.Player", "MaximumRate", "(<1.0>,)"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(get_property(test.interface, test.property), test.answer) << test.property;
  }
  EXPECT_EQ(run({"playerctl", "-l"}), instance());
}

TEST_F(MprisBridgeTest, UpdatesAreWhatClientsRead) {
  bridge->update({.title = "Artist - Song", .artist = "Station", .playing = true});
  EXPECT_EQ(playerctl({"status"}), "Playing");
  EXPECT_EQ(playerctl({"metadata", "--format", "{{title}}|{{artist}}|{{mpris:trackid}}"}),
            "Artist - Song|Station|'/halcyra/track/current'");
  bridge->update({.title = "Station", .artist = "Station", .playing = false});
  EXPECT_EQ(playerctl({"status"}), "Paused");
  EXPECT_EQ(playerctl({"metadata", "title"}), "Station");
}

TEST_F(MprisBridgeTest, MethodsDeliverTheRemoteCommands) {
  bridge->update({.title = "Song", .artist = "Station", .playing = true});
  struct Case {
    std::vector<std::string> args;
    std::vector<MediaCommand> delivered;
  };
  const Case cases[] = {
      {{"play"}, {MediaCommand::Play}},
      {{"pause"}, {MediaCommand::Pause}},
      {{"play-pause"}, {MediaCommand::TogglePlayPause}},
      {{"next"}, {MediaCommand::NextTrack}},
      {{"previous"}, {MediaCommand::PreviousTrack}},
      {{"stop"}, {MediaCommand::Pause}},
  };
  for (const Case& test : cases) {
    playerctl(test.args);
    EXPECT_EQ(delivered(), test.delivered) << test.args[0];
  }
  // Seeking is not offered (clients such as playerctl do not try), but still accepted.
  EXPECT_EQ(call_with("org.mpris.MediaPlayer2.Player.Seek", {"int64 5000000"}), "()");
  EXPECT_EQ(call_with("org.mpris.MediaPlayer2.Player.SetPosition",
                      {"objectpath '/halcyra/track/current'", "int64 10000000"}),
            "()");
  EXPECT_EQ(delivered(), (std::vector{MediaCommand::ChangePlaybackPosition,
                                      MediaCommand::ChangePlaybackPosition}));
  // Arguments of the wrong type are refused.
  EXPECT_THAT(run({"dbus-send", "--session", "--print-reply", "--dest=" + bus_name(),
                   "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.Seek", "string:ten"}),
              HasSubstr("org.freedesktop.DBus.Error.InvalidArgs"));
  EXPECT_TRUE(delivered().empty());
}

std::string set_property(const std::string& property, const std::string& value) {
  return run({"gdbus", "call", "--session", "--dest", bus_name(), "--object-path",
              "/org/mpris/MediaPlayer2", "--method", "org.freedesktop.DBus.Properties.Set",
              "org.mpris.MediaPlayer2.Player", property, value});
}

TEST_F(MprisBridgeTest, TheVolumeIsShownAndClientsSetIt) {
  bridge->show_volume(0.4f);
  EXPECT_EQ(playerctl({"volume"}), "0.400000");
  struct Case {
    const char* value;
    float delivered;
  };
  // The player keeps what it is given within 0..1.
  const Case cases[] = {{"0.25", 0.25f}, {"1.5", 1.5f}, {"-0.5", -0.5f}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.value);
    EXPECT_EQ(set_property("Volume", std::string("<") + test.value + ">"), "()");
    std::lock_guard lock(mutex);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes.back(), test.delivered);
    volumes.clear();
  }
  // What the bridge shows stays the player's, until the player shows its new volume.
  EXPECT_EQ(playerctl({"volume"}), "0.400000");
  EXPECT_THAT(set_property("Volume", "<'loud'>"),
              HasSubstr("org.freedesktop.DBus.Error.InvalidArgs"));
  EXPECT_THAT(set_property("Rate", "<2.0>"),
              HasSubstr("org.freedesktop.DBus.Error.PropertyReadOnly"));
  EXPECT_THAT(set_property("Loudness", "<2.0>"),
              HasSubstr("org.freedesktop.DBus.Error.UnknownProperty"));
  std::lock_guard lock(mutex);
  EXPECT_TRUE(volumes.empty());
}

TEST_F(MprisBridgeTest, ALiveStreamHasNoPositionToSeek) {
  bridge->update({.title = "Song", .artist = "Station", .playing = true});
  // playerctl adds the time since it read the position at rate 1: well below a second.
  EXPECT_LT(std::stod(playerctl({"position"})), 0.5);
  playerctl({"position", "30"});
  EXPECT_LT(std::stod(playerctl({"position"})), 0.5);
  EXPECT_EQ(get_property("org.mpris.MediaPlayer2.Player", "Position"), "(<int64 0>,)");
}

TEST_F(MprisBridgeTest, RaiseIsDeliveredAndQuitIsNotOffered) {
  EXPECT_EQ(call("org.mpris.MediaPlayer2.Raise"), "()");
  EXPECT_THAT(call("org.mpris.MediaPlayer2.Quit"),
              HasSubstr("org.freedesktop.DBus.Error.UnknownMethod"));
  std::lock_guard lock(mutex);
  EXPECT_EQ(raised, 1);
}

// What a client printed up to and including the `count`th line that contains `marker`.
std::string read_until(Client& client, std::string_view marker, int count = 1) {
  std::string text;
  while (auto line = client.next_line()) {
    text += *line + "\n";
    if (line->find(marker) != std::string::npos && --count == 0) break;
  }
  return text;
}

// dbus-monitor's messages: each a header line at the left margin and its argument lines.
std::vector<std::string> messages(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = text.find("\nsignal ", start);
    next = next == std::string::npos ? text.size() : next + 1;
    out.push_back(text.substr(start, next - start));
    start = next;
  }
  return out;
}

TEST_F(MprisBridgeTest, EveryUpdateIsAnnounced) {
  Client monitor(
      {"dbus-monitor", "--session", "type='signal',interface='org.freedesktop.DBus.Properties'"});
  read_until(monitor, "member=NameLost");  // it listens once it has lost its own name
  bridge->update({.title = "One", .artist = "Station", .playing = true});
  bridge->update({.title = "One", .artist = "Station", .playing = true});
  bridge->update({.title = "One", .artist = "Station", .playing = false});
  // The bridge's signals leave from the bus connection's own thread, so a marker sent now
  // could overtake them: it is sent once all three have come, to catch any more.
  std::string seen = read_until(monitor, "member=PropertiesChanged", 3);
  run({"dbus-send", "--session", "--type=signal", "/halcyra/test",
       "org.freedesktop.DBus.Properties.Marker"});
  seen += read_until(monitor, "member=Marker");

  std::vector<std::string> announced;
  for (const std::string& message : messages(seen)) {
    if (message.find("member=PropertiesChanged") != std::string::npos) announced.push_back(message);
  }
  ASSERT_EQ(announced.size(), 3u);
  for (const std::string& message : announced) {
    EXPECT_THAT(message, HasSubstr("path=/org/mpris/MediaPlayer2;"));
    EXPECT_THAT(message, HasSubstr("string \"org.mpris.MediaPlayer2.Player\""));
    EXPECT_THAT(message,
                HasSubstr("string \"xesam:title\"\n"
                          "                  variant                      string \"One\""));
  }
  EXPECT_THAT(announced[1], HasSubstr("string \"Playing\""));
  EXPECT_THAT(announced[2], HasSubstr("string \"Paused\""));
}

TEST(MprisBridge, WithoutASessionBusThereIsNoBridge) {
  test_support::TempDir dir;
  test_support::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS",
                                 "unix:path=" + (dir.path() / "none").string());
  gui::TestApp app{gui::TestApp::Platform::QtGui};
  EXPECT_EQ(MprisBridge::connect(instance(), {}), nullptr);
}

// The player with the scripted engine and the real bridge, driven by a real client.
TEST(PlayerOnTheBus, ClientsFollowThePlayerAndDriveIt) {
  using station::STATIONS;
  test_support::DbusSession bus;
  test_support::Rig rig(gui::TestApp::Platform::QtGui);
  rig.bridge_factory = Backends::program().bridge;
  rig.start(false);  // no station yet: nothing shown
  EXPECT_EQ(playerctl({"status"}), "Stopped");

  const auto metadata = [] { return playerctl({"metadata", "--format", "{{title}}|{{artist}}"}); };
  const std::string name(STATIONS[10].name);
  rig.play(STATIONS[10]);
  EXPECT_EQ(playerctl({"status"}), "Playing");
  EXPECT_EQ(metadata(), name + "|" + name);
  rig.send(1, audio::Event::title("Artist - Song"));
  EXPECT_EQ(metadata(), "Artist - Song|" + name);

  struct Step {
    const char* command;
    std::size_t plays;  // of the engine, in all
    int stops;
    const char* status;
    std::string shown;
  };
  const std::string next_name(STATIONS[11].name);
  const Step steps[] = {
      {"play-pause", 1, 1, "Paused", name + "|" + name},
      {"play-pause", 2, 1, "Playing", name + "|" + name},
      {"next", 3, 1, "Playing", next_name + "|" + next_name},
      {"previous", 3, 1, "Playing", next_name + "|" + next_name},
      {"stop", 3, 2, "Paused", next_name + "|" + next_name},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    playerctl({step.command});
    rig.app.run_until_parked();
    EXPECT_EQ(rig.engine->plays.size(), step.plays);
    EXPECT_EQ(rig.engine->stops, step.stops);
    EXPECT_EQ(playerctl({"status"}), step.status);
    EXPECT_EQ(metadata(), step.shown);
  }
  EXPECT_EQ(rig.engine->plays.back(), STATIONS[11].url);

  // The volume is the player's, set from the bus as the slider sets it, and saved.
  EXPECT_EQ(playerctl({"volume"}), "0.700000");
  playerctl({"volume", "0.25"});
  rig.app.run_until_parked();
  EXPECT_EQ(rig.state().volume(), 0.25f);
  EXPECT_EQ(rig.engine->volumes.back(), 0.25f);
  EXPECT_EQ(rig.settings().volume, 0.25f);
  ASSERT_TRUE(rig.saved_file());
  EXPECT_EQ(rig.saved_file()->volume, 0.25f);
  EXPECT_EQ(playerctl({"volume"}), "0.250000");
}

// A client sends faster than the main thread works: what waits is merged on the bus thread,
// so a flood costs a station start and a volume change, not one per command.
TEST(PlayerOnTheBus, AFloodOfCommandsCostsAHandfulOfStartsAndSaves) {
  using station::STATIONS;
  test_support::DbusSession bus;
  test_support::Rig rig(gui::TestApp::Platform::QtGui);
  rig.bridge_factory = Backends::program().bridge;
  rig.start(true, std::string(STATIONS[10].url));
  ASSERT_EQ(playerctl({"status"}), "Playing");
  rig.forget_calls();
  const std::size_t volumes_before = rig.engine->volumes.size();

  QDBusConnection flood = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "flood");
  const QString destination = QString::fromStdString(bus_name());
  const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
  const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
  const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
  constexpr int COUNT = 1000;
  for (int i = 0; i < COUNT; ++i)
    flood.send(QDBusMessage::createMethodCall(destination, path, player, QStringLiteral("Next")));
  for (int i = 1; i <= COUNT; ++i) {
    auto set = QDBusMessage::createMethodCall(destination, path, properties, QStringLiteral("Set"));
    set << player << QStringLiteral("Volume") << QVariant::fromValue(QDBusVariant(i / 2000.0));
    flood.send(set);
  }
  for (int i = 0; i < COUNT - 1; ++i) {
    flood.send(
        QDBusMessage::createMethodCall(destination, path, player, QStringLiteral("PlayPause")));
  }
  // Answered once the bridge has taken every call before it: they come in order.
  auto last = QDBusMessage::createMethodCall(destination, path, properties, QStringLiteral("Get"));
  last << player << QStringLiteral("Volume");
  EXPECT_EQ(flood.call(last).type(), QDBusMessage::ReplyMessage);
  QDBusConnection::disconnectFromBus(QStringLiteral("flood"));
  rig.app.run_until_parked();

  EXPECT_LE(rig.engine->plays.size(), 2u);
  EXPECT_LE(rig.engine->volumes.size() - volumes_before, 2u);
  EXPECT_EQ(rig.state().current(), &STATIONS[(10 + COUNT) % STATIONS.size()]);
  EXPECT_FALSE(rig.state().is_playing()) << "an odd number of toggles after the steps";
  EXPECT_EQ(rig.state().volume(), 0.5f);
  ASSERT_TRUE(rig.saved_file());
  EXPECT_EQ(rig.saved_file()->volume, 0.5f);
  EXPECT_EQ(rig.saved_file()->last_station_url, STATIONS[(10 + COUNT) % STATIONS.size()].url);
}

TEST(PlayerOnTheBus, WithoutASessionBusThePlayerPlaysAlone) {
  test_support::TempDir dir;
  test_support::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS",
                                 "unix:path=" + (dir.path() / "none").string());
  test_support::Rig rig(gui::TestApp::Platform::QtGui);
  rig.bridge_factory = Backends::program().bridge;
  rig.start(true, std::string(station::STATIONS[2].url));
  EXPECT_TRUE(rig.state().is_playing());
  rig.send(1, audio::Event::title("Artist - Song"));
  EXPECT_EQ(rig.state().title(), "Artist - Song");
}

}  // namespace
}  // namespace halcyra::player
