#pragma once
// Opens a real window showing `view`; a failure to open fails the test and gives null.

#include <gtest/gtest.h>

#include <memory>

#include "gui/windows/window_host_qt.h"

namespace halcyra::gui::testing {

template <typename V>
std::unique_ptr<PlatformWindow> open_window(AppContext& cx, PlatformWindowOptions options,
                                            const Entity<V>& view) {
  auto opened = PlatformWindow::open(
      cx, std::move(options), [&](PlatformWindow&, AppContext& cx) { return AnyView(view, cx); });
  EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().full());
  return opened ? std::move(*opened) : nullptr;
}

}  // namespace halcyra::gui::testing
