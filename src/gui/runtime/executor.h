#pragma once
// The two executors of an application. The foreground queue runs closures on the main
// thread in the order they were posted; the background executor runs blocking work on a
// pool of threads that grows whenever every thread is busy, so a job never waits behind
// others that block.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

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

class BackgroundExecutor {
 public:
  using Job = std::move_only_function<void()>;

  // `job_done` runs on the worker after each job has finished and been destroyed.
  explicit BackgroundExecutor(std::function<void()> job_done = {});
  // Drops the jobs not yet started and waits for the running ones to finish.
  ~BackgroundExecutor();
  BackgroundExecutor(const BackgroundExecutor&) = delete;
  BackgroundExecutor& operator=(const BackgroundExecutor&) = delete;

  // Any thread. Starts a new thread when no idle one can take the job.
  void submit(Job job);

  // Jobs queued or running.
  std::size_t busy() const;
  // Threads alive now, idle ones included.
  std::size_t threads() const;

 private:
  struct Worker {
    std::thread thread;
    bool finished = false;
  };
  void run(Worker* self);
  void reap_locked(std::list<Worker>& out);

  std::function<void()> job_done_;
  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::deque<Job> jobs_;
  std::list<Worker> workers_;
  std::size_t live_ = 0;
  std::size_t idle_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace halcyra::gui
