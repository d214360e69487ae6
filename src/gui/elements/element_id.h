#pragma once
// Element ids: a name ("tab-player"), a name with a number (("view-transition", 3)), and
// named children of either ("https://…" with the child "All stations"). An id is unique
// within its window; test queries, element state and animation state find elements by it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halcyra::gui {

class ElementId {
 public:
  // Not explicit: ids are written as texts at every call.
  ElementId(std::string name);
  ElementId(const char* name) : ElementId(std::string(name)) {}
  ElementId(std::string name, std::int64_t number);

  // This id with a named child below it.
  ElementId child(std::string name) const;
  ElementId child(std::string name, std::int64_t number) const;

  // Readable form for messages and logs: segments joined by " / ", numbers after '#'.
  std::string to_string() const;
  std::size_t hash() const;
  friend bool operator==(const ElementId& a, const ElementId& b) {
    return a.segments_ == b.segments_ || *a.segments_ == *b.segments_;
  }

 private:
  struct Segment {
    std::string name;
    std::optional<std::int64_t> number;
    friend bool operator==(const Segment&, const Segment&) = default;
  };
  explicit ElementId(std::shared_ptr<const std::vector<Segment>> segments)
      : segments_(std::move(segments)) {}
  // Shared and never changed: copies (records, state keys) cost a reference count.
  std::shared_ptr<const std::vector<Segment>> segments_;  // never empty
};

// The ids of an element and of its ancestors that have one, outermost first: the key
// under which per-element state lives.
struct GlobalElementId {
  std::vector<ElementId> path;
  std::size_t hash() const;
  friend bool operator==(const GlobalElementId&, const GlobalElementId&) = default;
};

struct ElementIdHash {
  std::size_t operator()(const ElementId& id) const { return id.hash(); }
  std::size_t operator()(const GlobalElementId& id) const { return id.hash(); }
};

}  // namespace halcyra::gui
