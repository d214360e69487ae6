// Keystroke texts of key bindings. A keystroke that parses must write itself in a notation
// that parses back to the same keystroke.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gui/input/keystroke.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using halcyra::gui::Keystroke;
  const auto keystroke =
      Keystroke::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!keystroke) return 0;
  const auto again = Keystroke::parse(keystroke->text());
  if (!again || !(*again == *keystroke)) std::abort();
  return 0;
}
