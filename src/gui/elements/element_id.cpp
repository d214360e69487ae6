/*
 * Ids are immutable shared lists of name segments with optional numbers. child copies the parent's
 * list and appends one segment, leaving the parent id unchanged. Hashes seed with the segment
 * count, then fold in each part in order.
 */
#include "gui/elements/element_id.h"

#include <functional>

namespace halcyra::gui {

namespace {
// Mixes in shifted copies of the running hash, so the same values in a different order give a
// different result.
std::size_t combine(std::size_t hash, std::size_t value) {
  return hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
}
}  // namespace

ElementId::ElementId(std::string name)
    : segments_(std::make_shared<const std::vector<Segment>>(
          std::vector<Segment>{{std::move(name), std::nullopt}})) {}

ElementId::ElementId(std::string name, std::int64_t number)
    : segments_(std::make_shared<const std::vector<Segment>>(
          std::vector<Segment>{{std::move(name), number}})) {}

ElementId ElementId::child(std::string name) const {
  auto segments = std::make_shared<std::vector<Segment>>(*segments_);
  segments->push_back({std::move(name), std::nullopt});
  return ElementId(std::move(segments));
}

ElementId ElementId::child(std::string name, std::int64_t number) const {
  auto segments = std::make_shared<std::vector<Segment>>(*segments_);
  segments->push_back({std::move(name), number});
  return ElementId(std::move(segments));
}

std::string ElementId::to_string() const {
  std::string out;
  for (const Segment& s : *segments_) {
    // Separators go only between segments, so ("row", 3) with the child "cell" prints "row#3 /
    // cell".
    if (!out.empty()) out += " / ";
    out += s.name;
    if (s.number) out += "#" + std::to_string(*s.number);
  }
  return out;
}

std::size_t ElementId::hash() const {
  std::size_t h = segments_->size();
  for (const Segment& s : *segments_) {
    h = combine(h, std::hash<std::string>{}(s.name));
    // A segment without a number mixes in a fixed value in place of a number hash.
    h = combine(h, s.number ? std::hash<std::int64_t>{}(*s.number) : 0x51ed);
  }
  return h;
}

std::size_t GlobalElementId::hash() const {
  // Folds the ids outermost first, so the same ids under other ancestors hash differently.
  std::size_t h = path.size();
  for (const ElementId& id : path) h = combine(h, id.hash());
  return h;
}

}  // namespace halcyra::gui
