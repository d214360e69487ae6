/*
 * Declares the application's keystrokes as two batches of BindingSpec and installs them after the
 * text field's and the station list's own bindings. Each binding pairs a keystroke with a key
 * context and a newly made action of its type. EVERYWHERE passes no context, unlike ROOT_CONTEXT
 * and PLAYER_TAB_CONTEXT.
 */
#include "main/keys.h"

#include <memory>

#include "app/actions.h"
#include "error/fatal.h"
#include "gui/input/dispatch.h"
#include "ui/station_list/station_list.h"
#include "ui/text_input/actions.h"

namespace halcyra::shell {

namespace {

template <typename A>
gui::BindingSpec binding(const char* keystroke, std::optional<std::string_view> context) {
  // Each spec gets its own shared, immutable instance of A.
  return {keystroke, std::make_shared<const A>(), context};
}

}  // namespace

std::array<std::vector<gui::BindingSpec>, 2> key_bindings() {
  using namespace app;
  constexpr std::nullopt_t EVERYWHERE = std::nullopt;
  return {{
      {
          binding<Quit>("secondary-q", EVERYWHERE),
          binding<CloseWindow>("secondary-w", EVERYWHERE),
          binding<ShowPlayer>("secondary-1", ROOT_CONTEXT),
          binding<ShowStations>("secondary-2", ROOT_CONTEXT),
          binding<ShowSettings>("secondary-3", ROOT_CONTEXT),
          binding<ShowSettings>("secondary-,", ROOT_CONTEXT),
          binding<TogglePlayback>("space", PLAYER_TAB_CONTEXT),
          binding<ToggleFavorite>("secondary-d", PLAYER_TAB_CONTEXT),
          binding<FocusSearch>("secondary-f", ROOT_CONTEXT),
          binding<ShowPlayer>("escape", ROOT_CONTEXT),
      },
      // Hiding keeps its menu item but no keystroke: a hidden window has no icon to click
      // here, only a second start brings it back.
      {
          binding<Minimize>("ctrl-m", EVERYWHERE),
      },
  }};
}

void bind_keys(gui::AppContext& cx) {
  ui::text_input::bind_keys(cx);
  ui::station_list::bind_keys(cx);
  // Batches are added in array order; a refused batch ends the program through fatal with the full
  // error text.
  for (std::vector<gui::BindingSpec>& batch : key_bindings())
    if (auto added = gui::bind_keys(cx, std::move(batch)); !added) fatal(added.error().full());
}

}  // namespace halcyra::shell
