/*
 * Builds the look of what Qt draws itself and the About dialog. `set_dark_appearance` switches to
 * the Fusion style and applies one of the two palettes. `show_about_dialog` builds a parentless
 * dialog that deletes itself when closed. Its fixed size comes from `about_size`, which must run
 * after the layout is filled so that the size hint covers every widget.
 */
#include "gui/desktop/appearance.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace halcyra::gui::desktop {

namespace {

// What a window manager's title bar holds besides the title: its icon, its buttons and the
// margins between them.
constexpr int TITLE_BAR_CONTROLS = 120;

// The contents' size, wide enough for the title in the title bar (set in bold by most
// window managers).
QSize about_size(const QDialog& dialog) {
  // The title bar's font is not known, so the width is measured with the dialog's own font made
  // bold.
  QFont bold = dialog.font();
  bold.setBold(true);
  // For example, a title 200 px wide asks for 320 px.
  const int title = QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + TITLE_BAR_CONTROLS;
  const QSize contents = dialog.sizeHint();
  // The wider of the contents and the title wins, and the height is always the contents'. With a
  // 320 px title and 250 px of contents, the dialog is 320 px wide.
  return {std::max(contents.width(), title), contents.height()};
}

}  // namespace

// The two-argument setColor sets a role in every colour group. The three disabled-group overrides
// therefore have to come after those calls, or they would be overwritten.
QPalette light_palette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0xf2, 0xf2, 0xf2));
  p.setColor(QPalette::WindowText, QColor(0x1e, 0x1e, 0x1e));
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor(0xe9, 0xe9, 0xe9));
  p.setColor(QPalette::Text, QColor(0x1e, 0x1e, 0x1e));
  p.setColor(QPalette::Button, QColor(0xe6, 0xe6, 0xe6));
  p.setColor(QPalette::ButtonText, QColor(0x1e, 0x1e, 0x1e));
  p.setColor(QPalette::ToolTipBase, Qt::white);
  p.setColor(QPalette::ToolTipText, QColor(0x1e, 0x1e, 0x1e));
  p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xde));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9a, 0x9a, 0x9a));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0x9a, 0x9a));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0x9a, 0x9a));
  return p;
}

QPalette dark_palette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2d));
  p.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
  p.setColor(QPalette::Base, QColor(0x1f, 0x1f, 0x21));
  p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x36));
  p.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
  p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
  p.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
  p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3d));
  p.setColor(QPalette::ToolTipText, QColor(0xe8, 0xe8, 0xe8));
  p.setColor(QPalette::Highlight, QColor(0x3d, 0x7e, 0xf0));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x78, 0x78, 0x7c));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x78, 0x78, 0x7c));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x78, 0x78, 0x7c));
  return p;
}

// The style is replaced only when it is not already Fusion. The name is compared without regard to
// case.
void set_dark_appearance(bool dark) {
  if (QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) != 0)
    QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication::setPalette(dark ? dark_palette() : light_palette());
}

QDialog* show_about_dialog(std::string_view name, std::string_view version, QWindow* parent) {
  // The dialog has no parent widget; WA_DeleteOnClose alone ends its life. The returned pointer
  // dangles once the dialog is closed.
  auto* dialog = new QDialog;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The size is passed explicitly because a string_view need not end in NUL.
  QString title = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  dialog->setWindowTitle("About " + title);
  auto* layout = new QVBoxLayout(dialog);
  // The label shows rich text, so the name is escaped before it goes inside the bold tags.
  auto* heading = new QLabel("<b>" + title.toHtmlEscaped() + "</b>", dialog);
  // The object names let the labels be found with findChild.
  heading->setObjectName("about-name");
  auto* line = new QLabel(
      "Version " + QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size())),
      dialog);
  line->setObjectName("about-version");
  auto* close = new QPushButton("OK", dialog);
  // Closing the dialog also deletes it, through WA_DeleteOnClose.
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
  for (QWidget* w : {static_cast<QWidget*>(heading), static_cast<QWidget*>(line)})
    layout->addWidget(w, 0, Qt::AlignHCenter);
  layout->addWidget(close, 0, Qt::AlignHCenter);
  // One size, no maximise button: the window manager offers neither resizing nor maximising.
  dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // This runs after the widgets and flags are set, so the size hint and title width are final.
  dialog->setFixedSize(about_size(*dialog));
  if (parent) {
    dialog->winId();  // makes the native window that carries the parent
    // The handle exists because of the `winId` call just above.
    dialog->windowHandle()->setTransientParent(parent);
  }
  // `show` does not block; the dialog stays non-modal.
  dialog->show();
  return dialog;
}

}  // namespace halcyra::gui::desktop
