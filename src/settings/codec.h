#pragma once
// The file form of the settings: pretty JSON with a two-space indent, every key in field
// order, read strictly.

#include <string>
#include <string_view>

#include "error/error.h"
#include "settings/settings.h"

namespace halcyra::settings {

// The file's bytes for `settings`; fails only on text that is not valid UTF-8.
Result<std::string> encode(const Settings& settings);

// The record in `bytes`. Missing keys take their defaults and unknown keys are skipped; a
// duplicated key, a wrong type, an unknown ratio, a window position without "x" or "y", a
// number beyond the 32-bit float range or a leading byte-order mark fails. Volume, the
// recent list and the search text are clamped.
Result<Settings> decode(std::string_view bytes);

}  // namespace halcyra::settings
