/*
 * Checks the runtime's channels by receiving from them in a task spawned on a TestApp, running the
 * loop with run_until_parked after each step. collect appends every received item to a Collector
 * and marks it ended once recv yields nothing. An unbounded channel ends when its last sender goes
 * and reports to its senders when the receiving task is dropped; a one-slot channel holds a single
 * item until it is received.
 */
#include "gui/runtime/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gui/testing/app/test_app.h"

namespace halcyra::gui {
namespace {

using namespace std::chrono_literals;

// A task that collects what it receives and notes when the channel ended.
struct Collector {
  std::vector<int> received;
  bool ended = false;
};

// Loops while recv yields an item; an empty result means the channel has ended.
template <typename Receiver>
Task<void> collect(Receiver rx, Collector* out) {
  while (auto item = co_await rx.recv()) out->received.push_back(*item);
  out->ended = true;
}

TEST(Channel, TaskReceivesFromOtherThreadsAndEndsWithTheLastSender) {
  TestApp app;
  auto [tx, rx] = unbounded<int>(app.cx());
  Collector out;
  auto task = app.cx().spawn(collect(std::move(rx), &out));
  // The copy is a second sender, so the channel stays open after the first thread's copy goes.
  auto second = tx;
  std::thread first_thread([tx = std::move(tx)] {
    for (int i = 0; i < 50; ++i) tx.send(i);
  });
  // Joined first so that all 50 items are queued before the loop runs the task.
  first_thread.join();
  app.run_until_parked();
  EXPECT_EQ(out.received.size(), 50u);
  EXPECT_FALSE(out.ended) << "one sender is left";

  std::thread second_thread([tx = std::move(second)] { tx.send(50); });
  second_thread.join();
  app.run_until_parked();
  ASSERT_EQ(out.received.size(), 51u);
  for (int i = 0; i <= 50; ++i) EXPECT_EQ(out.received[i], i);
  EXPECT_TRUE(out.ended);
}

TEST(Channel, DroppingTheReceivingTaskTellsTheSenders) {
  TestApp app;
  auto [tx, rx] = unbounded<int>(app.cx());
  Collector out;
  auto task = app.cx().spawn(collect(std::move(rx), &out));
  app.run_until_parked();
  EXPECT_TRUE(tx.send(1));
  // Dropping the task drops the receiver it owns; after that send returns false, and item 1 is
  // never delivered.
  task = {};
  EXPECT_FALSE(tx.send(2));
  EXPECT_TRUE(tx.receiver_gone());
  app.run_until_parked();
  EXPECT_TRUE(out.received.empty());
}

TEST(OneSlot, HoldsOneItemAndEndsWhenTheSenderGoesWithoutSending) {
  TestApp app;
  {
    auto [tx, rx] = one_slot<int>(app.cx());
    EXPECT_TRUE(tx.try_send(1));
    EXPECT_FALSE(tx.try_send(2)) << "the slot is full";
    Collector out;
    auto task = app.cx().spawn(collect(std::move(rx), &out));
    app.run_until_parked();
    EXPECT_EQ(out.received, std::vector<int>{1});
    EXPECT_TRUE(tx.try_send(3));
    app.run_until_parked();
    EXPECT_EQ(out.received, (std::vector<int>{1, 3}));
    EXPECT_FALSE(out.ended);
  }
  auto [tx, rx] = one_slot<int>(app.cx());
  Collector out;
  auto task = app.cx().spawn(collect(std::move(rx), &out));
  app.run_until_parked();
  { auto gone = std::move(tx); }
  app.run_until_parked();
  EXPECT_TRUE(out.received.empty());
  EXPECT_TRUE(out.ended);
}

}  // namespace
}  // namespace halcyra::gui
