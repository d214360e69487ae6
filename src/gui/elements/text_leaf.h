#pragma once
// A text leaf in the inherited text style: one line when it must not wrap (cut with "…"
// when its style asks for it and the line is too long), else wrapped at its width.

#include <memory>
#include <string>

#include "gui/elements/element.h"
#include "gui/elements/style.h"
#include "gui/elements/text.h"

namespace halcyra::gui {

class Text : public Element, private Measurable {
 public:
  explicit Text(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

  LayoutId request_layout(Window& window) override;
  void prepaint(Bounds bounds, Window& window) override;
  void paint(Bounds bounds, Window& window) override;

 private:
  Size measure(KnownSize known, AvailableSpace width, AvailableSpace height) override;
  bool single_line() const;
  TextRun run() const;
  // The laid-out line or lines again in what the paint-time style (a hover style) changed of
  // the colour and the underline; the layout stays.
  void restyle(const TextStyle& painted, float width);
  // The whole text on one line, shaped once per frame.
  const std::shared_ptr<const ShapedLine>& full_line();

  std::string text_;
  TextStyle style_;
  TextSystem* system_ = nullptr;
  std::shared_ptr<const ShapedLine> full_;
  std::shared_ptr<const ShapedLine> line_;
  std::shared_ptr<const WrappedText> wrapped_;
};

inline Text text(std::string s) {
  return Text(std::move(s));
}

}  // namespace halcyra::gui
