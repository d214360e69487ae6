/*
 * Records a frame as a list of paint operations, each with a fingerprint and the device pixels it
 * can touch, in an image of `size` pixels whose top left is `origin` in points. damage compares
 * the fingerprints with the previous frame's prints and returns the pixels that changed. replay
 * clears that region and redraws every operation touching it, in list order. keep_store_entries
 * runs the store-using operations that were not repainted. splice replaces a run of operations
 * with those of a rebuilt part.
 */
#include "gui/elements/paint_list.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace halcyra::gui {

namespace {

// Beyond this many differences the lists are taken as different wholesale.
constexpr int MAX_EDITS = 64;
// Beyond this many rectangles the damage is replaced by its bounding rectangle.
constexpr int MAX_RECTS = 8;

// Marks in `old_kept` and `new_kept` the prints that a shortest edit script (Myers) keeps;
// false when the lists differ in more than MAX_EDITS places.
bool match(std::span<const PaintPrint> a, std::span<const PaintPrint> b, std::vector<bool>& a_kept,
           std::vector<bool>& b_kept) {
  // v[offset + k] is the furthest x reached on diagonal k = x − y. The offset keeps k from
  // −MAX_EDITS − 1 to MAX_EDITS + 1 inside the vector.
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  const int offset = MAX_EDITS + 1;
  std::vector<int> v(2 * offset + 1, 0);
  std::vector<std::vector<int>> trace;
  for (int d = 0; d <= MAX_EDITS; ++d) {
    // Each copy of v, taken before step d, is what the walk back below reads for that step.
    trace.push_back(v);
    for (int k = -d; k <= d; k += 2) {
      // The walk steps down, an insertion from b, taken from diagonal k + 1, or right, a deletion
      // from a, from diagonal k − 1, whichever got further. It then follows equal prints
      // diagonally.
      int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                  ? v[offset + k + 1]
                  : v[offset + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[offset + k] = x;
      // Only a path that reaches the end of both lists is complete.
      if (x < n || y < m) continue;
      // Walk back through the snakes, marking the diagonal steps as kept.
      for (int e = d; e > 0; --e) {
        const std::vector<int>& before = trace[e];
        const int kk = x - y;
        const bool down =
            kk == -e || (kk != e && before[offset + kk - 1] < before[offset + kk + 1]);
        const int prev_k = down ? kk + 1 : kk - 1;
        const int prev_x = before[offset + prev_k], prev_y = prev_x - prev_k;
        // The diagonal run at the end of each step holds the kept pairs. The single step before it
        // is the edit.
        while (x > prev_x && y > prev_y) {
          --x, --y;
          a_kept[x] = b_kept[y] = true;
        }
        x = prev_x, y = prev_y;
      }
      // What remains before the first edit is the common start.
      while (x > 0 && y > 0) {
        --x, --y;
        a_kept[x] = b_kept[y] = true;
      }
      return true;
    }
  }
  // When no path is found, both kept vectors stay all false, and every print in the middle counts
  // as damage.
  return false;
}

}  // namespace

Fingerprint& Fingerprint::add_bytes(const void* data, std::size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    // An FNV-1a step: each byte is xor-ed in, then the hash is multiplied by the 64-bit FNV prime.
    hash_ ^= bytes[i];
    hash_ *= 1099511628211ull;
  }
  return *this;
}

PaintList::PaintList(Point origin, float scale, QSize size)
    : origin_(origin), scale_(scale), size_(size) {}

QRect PaintList::device_rect(Bounds b, int margin) const {
  // Edges round outward, so any pixel partly covered is included. A left edge at 10.3 points at
  // scale 2 becomes pixel 20.
  const int left = static_cast<int>(std::floor((b.left() - origin_.x) * scale_)) - margin;
  const int top = static_cast<int>(std::floor((b.top() - origin_.y) * scale_)) - margin;
  const int right = static_cast<int>(std::ceil((b.right() - origin_.x) * scale_)) + margin;
  const int bottom = static_cast<int>(std::ceil((b.bottom() - origin_.y) * scale_)) + margin;
  // The rectangle is cut to the image, so a box wholly outside it comes out empty.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & QRect(QPoint(0, 0), size_);
}

void PaintList::add(std::uint64_t key, Bounds bounds, Bounds clip, float opacity,
                    std::function<void(Painter&)> draw, bool uses_store) {
  const Bounds shown = bounds.intersect(clip);
  // An operation hidden by its clip is not recorded, so it neither draws nor adds damage.
  if (shown.empty()) return;
  // One pixel more for antialiased edges.
  const QRect rect = device_rect(shown, 1);
  if (rect.isEmpty()) return;
  // The key, clip and opacity all go into the print, so a change to any of them shows up as a
  // different operation in damage.
  const std::uint64_t print = Fingerprint('o').add(key).add(clip).add(opacity).value();
  // Operations keep the order they are added, which is the order replay paints them.
  operations_.push_back({{print, rect}, clip, opacity, std::move(draw), uses_store});
}

void PaintList::add_damage(Bounds bounds) {
  // Areas noted here join the damage whatever the prints say.
  noted_ += device_rect(bounds, 0);
}

QRegion PaintList::damage(std::span<const PaintPrint> previous) const {
  const std::vector<PaintPrint> now = prints();
  std::span<const PaintPrint> a = previous, b = now;
  // The common ends first: usually only a few operations in the middle differ.
  while (!a.empty() && !b.empty() && a.front() == b.front()) a = a.subspan(1), b = b.subspan(1);
  while (!a.empty() && !b.empty() && a.back() == b.back())
    a = a.first(a.size() - 1), b = b.first(b.size() - 1);
  std::vector<bool> a_kept(a.size(), false), b_kept(b.size(), false);
  match(a, b, a_kept, b_kept);
  QRegion region = noted_;
  // A removed operation's pixels must be cleared, and an added one's drawn, so unmatched prints
  // from both lists count.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!a_kept[i]) region += a[i].rect;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (!b_kept[i]) region += b[i].rect;
  region &= QRect(QPoint(0, 0), size_);
  if (region.rectCount() > MAX_RECTS) region = region.boundingRect();
  const QRect box = region.boundingRect();
  // When the damaged box covers more than half the image, the whole image is repainted. In an 800
  // × 600 image, a 500 × 500 box has 2 · 250000 = 500000 > 480000.
  if (2 * static_cast<qint64>(box.width()) * box.height() >
      static_cast<qint64>(size_.width()) * size_.height())
    return whole();
  return region;
}

std::vector<Bounds> PaintList::to_points(const QRegion& region) const {
  std::vector<Bounds> out;
  for (const QRect& r : region)
    out.push_back(
        {{origin_.x + static_cast<float>(r.x()) / scale_,
          origin_.y + static_cast<float>(r.y()) / scale_},
         {static_cast<float>(r.width()) / scale_, static_cast<float>(r.height()) / scale_}});
  return out;
}

void PaintList::replay(QImage& target, RenderStore& store, const QRegion& region) const {
  if (region.isEmpty()) return;
  for (const QRect& r : region)
    for (int y = r.top(); y <= r.bottom(); ++y)
      std::memset(target.scanLine(y) + static_cast<std::size_t>(r.left()) * 4, 0,
                  static_cast<std::size_t>(r.width()) * 4);
  QPainter qpainter(&target);
  qpainter.translate(-origin_.x, -origin_.y);
  Painter painter(qpainter, store, scale_);
  const std::vector<Bounds> areas = to_points(region);
  std::size_t i = 0;
  for (const QRect& r : region) {
    const Bounds area = areas[i++];
    for (const Operation& op : operations_) {
      if (!op.print.rect.intersects(r)) continue;
      // Each operation is cut to its own clip and to the damaged rectangle, so pixels outside the
      // region keep the last frame.
      painter.set_clip(op.clip.intersect(area));
      painter.set_opacity(op.opacity);
      op.draw(painter);
    }
  }
}

void PaintList::keep_store_entries(QImage& target, RenderStore& store,
                                   const QRegion& painted) const {
  QPainter qpainter(&target);
  Painter painter(qpainter, store, scale_);
  // Under an empty clip a draw only looks its entries up.
  painter.set_clip(Bounds{});
  // Only operations that use the store and lie outside the repainted region run here. Those inside
  // it already ran in replay.
  for (const Operation& op : operations_)
    if (op.uses_store && !painted.intersects(op.print.rect)) op.draw(painter);
}

std::size_t PaintList::splice(std::size_t first, std::size_t end, PaintList&& part) {
  const auto at = operations_.begin() + static_cast<std::ptrdiff_t>(first);
  operations_.erase(at, operations_.begin() + static_cast<std::ptrdiff_t>(end));
  // `first` is still valid after the erase, as erasing only moved what came after it.
  operations_.insert(operations_.begin() + static_cast<std::ptrdiff_t>(first),
                     std::make_move_iterator(part.operations_.begin()),
                     std::make_move_iterator(part.operations_.end()));
  // Damage noted for this frame comes from the part rebuilt.
  noted_ = std::move(part.noted_);
  // The moved-from operations still count toward the size, so this is the index just past the
  // inserted ones.
  return first + part.operations_.size();
}

std::vector<PaintPrint> PaintList::prints() const {
  std::vector<PaintPrint> out;
  out.reserve(operations_.size());
  // The prints come in operation order, the order damage compares them in.
  for (const Operation& op : operations_) out.push_back(op.print);
  return out;
}

}  // namespace halcyra::gui
