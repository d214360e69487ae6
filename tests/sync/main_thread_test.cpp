#include "sync/main_thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace halcyra::sync {
namespace {

// Each test runs in a process of its own, so a mark made by one does not reach the others.

void on_another_thread(auto&& run) {
  std::thread(run).join();
}

TEST(MainThread, BeforeAMarkEveryCheckPasses) {
  EXPECT_FALSE(is_main_thread());
  expect_main_thread("reading");
  expect_off_main_thread("a request");
  on_another_thread([] { expect_main_thread("reading"); });
}

TEST(MainThread, TheMarkedThreadIsTheMainThreadAndNoOtherIs) {
  mark_main_thread();
  EXPECT_TRUE(is_main_thread());
  expect_main_thread("reading");
  bool elsewhere = true;
  on_another_thread([&] {
    elsewhere = is_main_thread();
    expect_off_main_thread("a request");
  });
  EXPECT_FALSE(elsewhere);
}

TEST(MainThreadDeathTest, ABrokenRuleEndsTheProgramNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        mark_main_thread();
        expect_off_main_thread("a blocking request");
      },
      "a blocking request on the main thread");
  EXPECT_DEATH(
      {
        mark_main_thread();
        on_another_thread([] { expect_main_thread("an entity read"); });
      },
      "an entity read off the main thread");
}

}  // namespace
}  // namespace halcyra::sync
