#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "sync/bounded.h"
#include "sync/signal.h"
#include "sync/unbounded.h"

namespace halcyra::sync {
namespace {

using namespace std::chrono_literals;

TEST(Bounded, FullChannelTimesOutAndGivesTheItemBack) {
  auto [tx, rx] = bounded<int>(2);
  EXPECT_FALSE(tx.send_timeout(1, 0ms));
  EXPECT_FALSE(tx.send_timeout(2, 0ms));
  auto failed = tx.send_timeout(3, 20ms);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->first, SendError::Timeout);
  EXPECT_EQ(failed->second, 3);
  EXPECT_EQ(rx.len(), 2u);
  EXPECT_EQ(rx.try_recv(), 1);
  EXPECT_EQ(rx.try_recv(), 2);
  EXPECT_EQ(rx.try_recv(), std::nullopt);
}

TEST(Bounded, ReceiverSeesEverythingSentBeforeTheSenderWent) {
  auto [tx, rx] = bounded<int>(4);
  {
    auto gone = std::move(tx);
    gone.send_timeout(7, 0ms);
    gone.send_timeout(8, 0ms);
  }
  EXPECT_TRUE(rx.senders_gone());
  EXPECT_FALSE(rx.finished());
  EXPECT_EQ(rx.try_recv(), 7);
  EXPECT_EQ(rx.try_recv(), 8);
  EXPECT_TRUE(rx.finished());
}

TEST(Bounded, SenderSeesTheReceiverGoWhileWaiting) {
  auto [tx, rx] = bounded<int>(1);
  tx.send_timeout(1, 0ms);
  std::thread drop([r = std::move(rx)]() mutable {
    std::this_thread::sleep_for(30ms);
    auto gone = std::move(r);
  });
  auto failed = tx.send_timeout(2, 5s);
  drop.join();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->first, SendError::Disconnected);
}

TEST(Bounded, ManyProducersLoseNothing) {
  auto [tx, rx] = bounded<int>(8);
  constexpr int kPerThread = 5000;
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t)
    producers.emplace_back([tx = tx, t] {
      for (int i = 0; i < kPerThread; ++i) ASSERT_FALSE(tx.send_timeout(t * kPerThread + i, 10s));
    });
  { auto drop = std::move(tx); }
  std::vector<int> seen(4 * kPerThread, 0);
  while (!rx.finished())
    if (auto v = rx.try_recv()) ++seen[*v];
  for (auto& p : producers) p.join();
  while (auto v = rx.try_recv()) ++seen[*v];
  for (int count : seen) ASSERT_EQ(count, 1);
}

// A sender waiting on a full channel is woken by the receiver taking an item, long before
// its time-out; the channel's watcher hears of every send and of the last sender leaving.
TEST(Bounded, AWaitingSenderWakesWhenAnItemIsTakenAndTheWatcherOnEverySend) {
  auto watcher = std::make_shared<Signal>();
  auto [tx, rx] = bounded<int>(1, watcher);
  EXPECT_FALSE(tx.send_timeout(1, 0ms));
  EXPECT_TRUE(watcher->wait_until(std::chrono::steady_clock::now()));
  std::thread taker([&rx] {
    std::this_thread::sleep_for(50ms);
    rx.try_recv();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(tx.send_timeout(2, 60s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  taker.join();
  EXPECT_TRUE(watcher->wait_until(std::chrono::steady_clock::now()));
  EXPECT_FALSE(watcher->wait_until(std::chrono::steady_clock::now() + 10ms));
  { auto gone = std::move(tx); }
  EXPECT_TRUE(watcher->wait_until(std::chrono::steady_clock::now()));
}

TEST(Signal, ANotifyWhileNobodyWaitsEndsTheNextWaitOnly) {
  Signal signal;
  const auto soon = [] { return std::chrono::steady_clock::now() + 10ms; };
  EXPECT_FALSE(signal.wait_until(soon()));
  signal.notify();
  signal.notify();
  EXPECT_TRUE(signal.wait_until(soon()));
  EXPECT_FALSE(signal.wait_until(soon()));
  std::thread notifier([&signal] {
    std::this_thread::sleep_for(20ms);
    signal.notify();
  });
  EXPECT_TRUE(signal.wait_until(std::chrono::steady_clock::now() + 60s));
  notifier.join();
}

TEST(Unbounded, ClosesWhenTheLastSenderGoesAfterDeliveringEverything) {
  auto [tx, rx] = unbounded<int>();
  auto second = tx;
  tx.send(1);
  { auto drop = std::move(tx); }
  EXPECT_EQ(rx.recv_for(0ms).first, RecvStatus::Item);
  EXPECT_EQ(rx.recv_for(10ms).first, RecvStatus::Timeout);
  second.send(2);
  { auto drop = std::move(second); }
  auto [status, item] = rx.recv_for(1s);
  EXPECT_EQ(status, RecvStatus::Item);
  EXPECT_EQ(item, 2);
  EXPECT_EQ(rx.recv_for(1s).first, RecvStatus::Closed);
}

TEST(Unbounded, WakeHookRunsOnSendAndOnClose) {
  auto [tx, rx] = unbounded<int>();
  std::atomic<int> wakes = 0;
  rx.set_wake([&] { ++wakes; });
  tx.send(1);
  tx.send(2);
  { auto drop = std::move(tx); }
  EXPECT_EQ(wakes, 3);
}

TEST(Unbounded, SendToAGoneReceiverIsDropped) {
  auto [tx, rx] = unbounded<int>();
  { auto drop = std::move(rx); }
  EXPECT_FALSE(tx.send(1));
  EXPECT_TRUE(tx.receiver_gone());
}

TEST(Unbounded, DeadlineReceiveWakesOnSendFromAnotherThread) {
  auto [tx, rx] = unbounded<int>();
  std::thread sender([tx = tx] {
    std::this_thread::sleep_for(20ms);
    tx.send(5);
  });
  auto [status, item] = rx.recv_for(5s);
  sender.join();
  EXPECT_EQ(status, RecvStatus::Item);
  EXPECT_EQ(item, 5);
}

}  // namespace
}  // namespace halcyra::sync
