// `halcyra` as a user starts it: its real window on a private X server, driven with xdotool,
// a private session bus, the paced audio server, and the catalogue's own hosts answered by
// the test server, reached through a private network with its own hosts file and CA bundle.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "station/sorted.h"
#include "station/station.h"
#include "support/audio_server.h"
#include "support/dbus_session.h"
#include "support/hls_media.h"
#include "support/http_server.h"
#include "support/icy_station.h"
#include "support/local_hosts.h"
#include "support/private_network.h"
#include "support/process.h"
#include "support/x_server.h"

namespace halcyra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::describe;
using test_support::Frame;
using test_support::host_of;
using test_support::HttpServer;
using test_support::icy_station;
using test_support::ProcessResult;
using test_support::Reply;
using test_support::Request;
using test_support::ScreenArea;
using test_support::STREAM_TITLE;

constexpr char STATION_HOST[] = "stream.radioparadise.com";
constexpr char STATION_PATH[] = "/aac-320";
// The one station that the search text "serenity" leaves in the list.
constexpr char FILTERED_STATION_PATH[] = "/serenity";
constexpr char LOGO_HOST[] = "img.radioparadise.com";
constexpr char SEARCH_HOST[] = "itunes.apple.com";
constexpr char ARTWORK_HOST[] = "is1-ssl.mzstatic.com";
constexpr char ARTWORK_PATH[] = "/image/thumb/e2e/600x600bb.png";
constexpr char RELEASE_HOST[] = "halcyra.app";

constexpr int WINDOW_WIDTH = 350;
constexpr int WINDOW_HEIGHT = 566;
// The title bar's tab control: a track at the top right of the 50-high bar.
constexpr int TRACK_WIDTH = 3 + 3 * 44 + 2 * 2 + 3;
constexpr int TRACK_LEFT = WINDOW_WIDTH - 12 - TRACK_WIDTH;
constexpr int TITLE_BAR_MIDDLE = 25;
constexpr int TAB_COUNT = 3;
constexpr const char* TAB_NAMES[TAB_COUNT] = {"player", "stations", "settings"};
constexpr int CLOSE_BUTTON_CENTRE = 18 + 7;

int tab_centre(int tab) {
  return TRACK_LEFT + 3 + 46 * tab + 22;
}

std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// Runs a desktop tool and returns its lines of output.
std::vector<std::string> tool_lines(const std::vector<std::string>& argv) {
  return test_support::run_process(argv, {}, 10s).texts();
}

// Runs a desktop tool and returns its standard output, trimmed.
std::string tool(const std::vector<std::string>& argv) {
  std::string out;
  for (const auto& line : tool_lines(argv)) out += line + "\n";
  return trimmed(out);
}

// The shown windows of class "halcyra": the main window and any menu open.
std::vector<std::string> shown_windows() {
  return tool_lines({"xdotool", "search", "--onlyvisible", "--class", "^halcyra$"});
}

void save_screenshot(const Frame& frame, const std::string& name) {
  const fs::path dir = HALCYRA_SCREENSHOT_DIR;
  fs::create_directories(dir);
  frame.save_png(dir / (name + ".png"));
}

template <typename Check>
bool eventually(Check check, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!check()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// An https address's parts.
struct Address {
  std::string host;
  std::uint16_t port = 443;
  std::string path;
};

Address parse_address(std::string_view url) {
  constexpr std::string_view SCHEME = "https://";
  EXPECT_TRUE(url.starts_with(SCHEME)) << url;
  url.remove_prefix(std::min(url.size(), SCHEME.size()));
  Address address;
  std::string_view authority = url.substr(0, url.find('/'));
  address.path = authority.size() < url.size() ? std::string(url.substr(authority.size())) : "/";
  if (auto colon = authority.find(':'); colon != std::string_view::npos) {
    address.port = static_cast<std::uint16_t>(std::stoi(std::string(authority.substr(colon + 1))));
    authority = authority.substr(0, colon);
  }
  address.host = authority;
  return address;
}

// Stations of the catalogue as the test has their hosts behave, beside those of the first
// start (see CatalogueHosts).
struct Peers {
  // Addresses (streams, logos, any https address) that take the request and never answer.
  std::vector<std::string> silent;
  // Stream addresses that play and send titles, as the default station does.
  std::vector<std::string> playing;
};

// The stream and logo addresses of `stations`.
std::vector<std::string> addresses_of(std::span<const station::Station* const> stations) {
  std::vector<std::string> out;
  for (const station::Station* s : stations) {
    out.emplace_back(s->url);
    if (s->logo) out.emplace_back(*s->logo);
  }
  return out;
}

// Every host the program reaches on its first start, on port 443 of this private network:
// the default station, the song search, the artwork, the release server and station logos
// (those answer 404); and the hosts of `peers`, on their own ports.
class CatalogueHosts {
 public:
  explicit CatalogueHosts(const Peers& peers = {}) {
    auto adts = std::make_shared<const std::string>(test_support::ffmpeg_adts(10));
    std::map<std::string, HttpServer::Handler> routes;
    for (const char* path : {STATION_PATH, FILTERED_STATION_PATH})
      routes[path] = [adts](const Request& r) { return icy_station(adts, r); };
    routes["/search"] =
        answer(Reply::ok(search_answer()).header("Content-Type", "text/javascript"));
    routes[ARTWORK_PATH] = answer(Reply::ok(artwork()).header("Content-Type", "image/png"));
    routes["/releases/VERSION"] =
        answer(Reply::ok("99.0.0\n").header("Content-Type", "text/plain"));

    // Each port's host names and paths; the first start's hosts are all on 443.
    std::map<std::uint16_t, std::set<std::string>> hosts = {
        {443, {STATION_HOST, LOGO_HOST, SEARCH_HOST, ARTWORK_HOST, RELEASE_HOST}}};
    std::map<std::uint16_t, std::set<std::string>> paths;
    for (const auto& [path, handler] : routes) paths[443].insert(path);
    auto table = std::make_shared<Table>();
    for (const auto& [urls, kind] :
         {std::pair{&peers.silent, &Table::silent}, std::pair{&peers.playing, &Table::playing}}) {
      for (const std::string& url : *urls) {
        const Address a = parse_address(url);
        hosts[a.port].insert(a.host);
        paths[a.port].insert(a.path);
        ((*table).*kind).insert(a.host + a.path);
      }
    }

    hosts_.emplace(hosts);
    for (const auto& [port, paths_here] : paths) {
      for (const std::string& path : paths_here) {
        auto normal = routes.contains(path) ? routes[path] : answer(Reply::status(404));
        hosts_->server(port).route(path, [table, normal, adts](const Request& r) {
          const std::string key = host_of(r) + r.path();
          if (table->silent.contains(key)) return Reply::no_answer();
          if (table->playing.contains(key)) return icy_station(adts, r);
          return normal(r);
        });
      }
    }
  }

  // The requests made to `host` for `path` (every path when empty), on any port.
  std::vector<Request> requests(std::string_view host, std::string_view path = {}) const {
    return hosts_->requests(host, path);
  }

 private:
  // Which host and path (together, as one text) the peers' addresses name.
  struct Table {
    std::set<std::string> silent;
    std::set<std::string> playing;
  };
  static HttpServer::Handler answer(Reply reply) {
    return [reply = std::move(reply)](const Request&) { return reply; };
  }
  static std::string search_answer() {
    return nlohmann::json{{"resultCount", 1},
                          {"results",
                           {{{"wrapperType", "track"},
                             {"artistName", "Artist"},
                             {"trackName", "Song"},
                             {"collectionName", "The Album"},
                             {"releaseDate", "1999-05-01T07:00:00Z"},
                             {"artworkUrl100", std::string("https://") + ARTWORK_HOST +
                                                   "/image/thumb/e2e/100x100bb.png"}}}}}
        .dump();
  }
  // Orange and blue halves, plainly visible as the cover.
  static std::string artwork() {
    test_support::TempDir dir;
    const fs::path out = dir.path() / "cover.png";
    test_support::run_ffmpeg(
        "-f lavfi -i color=c=orange:s=600x600 -vf drawbox=x=300:y=0:w=300:h=600:color=blue:t=fill "
        "-frames:v 1 '" +
        out.string() + "'");
    return test_support::read_file(out);
  }

  std::optional<test_support::LocalHosts> hosts_;
};

// One running instance of the program, its window found by name and class.
class App {
 public:
  explicit App(std::vector<std::string> environment, std::vector<std::string> args = {}) {
    args.insert(args.begin(), HALCYRA_BINARY);
    run_ = std::async(std::launch::async, [this, environment = std::move(environment),
                                           args = std::move(args)] {
      return test_support::run_process(args, environment, 60s, [this](pid_t pid) { pid_ = pid; });
    });
  }
  // A run the test did not end is stopped.
  ~App() {
    if (!ended(0s) && pid_ > 0) ::kill(pid_, SIGTERM);
  }

  // The id of the visible window named "Halcyra" of class "halcyra"; empty while none.
  static std::string visible_window() {
    const auto named = tool_lines({"xdotool", "search", "--onlyvisible", "--name", "^Halcyra$"});
    return named.size() == 1 && std::ranges::count(shown_windows(), named[0]) == 1 ? named[0]
                                                                                   : std::string();
  }

  // Waits for the window; its screen area.
  std::optional<ScreenArea> wait_for_window() {
    if (!eventually([&] { return !(window_ = visible_window()).empty(); }, 15s))
      return std::nullopt;
    std::map<std::string, int> shell;
    for (const auto& l : tool_lines({"xdotool", "getwindowgeometry", "--shell", window_}))
      if (auto eq = l.find('='); eq != std::string::npos)
        shell[l.substr(0, eq)] = std::stoi(l.substr(eq + 1));
    area_ = {shell["X"], shell["Y"], shell["WIDTH"], shell["HEIGHT"]};
    return area_;
  }

  const std::string& window() const { return window_; }
  const ScreenArea& area() const { return area_; }

  // Where the X server shows the window's content now.
  std::pair<int, int> position() const {
    std::map<std::string, int> shell;
    for (const auto& l : tool_lines({"xdotool", "getwindowgeometry", "--shell", window_}))
      if (auto eq = l.find('='); eq != std::string::npos)
        shell[l.substr(0, eq)] = std::stoi(l.substr(eq + 1));
    return {shell["X"], shell["Y"]};
  }
  // Whether the window comes to stand at `place` within 5 s; a failure says where it stands.
  testing::AssertionResult reaches(std::pair<int, int> place) const {
    if (eventually([&] { return position() == place; }, 5s)) return testing::AssertionSuccess();
    const auto [x, y] = position();
    return testing::AssertionFailure() << "the window stands at " << x << ", " << y;
  }
  int height() const { return edges().second - edges().first; }
  // Where the X server has the window's top and bottom edges now.
  std::pair<int, int> edges() const {
    std::map<std::string, int> shell;
    for (const auto& l : tool_lines({"xdotool", "getwindowgeometry", "--shell", window_}))
      if (auto eq = l.find('='); eq != std::string::npos)
        shell[l.substr(0, eq)] = std::stoi(l.substr(eq + 1));
    return {shell["Y"], shell["Y"] + shell["HEIGHT"]};
  }
  // Presses the left button at (x, y) of the window as it stands now, moves the pointer by
  // (dx, dy) in steps and releases it.
  void drag(int x, int y, int dx, int dy) const {
    const auto [left, top] = position();
    // No --sync: it waits for a motion that never comes when the pointer is there already.
    tool({"xdotool", "mousemove", std::to_string(left + x), std::to_string(top + y), "mousedown",
          "1"});
    // The drag starts after the press was handled: the pointer then still has to move.
    std::this_thread::sleep_for(200ms);
    constexpr int STEPS = 4;
    for (int i = 1; i <= STEPS; ++i) {
      tool({"xdotool", "mousemove", "--sync", std::to_string(left + x + dx * i / STEPS),
            std::to_string(top + y + dy * i / STEPS)});
      std::this_thread::sleep_for(50ms);
    }
    tool({"xdotool", "mouseup", "1"});
  }

  // At (x, y) of the window where it stands now.
  void click(int x, int y, int button = 1) const {
    const auto [left, top] = position();
    // No --sync: it waits for a motion that never comes when the pointer is there already.
    tool({"xdotool", "mousemove", std::to_string(left + x), std::to_string(top + y), "click",
          std::to_string(button)});
  }
  void keys(const std::string& chord) const {
    tool({"xdotool", "windowfocus", "--sync", window_});
    tool({"xdotool", "key", "--clearmodifiers", chord});
  }
  void type(const std::string& text) const { tool({"xdotool", "type", "--delay", "30", text}); }

  // The end of the run, once it ended within `wait`.
  const std::optional<ProcessResult>& ended(std::chrono::milliseconds wait) {
    if (!result_ && run_.wait_for(wait) == std::future_status::ready) result_ = run_.get();
    return result_;
  }
  // For failure messages: how the run ended, or that it still runs.
  std::string state() {
    return ended(0s) ? "the program ended: " + describe(*result_) : "the program runs";
  }

 private:
  std::atomic<pid_t> pid_ = -1;
  std::future<ProcessResult> run_;
  std::optional<ProcessResult> result_;
  std::string window_;
  ScreenArea area_;
};

// The window with room below and to the right for a menu opened in its title bar.
ScreenArea menu_area(const ScreenArea& window) {
  return {window.x, window.y, window.width + 150, 250};
}

int distance(std::array<std::uint8_t, 3> a, std::array<std::uint8_t, 3> b) {
  int d = 0;
  for (int i = 0; i < 3; ++i) d += std::abs(int(a[i]) - int(b[i]));
  return d;
}

// Share of the pixels below the title bar that differ between two frames of the window.
double content_difference(const Frame& a, const Frame& b) {
  int differing = 0, all = 0;
  for (int y = 50; y < a.height; y += 2)
    for (int x = 0; x < a.width; x += 2, ++all) differing += distance(a.at(x, y), b.at(x, y)) > 24;
  return double(differing) / all;
}

// The desktops the program runs on: a bare X server, and one managed by openbox, which
// reparents the window into a frame of its own and tells it little of where that frame goes.
enum class Desktop { NoWindowManager, Openbox };

std::string desktop_name(const ::testing::TestParamInfo<Desktop>& info) {
  return info.param == Desktop::Openbox ? "Openbox" : "NoWindowManager";
}
void PrintTo(Desktop desktop, std::ostream* os) {
  *os << desktop_name({desktop, 0});
}

// Everything one test needs around the program; skips the test where the system refuses
// private namespaces.
class WindowApp : public ::testing::TestWithParam<Desktop> {
 protected:
  void SetUp() override {
    if (auto refused = test_support::enter_private_network()) GTEST_SKIP() << *refused;
    hosts_.emplace();
    x_.emplace();
    if (GetParam() == Desktop::Openbox) openbox_.emplace(*x_);
    bus_.emplace();
    sink_.emplace();
    for (const char* name : {"config", "cache", "state"})
      fs::create_directories(home_.path() / name);
    // The audio server's client settings live in the config folder this test replaces.
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config && fs::exists(fs::path(config) / "pulse"))
      fs::copy(fs::path(config) / "pulse", home_.path() / "config" / "pulse",
               fs::copy_options::recursive);
  }

  std::vector<std::string> environment() const {
    return {"QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + (home_.path() / "config").string(),
            "XDG_CACHE_HOME=" + (home_.path() / "cache").string(),
            "XDG_STATE_HOME=" + (home_.path() / "state").string(), sink_->env()};
  }
  fs::path settings_file() const { return home_.path() / "config" / "halcyra" / "settings.json"; }
  std::optional<nlohmann::json> settings() const {
    auto text = test_support::try_read_file(settings_file());
    if (!text) return std::nullopt;
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
  }

  // Clicks each tab segment in turn and checks that the thumb of the tab control lies under
  // it and that the content changed; saves a screenshot of each tab as "<label>-<tab>.png".
  void visit_every_tab(App& app, const std::string& label) {
    std::vector<Frame> frames;
    for (int tab : {1, 2, 0}) {
      SCOPED_TRACE(TAB_NAMES[tab]);
      app.click(tab_centre(tab), TITLE_BAR_MIDDLE);
      // The slide lasts 350 ms and the thumb's spring 600 ms.
      std::this_thread::sleep_for(900ms);
      ASSERT_EQ(App::visible_window(), app.window()) << app.state();
      Frame frame = x_->capture(app.area());
      save_screenshot(frame, label + "-" + TAB_NAMES[tab]);
      // Inside the thumb's rounded end, clear of the icon.
      auto slot = [&](int i) { return frame.at(TRACK_LEFT + 3 + 46 * i + 6, TITLE_BAR_MIDDLE); };
      for (int other = 0; other < TAB_COUNT; ++other) {
        if (other == tab) continue;
        EXPECT_GE(distance(slot(tab), slot(other)), 6) << "no thumb under the tab";
      }
      for (const Frame& earlier : frames) EXPECT_GT(content_difference(earlier, frame), 0.05);
      frames.push_back(std::move(frame));
    }
  }

  // The settings file a start reads: the defaults with `fields` changed.
  void write_settings(const nlohmann::json& fields) const {
    fs::create_directories(settings_file().parent_path());
    std::ofstream(settings_file()) << fields.dump();
  }
  // ctrl+q, and the run's end.
  void quit(App& app) const {
    app.keys("ctrl+q");
    const auto run = app.ended(10s);
    ASSERT_TRUE(run) << "ctrl+q did not quit";
    EXPECT_EQ(run->exit_status, 0) << describe(*run);
  }
  // The catalogue's hosts as `peers` have them, beside the first start's.
  void serve(const Peers& peers) {
    hosts_.reset();
    hosts_.emplace(peers);
  }
  std::optional<nlohmann::json> saved_position() const {
    auto s = settings();
    if (!s || !s->contains("window_position")) return std::nullopt;
    return s->at("window_position");
  }

  test_support::TempDir home_;
  std::optional<CatalogueHosts> hosts_;
  std::optional<test_support::XServer> x_;
  std::optional<test_support::Openbox> openbox_;
  std::optional<test_support::DbusSession> bus_;
  std::optional<test_support::AudioSink> sink_;
};

TEST_P(WindowApp, FirstStartPlaysTheDefaultStationAndEveryControlWorks) {
  App app(environment());
  const auto area = app.wait_for_window();
  ASSERT_TRUE(area) << "no window named Halcyra of class halcyra; " << app.state();
  EXPECT_EQ(area->width, WINDOW_WIDTH);
  EXPECT_EQ(area->height, WINDOW_HEIGHT);
  EXPECT_EQ(tool({"xprop", "-id", app.window(), "WM_CLASS"}),
            R"(WM_CLASS(STRING) = "halcyra", "halcyra")");

  // Autoplay: the default station, asking for titles.
  ASSERT_TRUE(eventually([&] { return !hosts_->requests(STATION_HOST, STATION_PATH).empty(); }));
  EXPECT_EQ(hosts_->requests(STATION_HOST, STATION_PATH)[0].header("Icy-MetaData"), "1");
  EXPECT_TRUE(eventually([] {
    return tool({"playerctl", "-p", "halcyra", "status"}) == "Playing";
  }));
  EXPECT_TRUE(eventually([] {
    return tool({"playerctl", "-p", "halcyra", "metadata", "title"}) == STREAM_TITLE;
  })) << tool({"playerctl", "-p", "halcyra", "metadata"});
  {
    test_support::Recording recording(*sink_);
    std::this_thread::sleep_for(1s);
    const test_support::Recorded played = recording.stop();
    // The tone at the default volume gives about 0.02; silence 0.
    EXPECT_GT(test_support::rms(played.channel(0)), 0.005)
        << "the sink heard " << played.seconds() << " s";
  }

  // The song is looked up and its cover fetched.
  EXPECT_TRUE(eventually([&] { return !hosts_->requests(SEARCH_HOST, "/search").empty(); }));
  if (auto searches = hosts_->requests(SEARCH_HOST, "/search"); !searches.empty()) {
    EXPECT_NE(searches[0].target.find("term=Artist"), std::string::npos) << searches[0].target;
  }
  EXPECT_TRUE(eventually([&] { return !hosts_->requests(ARTWORK_HOST, ARTWORK_PATH).empty(); }));

  visit_every_tab(app, desktop_name({GetParam(), 0}) + "-light");

  // The stations tab fetched the logos.
  EXPECT_FALSE(hosts_->requests(LOGO_HOST).empty());

  // ctrl+f opens the stations tab with the search field focused; the text filters the list
  // and is saved. The station monitor then probes the one row left on screen.
  app.keys("ctrl+f");
  std::this_thread::sleep_for(500ms);
  const Frame unfiltered = x_->capture(app.area());
  EXPECT_TRUE(hosts_->requests(STATION_HOST, FILTERED_STATION_PATH).empty());
  app.type("serenity");
  EXPECT_TRUE(eventually([&] {
    auto s = settings();
    return s && s->value("search_query", "") == "serenity";
  })) << test_support::try_read_file(settings_file()).value_or("no settings file");
  EXPECT_TRUE(
      eventually([&] { return !hosts_->requests(STATION_HOST, FILTERED_STATION_PATH).empty(); }));
  const Frame filtered = x_->capture(app.area());
  save_screenshot(filtered, desktop_name({GetParam(), 0}) + "-light-search");
  EXPECT_GT(content_difference(unfiltered, filtered), 0.05) << "the list did not change";

  // A right-click on the title bar opens the menu in a window of its own; escape closes it.
  ASSERT_EQ(shown_windows().size(), 1u) << app.state();
  app.click(60, TITLE_BAR_MIDDLE, 3);
  EXPECT_TRUE(eventually([] { return shown_windows().size() == 2; }, 5s)) << "no menu";
  std::this_thread::sleep_for(300ms);
  save_screenshot(x_->capture(menu_area(app.area())),
                  desktop_name({GetParam(), 0}) + "-light-menu");
  tool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(eventually([] { return shown_windows().size() == 1; }, 5s)) << "the menu stayed";

  // The close button hides the window; a second launch shows it again and ends.
  app.click(CLOSE_BUTTON_CENTRE, CLOSE_BUTTON_CENTRE);
  EXPECT_TRUE(eventually([] { return App::visible_window().empty(); }, 5s)) << "still shown";
  const ProcessResult second = test_support::run_process({HALCYRA_BINARY}, environment(), 20s);
  EXPECT_EQ(second.exit_status, 0) << describe(second);
  EXPECT_TRUE(eventually([&] { return App::visible_window() == app.window(); }, 5s))
      << "not shown again";

  // The update check asked the release server.
  EXPECT_TRUE(
      eventually([&] { return !hosts_->requests(RELEASE_HOST, "/releases/VERSION").empty(); }));

  app.keys("ctrl+q");
  const auto run = app.ended(10s);
  ASSERT_TRUE(run) << "ctrl+q did not quit";
  EXPECT_EQ(run->exit_status, 0) << describe(*run);
  const auto saved = settings();
  ASSERT_TRUE(saved) << test_support::try_read_file(settings_file()).value_or("no settings file");
  EXPECT_EQ(saved->value("search_query", ""), "serenity");
  EXPECT_EQ(saved->value("recent_station_urls", nlohmann::json::array()),
            nlohmann::json::array({std::string("https://") + STATION_HOST + STATION_PATH}));
}

// A dark theme chosen in the settings file: every tab once more, for its screenshot.
TEST_P(WindowApp, EveryTabInADarkTheme) {
  write_settings({{"theme", "Catppuccin Mocha"}});
  App app(environment());
  ASSERT_TRUE(app.wait_for_window()) << app.state();
  ASSERT_TRUE(eventually([&] { return !hosts_->requests(ARTWORK_HOST, ARTWORK_PATH).empty(); }));
  visit_every_tab(app, desktop_name({GetParam(), 0}) + "-dark");
  quit(app);
}

const nlohmann::json SAVED_AT_300_100 = {{"display", nullptr}, {"x", 300.0}, {"y", 100.0}};

TEST_P(WindowApp, AWindowLeftWhereItOpenedKeepsItsSavedPositionOverSixStarts) {
  write_settings({{"autoplay", false}, {"window_position", SAVED_AT_300_100}});
  const std::string before = test_support::read_file(settings_file());
  for (int start = 1; start <= 6; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    App app(environment());
    ASSERT_TRUE(app.wait_for_window()) << app.state();
    EXPECT_TRUE(app.reaches({300, 100}));
    // Untouched for two seconds: longer than the position save waits after a move.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(app.position(), (std::pair{300, 100}));
    quit(app);
    EXPECT_EQ(saved_position(), SAVED_AT_300_100);
  }
  EXPECT_EQ(test_support::read_file(settings_file()), before) << "a start rewrote the file";
}

TEST_P(WindowApp, ATitleBarDragMovesTheWindowAsFarAsThePointerAndItIsSaved) {
  write_settings({{"autoplay", false}, {"window_position", SAVED_AT_300_100}});
  App app(environment());
  ASSERT_TRUE(app.wait_for_window()) << app.state();
  ASSERT_TRUE(app.reaches({300, 100}));
  app.drag(60, TITLE_BAR_MIDDLE, 40, 0);
  EXPECT_TRUE(app.reaches({340, 100}));
  app.drag(60, TITLE_BAR_MIDDLE, -20, 30);
  EXPECT_TRUE(app.reaches({320, 130}));
  EXPECT_TRUE(eventually([&] {
    auto saved = saved_position();
    return saved && saved->value("x", 0.0) == 320 && saved->value("y", 0.0) == 130;
  })) << test_support::try_read_file(settings_file()).value_or("no settings file");
  quit(app);
}

// Moved away and saved, then moved back to where it opened: that is saved too, and the next
// start opens there.
TEST_P(WindowApp, AMoveBackToWhereTheWindowOpenedIsSavedAfterAnEarlierSave) {
  write_settings({{"autoplay", false}, {"window_position", SAVED_AT_300_100}});
  const auto saved_at = [&](int x, int y) {
    auto saved = saved_position();
    return saved && saved->value("x", 0.0) == x && saved->value("y", 0.0) == y;
  };
  {
    App app(environment());
    ASSERT_TRUE(app.wait_for_window()) << app.state();
    ASSERT_TRUE(app.reaches({300, 100}));
    app.drag(60, TITLE_BAR_MIDDLE, 40, 0);
    ASSERT_TRUE(app.reaches({340, 100}));
    ASSERT_TRUE(eventually([&] { return saved_at(340, 100); }))
        << test_support::try_read_file(settings_file()).value_or("no settings file");
    app.drag(60, TITLE_BAR_MIDDLE, -40, 0);
    ASSERT_TRUE(app.reaches({300, 100}));
    EXPECT_TRUE(eventually([&] { return saved_at(300, 100); }))
        << test_support::try_read_file(settings_file()).value_or("no settings file");
    quit(app);
  }
  App again(environment());
  ASSERT_TRUE(again.wait_for_window()) << again.state();
  EXPECT_TRUE(again.reaches({300, 100}));
  quit(again);
}

TEST_P(WindowApp, TheRightClickMenuOpensAtThePointer) {
  write_settings({{"autoplay", false}, {"window_position", SAVED_AT_300_100}});
  App app(environment());
  ASSERT_TRUE(app.wait_for_window()) << app.state();
  ASSERT_TRUE(app.reaches({300, 100}));
  // Once after a move too: the window's idea of its origin must follow it.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto [left, top] = app.position();
    app.click(60, TITLE_BAR_MIDDLE, 3);
    std::string menu;
    EXPECT_TRUE(eventually(
        [&] {
          for (const std::string& id : shown_windows())
            if (id != app.window()) menu = id;
          return !menu.empty();
        },
        5s))
        << "no menu";
    if (!menu.empty()) {
      std::map<std::string, int> at;
      for (const auto& l : tool_lines({"xdotool", "getwindowgeometry", "--shell", menu}))
        if (auto eq = l.find('='); eq != std::string::npos)
          at[l.substr(0, eq)] = std::stoi(l.substr(eq + 1));
      EXPECT_NEAR(at["X"], left + 60, 1);
      EXPECT_NEAR(at["Y"], top + TITLE_BAR_MIDDLE, 1);
    }
    save_screenshot(x_->capture(menu_area(app.area())),
                    desktop_name({GetParam(), 0}) + "-menu-" + std::to_string(round));
    tool({"xdotool", "key", "Escape"});
    EXPECT_TRUE(eventually([] { return shown_windows().size() == 1; }, 5s)) << "the menu stayed";
    app.drag(60, TITLE_BAR_MIDDLE, 50, 40);
    EXPECT_TRUE(app.reaches({left + 50, top + 40}));
  }
  quit(app);
}

TEST_P(WindowApp, GrowingAtTheTopOfTheDisplayKeepsTheTitleBarOnIt) {
  write_settings({{"autoplay", false},
                  {"window_ratio", "compact"},
                  {"window_position", {{"display", nullptr}, {"x", 300.0}, {"y", 0.0}}}});
  App app(environment());
  ASSERT_TRUE(app.wait_for_window()) << app.state();
  ASSERT_TRUE(app.reaches({300, 0}));
  ASSERT_EQ(app.height(), 467);
  // The menu's Window, Aspect Ratio, Golden, by keys.
  app.click(60, TITLE_BAR_MIDDLE, 3);
  ASSERT_TRUE(eventually([] { return shown_windows().size() == 2; }, 5s)) << "no menu";
  for (const char* key : {"Down", "Down", "Right", "Down", "Down", "Down", "Down", "Down", "Down",
                          "Right", "Down", "Down"}) {
    tool({"xdotool", "key", key});
    std::this_thread::sleep_for(50ms);
  }
  // The edges as the X server has them, as often as it can be asked, from the choice on.
  std::atomic<bool> sampling = true;
  std::vector<std::pair<int, int>> edges;
  std::thread sampler([&] {
    while (sampling) edges.push_back(app.edges());
  });
  tool({"xdotool", "key", "Return"});
  EXPECT_TRUE(eventually([&] { return app.height() == 566; }, 5s)) << app.height();
  // Settled: the spring ends still.
  std::this_thread::sleep_for(1s);
  sampling = false;
  sampler.join();
  EXPECT_EQ(app.height(), 566);
  EXPECT_GT(edges.size(), 10u);
  // The top edge stays at the top of the display in every frame, the spring's swings too:
  // it never drops and comes back, and the window grows downwards.
  for (const auto& [top, bottom] : edges) EXPECT_EQ(top, 0) << "bottom " << bottom;
  EXPECT_EQ(app.position(), (std::pair{300, 0}))
      << app.position().first << ", " << app.position().second;
  save_screenshot(x_->capture({300, 0, WINDOW_WIDTH, 566}),
                  desktop_name({GetParam(), 0}) + "-grown");
  EXPECT_TRUE(eventually([&] {
    auto s = settings();
    return s && s->value("window_ratio", "") == "golden";
  }));
  quit(app);
}

// "About Halcyra" from the title bar's menu: a dialog of one size, which a window manager
// offers neither to resize nor to maximise, wide enough for its title.
TEST_P(WindowApp, TheAboutDialogHasOneSizeWideEnoughForItsTitle) {
  write_settings({{"autoplay", false}, {"window_position", SAVED_AT_300_100}});
  App app(environment());
  ASSERT_TRUE(app.wait_for_window()) << app.state();
  app.click(60, TITLE_BAR_MIDDLE, 3);
  ASSERT_TRUE(eventually([] { return shown_windows().size() == 2; }, 5s)) << "no menu";
  for (const char* key : {"Down", "Right", "Return"}) {
    tool({"xdotool", "key", key});
    std::this_thread::sleep_for(50ms);
  }
  std::string about;
  ASSERT_TRUE(eventually([&] {
    const auto found =
        tool_lines({"xdotool", "search", "--onlyvisible", "--name", "^About Halcyra$"});
    if (found.size() == 1) about = found[0];
    return !about.empty();
  })) << "no About dialog";
  std::this_thread::sleep_for(300ms);
  const std::string hints = tool({"xprop", "-id", about, "WM_NORMAL_HINTS"});
  std::map<std::string, int> at;
  for (const auto& l : tool_lines({"xdotool", "getwindowgeometry", "--shell", about}))
    if (auto eq = l.find('='); eq != std::string::npos)
      at[l.substr(0, eq)] = std::stoi(l.substr(eq + 1));
  const std::string size = std::to_string(at["WIDTH"]) + " by " + std::to_string(at["HEIGHT"]);
  EXPECT_NE(hints.find("minimum size: " + size), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: " + size), std::string::npos) << hints;
  EXPECT_GE(at["WIDTH"], 180) << "too narrow for its title";
  if (GetParam() == Desktop::Openbox) {
    const std::string allowed = tool({"xprop", "-id", about, "_NET_WM_ALLOWED_ACTIONS"});
    EXPECT_EQ(allowed.find("MAXIMIZE"), std::string::npos) << allowed;
    EXPECT_EQ(allowed.find("RESIZE"), std::string::npos) << allowed;
  }
  save_screenshot(x_->capture({0, 0, 1280, 800}), desktop_name({GetParam(), 0}) + "-about");
  quit(app);
}

// A Wayland platform named that cannot load here: the program starts on X11.
TEST_P(WindowApp, APlatformThatCannotLoadFallsBackToX11) {
  write_settings({{"autoplay", false}});
  std::vector<std::string> env = environment();
  std::erase(env, std::string("QT_QPA_PLATFORM=xcb"));
  env.push_back("QT_QPA_PLATFORM=wayland");
  env.push_back("WAYLAND_DISPLAY=halcyra-test-none");
  App app(env);
  ASSERT_TRUE(app.wait_for_window()) << app.state();
  quit(app);
}

// The first start plays at once, but the audio device opens off the main thread: a sound
// server that never answers holds back neither the window nor a quit.
TEST_P(WindowApp, TheWindowOpensAndQuitsWhileTheSoundServerDoesNotAnswer) {
  test_support::SilentAudioServer silent;
  std::vector<std::string> env = environment();
  env.push_back(silent.env());
  App app(env);
  ASSERT_TRUE(app.wait_for_window()) << app.state();
  save_screenshot(x_->capture(app.area()), desktop_name({GetParam(), 0}) + "-silent-server");
  quit(app);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowApp,
                         ::testing::Values(Desktop::NoWindowManager, Desktop::Openbox),
                         desktop_name);

// More rows than the stations tab shows at once.
constexpr std::size_t ROWS_ON_SCREEN = 12;

// Everything but the default station's stream waits for good: the first rows of the
// stations tab (their streams and logos), the default station's logo, the song search and
// the release server take their requests and never answer.
Peers hosts_that_never_answer() {
  Peers peers;
  peers.silent = addresses_of(station::sorted::SORTED.rows().first(ROWS_ON_SCREEN));
  for (const station::Station& s : station::STATIONS)
    if (s.url == std::string("https://") + STATION_HOST + STATION_PATH && s.logo)
      peers.silent.emplace_back(*s.logo);
  peers.silent.push_back(std::string("https://") + SEARCH_HOST + "/search");
  peers.silent.push_back(std::string("https://") + RELEASE_HOST + "/releases/VERSION");
  return peers;
}

// ctrl+q ends the process within a second while title probes, logo loads, the song lookup
// and the update check wait on hosts that never answer, and, with `sound` stopped as
// `kill -STOP` stops it, while the sound server answers nothing either.
void quit_while_nothing_answers(CatalogueHosts& hosts, App& app,
                                test_support::PausableAudioServer* sound) {
  ASSERT_TRUE(app.wait_for_window()) << app.state();
  // The default station plays; its title's lookup waits.
  ASSERT_TRUE(eventually([&] { return !hosts.requests(SEARCH_HOST, "/search").empty(); }, 15s))
      << app.state();
  app.click(tab_centre(1), TITLE_BAR_MIDDLE);
  // The rows' probes and logo loads wait too, and the update check, 5 s after the start.
  const auto first_rows = station::sorted::SORTED.rows().first(4);
  for (const station::Station* row : first_rows) {
    const Address stream = parse_address(row->url);
    EXPECT_TRUE(eventually([&] { return !hosts.requests(stream.host, stream.path).empty(); }))
        << row->name << " was not probed";
  }
  EXPECT_TRUE(eventually([&] { return !hosts.requests(RELEASE_HOST).empty(); }))
      << "no update check";
  if (sound) {
    ASSERT_TRUE(sound->playing());
    sound->pause();
  }
  app.keys("ctrl+q");
  const auto quit = std::chrono::steady_clock::now();
  const auto run = app.ended(30s);
  const auto took = std::chrono::steady_clock::now() - quit;
  ASSERT_TRUE(run) << "still running 30 s after ctrl+q";
  EXPECT_EQ(run->exit_status, 0) << describe(*run);
  EXPECT_LT(took, 1s) << "ended "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms after ctrl+q";
}

TEST_P(WindowApp, QuitEndsWithinASecondWhileTheHostsOnScreenNeverAnswer) {
  serve(hosts_that_never_answer());
  App app(environment());
  quit_while_nothing_answers(*hosts_, app, nullptr);
}

TEST_P(WindowApp, QuitEndsWithinASecondWhileTheSoundServerIsStoppedToo) {
  serve(hosts_that_never_answer());
  test_support::PausableAudioServer sound;
  std::vector<std::string> env = environment();
  std::ranges::copy(sound.env(), std::back_inserter(env));
  App app(env);
  quit_while_nothing_answers(*hosts_, app, &sound);
}

// A launch right after ctrl+q, while the program is still ending (its sound server, stopped,
// holds the output's close for half a second), opens a window: it waits for the ending
// program to let go of the single-instance name instead of giving up.
TEST_P(WindowApp, ALaunchWhileTheLastOneIsEndingOpensAWindow) {
  test_support::PausableAudioServer sound;
  std::vector<std::string> env = environment();
  std::ranges::copy(sound.env(), std::back_inserter(env));
  App first(env);
  ASSERT_TRUE(first.wait_for_window()) << first.state();
  ASSERT_TRUE(eventually([&] { return sound.playing(); })) << first.state();
  sound.pause();
  first.keys("ctrl+q");
  App second(env);
  ASSERT_TRUE(first.ended(5s)) << first.state();
  sound.resume();
  ASSERT_TRUE(second.wait_for_window()) << second.state();
  quit(second);
}

// Four favourites whose hosts never answer, also the first rows of the whole list below
// them: the rows on screen beside them, and those scrolled into view later, are probed
// within a second all the same.
TEST_P(WindowApp, RowsOnScreenAreProbedWithinASecondWhileTheFavouritesNeverAnswer) {
  const auto sorted = station::sorted::SORTED.rows();
  const auto favourites = sorted.first(4);
  Peers peers;
  nlohmann::json favourite_urls = nlohmann::json::array();
  for (const station::Station* s : favourites) {
    peers.silent.emplace_back(s->url);
    favourite_urls.push_back(s->url);
  }
  const auto below = sorted.subspan(4);
  for (const station::Station* s : below) peers.playing.emplace_back(s->url);
  serve(peers);
  write_settings({{"autoplay", false}, {"favorite_station_urls", favourite_urls}});
  // The stations below the favourites that were probed.
  const auto probed_below = [&] {
    std::set<std::string> probed;
    for (const station::Station* s : below) {
      const Address stream = parse_address(s->url);
      if (!hosts_->requests(stream.host, stream.path).empty()) probed.emplace(s->url);
    }
    return probed;
  };
  const auto ms_since = [](std::chrono::steady_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 at)
        .count();
  };
  App app(environment());
  ASSERT_TRUE(app.wait_for_window()) << app.state();

  app.click(tab_centre(1), TITLE_BAR_MIDDLE);
  const auto shown = std::chrono::steady_clock::now();
  // The next row of the list stands under the four twice shown.
  const std::string next_row(below[0]->url);
  EXPECT_TRUE(eventually([&] { return probed_below().contains(next_row); }, 1s))
      << below[0]->name << " not probed " << ms_since(shown) << " ms after the tab opened";
  // The favourites' probes started in the same pass and hang from their request on, which
  // on a loaded machine may reach its host after the next row's.
  for (const station::Station* s : favourites) {
    const Address stream = parse_address(s->url);
    EXPECT_TRUE(eventually([&] { return !hosts_->requests(stream.host, stream.path).empty(); }))
        << s->name << " was not probed";
  }

  // A dozen rows further down: all of them new.
  const std::size_t before = probed_below().size();
  for (int step = 0; step < 12; ++step) app.click(WINDOW_WIDTH / 2, 300, 5);
  const auto scrolled = std::chrono::steady_clock::now();
  EXPECT_TRUE(eventually([&] { return probed_below().size() >= before + 4; }, 1s))
      << probed_below().size() - before << " new rows probed " << ms_since(scrolled)
      << " ms after the scroll";
  save_screenshot(x_->capture(app.area()), desktop_name({GetParam(), 0}) + "-scrolled-probes");
  quit(app);
}

// The Overview ignores every argument but "--play": Qt's own options too.
TEST_P(WindowApp, QtsOwnOptionsAreIgnoredLikeEveryOtherArgument) {
  write_settings({{"autoplay", false}});
  App app(environment(), {"-qwindowtitle", "Other", "-qwindowgeometry", "200x100+10+10"});
  const auto area = app.wait_for_window();
  ASSERT_TRUE(area) << "no window named Halcyra; " << app.state();
  EXPECT_EQ(area->width, WINDOW_WIDTH);
  EXPECT_EQ(area->height, WINDOW_HEIGHT);
  quit(app);
}

}  // namespace
}  // namespace halcyra
