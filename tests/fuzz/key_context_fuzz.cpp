// Key contexts and binding predicates. The input is read as a predicate and as a context;
// a predicate that parses is evaluated against that context and against an empty one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gui/input/key_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halcyra::gui;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto context = KeyContext::parse(text);
  if (context)
    for (const auto& identifier : context->identifiers())
      if (identifier.empty() || !context->contains(identifier)) std::abort();
  const auto predicate = KeyContextPredicate::parse(text);
  if (!predicate) return 0;
  (void)predicate->eval(KeyContext());
  if (context) (void)predicate->eval(*context);
  return 0;
}
