// Draws every built-in icon at 24 and 48 points in a light and a dark theme into one PNG, so
// that a person can check that each drawing shows its subject.
// Usage: contact_sheet OUTPUT.png

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <utility>

#include "assets/assets.h"
#include "gui/elements/color.h"
#include "gui/elements/render_store.h"
#include "theme/bundled.h"

namespace {

using namespace halcyra;

// A cell is 130 wide and 92 tall: the 48-point icon ends at y 60, and the name takes y 64 to 84.
constexpr int COLUMNS = 7;
constexpr int CELL_WIDTH = 130;
constexpr int CELL_HEIGHT = 92;
constexpr int TITLE_HEIGHT = 28;

// One theme's panel: its name, then a grid of cells with the icon at both sizes and its name.
void draw_panel(QPainter& painter, int top, const theme::BundledTheme& entry) {
  // Each panel gets its own RenderStore, so no rendering is reused between the two themes.
  const assets::Assets assets;
  gui::RenderStore icons;
  const auto paths = assets.list("icons/");
  // Rounding-up division: 21 icons in 7 columns give (21 + 6) / 7 = 3 rows, and 22 icons give 4.
  const int rows = (static_cast<int>(paths.size()) + COLUMNS - 1) / COLUMNS;
  const QRect panel(0, top, COLUMNS * CELL_WIDTH, TITLE_HEIGHT + rows * CELL_HEIGHT);
  painter.fillRect(panel, gui::to_qcolor(entry.theme.background));
  const QColor foreground = gui::to_qcolor(entry.theme.foreground);
  painter.setPen(foreground);
  // The title's baseline sits 19 down in the 28-high title strip, 8 from the left edge.
  painter.drawText(panel.adjusted(8, 0, 0, 0).topLeft() + QPoint(0, 19),
                   QString::fromStdString(entry.name));
  // The muted pen is set after the title, so only the icon names use it. The icons themselves are
  // tinted with the foreground colour.
  painter.setPen(gui::to_qcolor(entry.theme.muted_foreground));
  for (int i = 0; i < static_cast<int>(paths.size()); ++i) {
    const QPoint cell(panel.left() + (i % COLUMNS) * CELL_WIDTH,
                      top + TITLE_HEIGHT + (i / COLUMNS) * CELL_HEIGHT);
    // The 24-point icon at y 24 and the 48-point one at y 12 both have their centre at y 36 in the
    // cell.
    for (auto [size, at] : {std::pair{24, QPoint(20, 24)}, std::pair{48, QPoint(60, 12)}}) {
      const QImage* icon = icons.svg(&assets, paths[i], QSize(size, size), entry.theme.foreground);
      if (icon) painter.drawImage(cell + at, *icon);
    }
    std::string_view name = paths[i];
    // Trimming is valid because every listed path starts with "icons/"; it also takes for granted
    // that each one ends in ".svg".
    name.remove_prefix(std::string_view("icons/").size());
    name.remove_suffix(std::string_view(".svg").size());
    painter.drawText(QRect(cell.x(), cell.y() + 64, CELL_WIDTH, 20), Qt::AlignHCenter,
                     QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: contact_sheet OUTPUT.png\n", stderr);
    // Exit code 2 marks wrong usage and 1 marks a failed write.
    return 2;
  }
  // The default offscreen platform lets the tool run without a display, while a platform set
  // explicitly in the environment is still respected.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // This row count must match draw_panel's. Both come from the same listing, so the two panels
  // stack exactly and together fill the whole sheet.
  const int rows =
      (static_cast<int>(assets::Assets{}.list("icons/").size()) + COLUMNS - 1) / COLUMNS;
  const int panel_height = TITLE_HEIGHT + rows * CELL_HEIGHT;
  QImage sheet(COLUMNS * CELL_WIDTH, 2 * panel_height, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::Antialiasing);
  draw_panel(painter, 0, theme::BundledTheme::selected("Alpine Light"));
  draw_panel(painter, panel_height, theme::BundledTheme::selected("Alpine Dark"));
  // Painting is ended before the image is saved, so every drawing step has reached it.
  painter.end();
  // The path is decoded from the local 8-bit encoding, as it arrives on the command line.
  if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
