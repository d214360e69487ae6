#pragma once
// The two executors of an application. The foreground queue runs closures on the main
// thread in the order they were posted; the background executor runs blocking work on
// bounded lanes of threads. A job waits only behind jobs of its own lane, so blocking work
// of one kind (many logo downloads) never holds up another (a song lookup).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>

namespace halcyra::gui {

class ForegroundQueue {
 public:
  using Runnable = std::move_only_function<void()>;

  // `wake` is called (on the posting thread, under the queue's lock) when a post finds the
  // queue empty, so that an event loop can schedule `run_batch`; it must not post itself.
  explicit ForegroundQueue(std::function<void()> wake = {}) : wake_(std::move(wake)) {}

  // Any thread. Returns false, dropping the runnable, once the queue is closed.
  bool post(Runnable runnable);

  // Main thread: runs queued runnables, those posted meanwhile included, up to `limit`.
  // Returns how many ran; calls the wake hook again when some are left.
  std::size_t run_batch(std::size_t limit);

  bool empty() const;

  // Blocks until a runnable is queued or `stop()` holds; `poke` re-checks the condition.
  void wait(const std::function<bool()>& stop);
  void poke();

  // Drops what is queued; later posts are refused.
  void close();

 private:
  std::function<void()> wake_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Runnable> queue_;
  bool closed_ = false;
};

// A queue of the background executor with workers of its own: its jobs run in the order
// they were submitted, at most `workers` at a time, the rest waiting. Lanes are told apart
// by name; the first submission to a name fixes its worker count.
struct Lane {
  std::string_view name;
  std::size_t workers;
};

// Short blocking jobs that a user waits for (lookups, artwork, file reads).
inline constexpr Lane GENERAL_LANE{"general", 3};

class BackgroundExecutor {
 public:
  using Job = std::move_only_function<void()>;

  // How long the drop waits for the jobs still running once they were told to stop.
  static constexpr std::chrono::milliseconds DROP_WAIT{300};

  // `job_done` runs on the worker after each job has finished and been destroyed; it may
  // run after the executor is gone (see the drop).
  explicit BackgroundExecutor(std::function<void()> job_done = {});
  // Stops (see `stop`) and waits up to DROP_WAIT for the running jobs. A job still running
  // then is left to end on its own thread, which owns the executor's state it uses: the job
  // must own (or hold shares of) everything it touches.
  ~BackgroundExecutor();
  BackgroundExecutor(const BackgroundExecutor&) = delete;
  BackgroundExecutor& operator=(const BackgroundExecutor&) = delete;

  // Any thread. Tells the running jobs to stop (`stop_token`), drops the jobs not yet
  // started and every later submission.
  void stop();
  // Stopped by `stop` and by the drop; a job watches it to end its blocking work early.
  std::stop_token stop_token() const;

  // Any thread. Starts a worker of the lane when none is idle and the lane has fewer than
  // its `workers`; otherwise the job waits in the lane's queue. Workers leave after being
  // idle for a while, so threads never outnumber the sum of the lanes' workers. A job that
  // throws is logged and dropped.
  void submit(Job job, const Lane& lane = GENERAL_LANE);

  // Jobs queued or running, in every lane.
  std::size_t busy() const;
  // Threads alive now, idle ones included.
  std::size_t threads() const;
  // The most jobs that ran at once in the lane so far.
  std::size_t most_running(std::string_view lane) const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace halcyra::gui
