#pragma once
// ICY bodies for tests: audio with a metadata block after every `interval` bytes.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace halcyra::test_support {

inline std::string metadata_block(std::string_view text) {
  const std::size_t blocks = (text.size() + 15) / 16;
  std::string out(1, static_cast<char>(blocks));
  out += text;
  out.append(blocks * 16 - text.size(), '\0');
  return out;
}

// `audio` with the block of titles[i] (an empty text gives a zero-length block) after the
// i-th `interval` of audio bytes; the last title repeats until the audio runs out.
inline std::string icy_body(std::string_view audio, std::size_t interval,
                            const std::vector<std::string>& titles) {
  std::string out;
  for (std::size_t at = 0, i = 0; at < audio.size(); at += interval, ++i) {
    out += audio.substr(at, interval);
    if (at + interval > audio.size()) break;
    const std::string& title = titles.empty() ? "" : titles[std::min(i, titles.size() - 1)];
    out += metadata_block(title.empty() ? "" : "StreamTitle='" + title + "';");
  }
  return out;
}

}  // namespace halcyra::test_support
