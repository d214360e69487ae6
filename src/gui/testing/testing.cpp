/*
 * Gives tests a fixed font and an offscreen window. use_test_fonts builds a temporary fontconfig
 * folder of DejaVu Sans faces once per process and points FONTCONFIG_FILE at it. OffscreenRender
 * owns a Window and its target image. show registers a Host with the application, so refreshes and
 * notifications of drawn views mark a frame as needed. draw renders the root view inside an
 * application update.
 */
#include "gui/testing/testing.h"

#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>

#include "error/fatal.h"

namespace halcyra::gui::testing {

namespace {

// The fonts folder goes with the process that made it, not with a child forked from it.
class FontsFolder {
 public:
  explicit FontsFolder(std::filesystem::path path) : path_(std::move(path)) {}
  ~FontsFolder() {
    // The error code stops removal from throwing during static destruction; a failure is dropped.
    std::error_code ignored;
    if (::getpid() == owner_) std::filesystem::remove_all(path_, ignored);
  }
  FontsFolder(const FontsFolder&) = delete;
  FontsFolder& operator=(const FontsFolder&) = delete;

 private:
  std::filesystem::path path_;
  pid_t owner_ = ::getpid();
};

}  // namespace

void use_test_fonts() {
  namespace fs = std::filesystem;
  static bool done = false;
  // std::exchange returns the old flag, so only the first call goes on, and a failed first call is
  // not tried again.
  if (std::exchange(done, true)) return;
  std::string pattern = (fs::temp_directory_path() / "halcyra-fonts.XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; if it fails, no fontconfig setting is made.
  if (!mkdtemp(pattern.data())) return;
  fs::path dir(pattern);
  // Static, so the folder lasts until the process exits and is removed then.
  static FontsFolder folder(dir);
  std::error_code error;
  // A missing directory sets error and gives no entries; symlink failures also only land in error.
  for (const auto& entry : fs::directory_iterator("/usr/share/fonts/truetype/dejavu", error)) {
    std::string name = entry.path().filename().string();
    // Keeps the plain Sans faces such as DejaVuSans-Bold.ttf and drops the Mono and Condensed
    // families that share the prefix.
    if (name.starts_with("DejaVuSans") && !name.starts_with("DejaVuSansMono") &&
        !name.starts_with("DejaVuSansCondensed"))
      fs::create_symlink(entry.path(), dir / name, error);
  }
  fs::path config = dir / "fonts.conf";
  // The config lists only this folder, so no other font on the system can match, and it prefers
  // the test family for sans-serif.
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                           "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                           "<fontconfig>\n"
                           "  <dir>"
                        << dir.string()
                        << "</dir>\n"
                           "  <cachedir>"
                        << (dir / "cache").string()
                        << "</cachedir>\n"
                           "  <alias><family>sans-serif</family><prefer><family>"
                        << TEST_FONT_FAMILY
                        << "</family></prefer></alias>\n"
                           "</fontconfig>\n";
  // Overwrites any FONTCONFIG_FILE already set.
  setenv("FONTCONFIG_FILE", config.c_str(), 1);
}

class OffscreenRender::Host : public WindowHost {
 public:
  explicit Host(OffscreenRender& owner) : owner_(owner) {}
  void refresh() override {
    // A refresh re-renders every view and always forces the next draw.
    owner_.window_.refresh_all_views();
    owner_.needs_draw_ = true;
  }
  void entity_notified(EntityId entity) override {
    owner_.window_.view_notified(entity);
    const auto& views = owner_.window_.drawn_views();
    // Every notification reaches view_notified, but only one about a view drawn in the last frame
    // marks a frame as needed.
    if (std::find(views.begin(), views.end(), entity) != views.end()) owner_.needs_draw_ = true;
  }

 private:
  OffscreenRender& owner_;
};

OffscreenRender::OffscreenRender(Size size, float scale, std::shared_ptr<const AssetSource> assets)
    : window_(WindowOptions{size, scale, std::move(assets)}) {
  window_.text_system().set_system_font_family(TEST_FONT_FAMILY);
}

OffscreenRender::~OffscreenRender() {
  // Unregisters from the application only if show attached it.
  if (app_) app_->remove_window(host_id_);
}

void OffscreenRender::show(AppContext cx, AnyView root) {
  // A second show unregisters the previous host before adding a new one, so the application never
  // holds two hosts for this window.
  if (app_) app_->remove_window(host_id_);
  app_ = cx;
  root_.emplace(std::move(root));
  host_ = std::make_shared<Host>(*this);
  host_id_ = app_->add_window(host_);
  needs_draw_ = true;
}

const QImage& OffscreenRender::draw() {
  needs_draw_ = false;
  // With no root, the previous image comes back unchanged.
  if (!root_) return image_;
  // Views render inside an update, so what they cause is delivered after the frame.
  return app_->update([this](AppContext&) -> const QImage& { return render(AnyView(*root_)); });
}

bool OffscreenRender::draw_if_needed() {
  if (!needs_draw()) return false;
  draw();
  return true;
}

const QImage& OffscreenRender::render(AnyElement root) {
  // The target is made again only when size or scale changed, so repeated renders reuse one image.
  if (image_.size() != window_.target_size() || image_.devicePixelRatio() != window_.scale_factor())
    image_ = window_.make_target();
  window_.draw(std::move(root), image_);
  return image_;
}

const ElementRecord& OffscreenRender::element(const ElementId& id) const {
  const ElementRecord* record = window_.element(id);
  if (!record) {
    // A test that asks for an element the frame did not have is wrong at its root.
    fatal(fmt::format("no element \"{}\" in the last frame", id.to_string()));
  }
  return *record;
}

QColor OffscreenRender::pixel(Point p) const {
  float scale = window_.scale_factor();
  // Logical to device pixels: at scale 2, point (3.7, 1.2) reads pixel (7, 2).
  int x = static_cast<int>(std::floor(p.x * scale)), y = static_cast<int>(std::floor(p.y * scale));
  // Points outside the image, including every point before the first frame, give transparent
  // black.
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return QColor(0, 0, 0, 0);
  // Undoes the premultiplication, so a partly transparent pixel reports the colour that was
  // painted.
  return QColor::fromRgba(qUnpremultiply(image_.pixel(x, y)));
}

bool OffscreenRender::save_png(const std::string& path) const {
  return image_.save(QString::fromStdString(path), "PNG");
}

}  // namespace halcyra::gui::testing
