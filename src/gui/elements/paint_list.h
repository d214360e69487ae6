#pragma once
// One paint pass kept as a list of operations and replayed onto its target only where it
// differs from the pass before. Each operation leaves a print: a hash of what it draws
// (with its clip and opacity) and the device pixels it may touch. Pixels outside every print
// that the two passes do not share in order, and outside the damage noted by hand, get the
// same operations in the same order, so they keep their colour.

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "gui/elements/color.h"
#include "gui/elements/paint.h"
#include "gui/elements/render_store.h"
#include "gui/runtime/geometry.h"

namespace halcyra::gui {

// Builds the hash that identifies what an operation draws.
class Fingerprint {
 public:
  explicit Fingerprint(char kind) { add_bytes(&kind, 1); }
  Fingerprint& add(float v) { return add_bytes(&v, sizeof v); }
  Fingerprint& add(std::uint64_t v) { return add_bytes(&v, sizeof v); }
  Fingerprint& add(std::string_view s) {
    return add(std::uint64_t{s.size()}).add_bytes(s.data(), s.size());
  }
  Fingerprint& add(Point p) { return add(p.x).add(p.y); }
  Fingerprint& add(Bounds b) { return add(b.origin).add(b.size.width).add(b.size.height); }
  Fingerprint& add(Hsla c) { return add(c.h).add(c.s).add(c.l).add(c.a); }
  Fingerprint& add(Corners<float> c) {
    return add(c.top_left).add(c.top_right).add(c.bottom_right).add(c.bottom_left);
  }
  std::uint64_t value() const { return hash_; }

 private:
  Fingerprint& add_bytes(const void* data, std::size_t n);
  std::uint64_t hash_ = 14695981039346656037ull;  // FNV-1a
};

struct PaintPrint {
  std::uint64_t key = 0;
  QRect rect;  // device pixels of the target
  friend bool operator==(const PaintPrint&, const PaintPrint&) = default;
};

class PaintList {
 public:
  // A target of `size` device pixels at `scale` per point whose top left is `origin` (points).
  PaintList(Point origin, float scale, QSize size);

  // An operation that draws inside `bounds` (points), cut to `clip`, at `opacity`. One that
  // `uses_store` runs (cut to nothing) also when it is not painted again, so that the render
  // store keeps what it shows.
  void add(std::uint64_t key, Bounds bounds, Bounds clip, float opacity,
           std::function<void(Painter&)> draw, bool uses_store = false);
  // Pixels (points) that changed although the operations over them did not.
  void add_damage(Bounds bounds);

  // The device pixels that differ from the pass that left `previous`; a few rectangles.
  QRegion damage(std::span<const PaintPrint> previous) const;
  QRegion whole() const { return QRegion(QRect(QPoint(0, 0), size_)); }
  // Clears `region` of `target` and paints there what touches it, cut to it.
  void replay(QImage& target, RenderStore& store, const QRegion& region) const;
  // Lets the operations outside `painted` that draw from `store` look their entries up
  // without painting, so that the store's end of frame keeps what they still show.
  void keep_store_entries(QImage& target, RenderStore& store, const QRegion& painted) const;
  std::vector<PaintPrint> prints() const;
  std::size_t size() const { return operations_.size(); }
  // Puts the operations of `part`, a pass over the same target, in place of those from `first`
  // up to `end`; the damage noted is then that of `part`. Returns where they end now.
  std::size_t splice(std::size_t first, std::size_t end, PaintList&& part);
  // `region` of this target in points.
  std::vector<Bounds> to_points(const QRegion& region) const;

 private:
  struct Operation {
    PaintPrint print;
    Bounds clip;
    float opacity;
    std::function<void(Painter&)> draw;
    bool uses_store;
  };
  // The device pixels that `bounds` touches, `margin` more on each side.
  QRect device_rect(Bounds bounds, int margin) const;

  Point origin_;
  float scale_;
  QSize size_;
  std::vector<Operation> operations_;
  QRegion noted_;
};

}  // namespace halcyra::gui
