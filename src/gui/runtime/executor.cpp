/*
 * Implements the two executors: a foreground queue drained on the main thread, and a background
 * pool of per-lane worker threads. `ForegroundQueue` is a mutex-guarded FIFO; it calls `wake_` to
 * rouse an event loop and signals `changed_` for blocking waits, and `close` drops what is pending
 * and refuses later posts. `BackgroundExecutor` keeps its lanes in a `Shared` block that the
 * executor and each worker thread co-own, so the block outlives a detached thread. Workers run
 * jobs outside the mutex, call `job_done` after each one, and leave after `IDLE_EXIT` idle or on
 * stop. Threads that have left are joined by the next `submit` or by the destructor.
 */
#include "gui/runtime/executor.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "logging/logging.h"

namespace halcyra::gui {

namespace {
// An idle worker leaves after this long.
constexpr auto IDLE_EXIT = std::chrono::seconds(10);
}  // namespace

bool ForegroundQueue::post(Runnable runnable) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    return false;  // the runnable is destroyed outside the lock
  }
  // Wakes only when the queue goes from empty to non-empty; `run_batch` asks for the next wake
  // itself when it stops at its limit with work left.
  const bool was_empty = queue_.empty();
  queue_.push_back(std::move(runnable));
  // Under the lock, so that no wake reaches an event loop after `close` returned.
  if (was_empty && wake_) wake_();
  lock.unlock();
  changed_.notify_all();
  return true;
}

// Runs at most `limit` runnables. For example, with a limit of 3 and 5 queued, it runs 3 and calls
// `wake_` again for the other 2.
std::size_t ForegroundQueue::run_batch(std::size_t limit) {
  std::size_t ran = 0;
  while (ran < limit) {
    Runnable next;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return ran;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs without the mutex, so the runnable may post to this same queue without deadlock.
    next();
    ++ran;
  }
  std::lock_guard lock(mutex_);
  if (!queue_.empty() && !closed_ && wake_) wake_();
  return ran;
}

bool ForegroundQueue::empty() const {
  std::lock_guard lock(mutex_);
  return queue_.empty();
}

void ForegroundQueue::wait(const std::function<bool()>& stop) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !queue_.empty() || closed_ || stop(); });
}

// The empty lock makes the notify come after any waiter has checked `stop()` under the mutex, so a
// stop set just before `poke` is not missed.
void ForegroundQueue::poke() {
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

void ForegroundQueue::close() {
  // The pending runnables are moved here so that they are destroyed after the mutex is released.
  std::deque<Runnable> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
  changed_.notify_all();
}

// What the executor's workers share with it. Each worker holds a share to its end, so a
// worker left running by the drop still finds it.
struct BackgroundExecutor::Shared {
  // This is the state of one lane. `workers` is its thread limit (at least 1), `live` counts its
  // threads, `idle` counts those waiting, and `most_running` records the peak of `running`.
  struct Queue {
    std::size_t workers = 0;
    std::deque<Job> jobs;
    std::condition_variable work;
    std::size_t live = 0;
    std::size_t idle = 0;
    std::size_t running = 0;
    std::size_t most_running = 0;
  };
  struct Worker {
    std::thread thread;
    bool finished = false;
  };

  explicit Shared(std::function<void()> done) : job_done(std::move(done)) {}

  static void run(const std::shared_ptr<Shared>& self, Worker* worker, Queue* queue);
  // Takes the workers that have left out of `workers`; caller holds `mutex`.
  void reap_locked(std::list<Worker>& out);
  // Drops the queued jobs and refuses new ones; what was dropped, for the caller to destroy
  // outside the lock.
  std::vector<std::deque<Job>> stop_locked();

  const std::function<void()> job_done;
  std::stop_source stop;
  mutable std::mutex mutex;
  std::condition_variable worker_left;
  std::map<std::string, std::unique_ptr<Queue>, std::less<>> queues;
  std::list<Worker> workers;
  std::size_t live = 0;
  bool stopping = false;
};

BackgroundExecutor::BackgroundExecutor(std::function<void()> job_done)
    : shared_(std::make_shared<Shared>(std::move(job_done))) {}

// Waits up to `DROP_WAIT` for the workers to leave, then joins those that left and detaches the
// rest.
BackgroundExecutor::~BackgroundExecutor() {
  stop();
  std::list<Shared::Worker> finished;
  {
    std::unique_lock lock(shared_->mutex);
    shared_->worker_left.wait_for(lock, DROP_WAIT, [this] { return shared_->live == 0; });
    shared_->reap_locked(finished);
    // A worker still in its job keeps its entry, which it marks when the job ends: the
    // shared state lives on for as long as one of its threads does.
    for (auto& worker : shared_->workers) worker.thread.detach();
  }
  for (auto& worker : finished) worker.thread.join();
}

std::vector<std::deque<BackgroundExecutor::Job>> BackgroundExecutor::Shared::stop_locked() {
  std::vector<std::deque<Job>> dropped;
  stopping = true;
  for (auto& [name, queue] : queues) {
    // Clears the moved-from deque so that it is known to be empty.
    dropped.push_back(std::move(queue->jobs));
    queue->jobs.clear();
    queue->work.notify_all();
  }
  return dropped;
}

void BackgroundExecutor::stop() {
  std::vector<std::deque<Job>> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    dropped = shared_->stop_locked();
  }
  // Requested after the mutex is released, because `request_stop` runs registered stop callbacks
  // on this thread.
  shared_->stop.request_stop();
}

std::stop_token BackgroundExecutor::stop_token() const {
  return shared_->stop.get_token();
}

void BackgroundExecutor::submit(Job job, const Lane& lane) {
  std::list<Shared::Worker> finished;
  {
    std::lock_guard lock(shared_->mutex);
    // After a stop, the job is not queued and is destroyed when `submit` returns.
    if (shared_->stopping) return;
    auto& queues = shared_->queues;
    auto it = queues.find(lane.name);
    if (it == queues.end()) {
      auto queue = std::make_unique<Shared::Queue>();
      // A lane's limit is fixed by its first submit; later lanes of the same name with another
      // count do not change it.
      queue->workers = std::max<std::size_t>(lane.workers, 1);
      it = queues.emplace(std::string(lane.name), std::move(queue)).first;
    }
    Shared::Queue& queue = *it->second;
    queue.jobs.push_back(std::move(job));
    shared_->reap_locked(finished);
    // For example, with 3 queued jobs, 1 idle thread and 1 live thread out of a limit of 4, one
    // more thread starts. A single submit starts at most one thread.
    if (queue.jobs.size() > queue.idle && queue.live < queue.workers) {
      Shared::Worker& worker = shared_->workers.emplace_back();
      ++queue.live;
      ++shared_->live;
      // The pointers stay valid because `std::list` elements and boxed queues do not move. The
      // captured share keeps `Shared` alive for the thread.
      worker.thread = std::thread(
          [shared = shared_, self = &worker, q = &queue] { Shared::run(shared, self, q); });
    }
    queue.work.notify_one();
  }
  for (auto& worker : finished) worker.thread.join();
}

void BackgroundExecutor::Shared::reap_locked(std::list<Worker>& out) {
  for (auto it = workers.begin(); it != workers.end();) {
    auto next = std::next(it);
    if (it->finished) out.splice(out.end(), workers, it);
    it = next;
  }
}

std::size_t BackgroundExecutor::busy() const {
  std::lock_guard lock(shared_->mutex);
  std::size_t n = 0;
  for (const auto& [name, queue] : shared_->queues) n += queue->jobs.size() + queue->running;
  return n;
}

std::size_t BackgroundExecutor::threads() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->live;
}

std::size_t BackgroundExecutor::most_running(std::string_view lane) const {
  std::lock_guard lock(shared_->mutex);
  auto it = shared_->queues.find(lane);
  return it == shared_->queues.end() ? 0 : it->second->most_running;
}

void BackgroundExecutor::Shared::run(const std::shared_ptr<Shared>& self, Worker* worker,
                                     Queue* queue) {
  std::unique_lock lock(self->mutex);
  for (;;) {
    ++queue->idle;
    // Returns false only on a timeout with no job queued and no stop requested.
    const bool woken = queue->work.wait_for(lock, IDLE_EXIT,
                                            [&] { return self->stopping || !queue->jobs.empty(); });
    --queue->idle;
    if (self->stopping || !woken) break;
    Job job = std::move(queue->jobs.front());
    queue->jobs.pop_front();
    queue->most_running = std::max(queue->most_running, ++queue->running);
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      logging::logger<"halcyra::gui">().error("a background job failed: {}", e.what());
    } catch (...) {
      logging::logger<"halcyra::gui">().error("a background job failed");
    }
    // Destroys the job before relocking, so its captures are released outside the mutex.
    job = nullptr;
    lock.lock();
    --queue->running;
    if (self->job_done) {
      lock.unlock();
      // Called without the mutex.
      self->job_done();
      lock.lock();
    }
  }
  --queue->live;
  --self->live;
  // Set under the mutex as the worker's last step, after which `reap_locked` may take and join its
  // thread.
  worker->finished = true;
  self->worker_left.notify_all();
}

}  // namespace halcyra::gui
