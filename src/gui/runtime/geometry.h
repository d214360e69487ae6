#pragma once
// Plane geometry in logical points (y grows downwards), shared by layout and painting.

#include <algorithm>
#include <array>

namespace halcyra::gui {

struct Point {
  float x = 0;
  float y = 0;
  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend bool operator==(Point, Point) = default;
};

struct Size {
  float width = 0;
  float height = 0;
  friend bool operator==(Size, Size) = default;
};

struct Bounds {
  Point origin;
  Size size;

  float left() const { return origin.x; }
  float top() const { return origin.y; }
  float right() const { return origin.x + size.width; }
  float bottom() const { return origin.y + size.height; }
  Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
  bool empty() const { return size.width <= 0 || size.height <= 0; }
  // Edges count as inside.
  bool contains(Point p) const {
    return p.x >= left() && p.x <= right() && p.y >= top() && p.y <= bottom();
  }
  // The overlap of both; empty (at this origin) when they do not overlap.
  Bounds intersect(const Bounds& other) const {
    float l = std::max(left(), other.left()), t = std::max(top(), other.top());
    float r = std::min(right(), other.right()), b = std::min(bottom(), other.bottom());
    if (r <= l || b <= t) return {{l, t}, {0, 0}};
    return {{l, t}, {r - l, b - t}};
  }
  Bounds offset(Point by) const { return {origin + by, size}; }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Per-side values: top, right, bottom, left.
template <typename T>
struct Edges {
  T top{};
  T right{};
  T bottom{};
  T left{};
  static Edges all(T v) { return {v, v, v, v}; }
  friend bool operator==(const Edges&, const Edges&) = default;
};

// Per-corner values, clockwise from the top left.
template <typename T>
struct Corners {
  T top_left{};
  T top_right{};
  T bottom_right{};
  T bottom_left{};
  static Corners all(T v) { return {v, v, v, v}; }
  bool any_nonzero() const { return top_left || top_right || bottom_right || bottom_left; }
  friend bool operator==(const Corners&, const Corners&) = default;
};

// Corner radii as drawn on `size`: each is kept within half the shorter side, so a
// pill radius (9999) gives round ends.
inline Corners<float> clamp_radii(Corners<float> r, Size size) {
  float limit = std::max(0.0f, std::min(size.width, size.height) / 2);
  auto c = [limit](float v) { return std::clamp(v, 0.0f, limit); };
  return {c(r.top_left), c(r.top_right), c(r.bottom_right), c(r.bottom_left)};
}

}  // namespace halcyra::gui
