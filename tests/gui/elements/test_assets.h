/*
 * Serves a fixed in-memory set of SVG texts by path, for tests that load icons through an
 * AssetSource. The constructor fills a path-to-text map once, and nothing changes it afterwards.
 * load hands out a byte view into a stored text, and list returns every path that starts with a
 * prefix, in the map's sorted order. Three entries are complete 24×24 drawings, while
 * icons/broken.svg is not a complete SVG.
 */
#pragma once
// A few single-colour SVG drawings served the way the program's asset source serves its icons.

#include <map>
#include <string>

#include "gui/elements/asset_source.h"

namespace halcyra::gui::testing {

class TestAssets : public AssetSource {
 public:
  TestAssets() {
    auto svg = [](const char* body) {
      return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">") +
             body + "</svg>";
    };
    files_["icons/square.svg"] = svg("<path d=\"M0 0h24v24H0z\"/>");
    files_["icons/left-half.svg"] = svg("<path d=\"M0 0h12v24H0z\"/>");
    files_["icons/ring.svg"] = svg(
        "<circle cx=\"12\" cy=\"12\" r=\"9\" fill=\"none\" stroke=\"#000\" stroke-width=\"3\"/>");
    files_["icons/broken.svg"] = "<svg this is not";
  }
  // The span points into the string held in files_. It stays valid only while this object lives,
  // which holds here because the map is never changed after construction. An unknown path gives
  // nullopt rather than an empty span.
  std::optional<std::span<const std::uint8_t>> load(std::string_view path) const override {
    auto it = files_.find(std::string(path));
    if (it == files_.end()) return std::nullopt;
    return std::span(reinterpret_cast<const std::uint8_t*>(it->second.data()), it->second.size());
  }
  // The views point at the map's own keys, so they too live only as long as this object. An empty
  // prefix matches every path.
  std::vector<std::string_view> list(std::string_view prefix) const override {
    std::vector<std::string_view> out;
    for (const auto& [path, _] : files_)
      if (path.starts_with(prefix)) out.push_back(path);
    return out;
  }

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace halcyra::gui::testing
