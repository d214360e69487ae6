#include "gui/runtime/executor.h"

#include <chrono>

namespace halcyra::gui {

namespace {
// Threads beyond this many leave after being idle for a while.
constexpr std::size_t KEPT_THREADS = 4;
constexpr auto IDLE_EXIT = std::chrono::seconds(10);
}  // namespace

bool ForegroundQueue::post(Runnable runnable) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    return false;  // the runnable is destroyed outside the lock
  }
  const bool was_empty = queue_.empty();
  queue_.push_back(std::move(runnable));
  // Under the lock, so that no wake reaches an event loop after `close` returned.
  if (was_empty && wake_) wake_();
  lock.unlock();
  changed_.notify_all();
  return true;
}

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

void ForegroundQueue::poke() {
  { std::lock_guard lock(mutex_); }
  changed_.notify_all();
}

void ForegroundQueue::close() {
  std::deque<Runnable> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
  changed_.notify_all();
}

BackgroundExecutor::BackgroundExecutor(std::function<void()> job_done)
    : job_done_(std::move(job_done)) {}

BackgroundExecutor::~BackgroundExecutor() {
  std::deque<Job> dropped;
  std::list<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  work_.notify_all();
  dropped.clear();
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.thread.join();
}

void BackgroundExecutor::submit(Job job) {
  std::list<Worker> finished;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    reap_locked(finished);
    if (jobs_.size() > idle_) {
      Worker& worker = workers_.emplace_back();
      ++live_;
      worker.thread = std::thread([this, self = &worker] { run(self); });
    }
  }
  work_.notify_one();
  for (auto& worker : finished) worker.thread.join();
}

void BackgroundExecutor::reap_locked(std::list<Worker>& out) {
  for (auto it = workers_.begin(); it != workers_.end();) {
    auto next = std::next(it);
    if (it->finished) out.splice(out.end(), workers_, it);
    it = next;
  }
}

std::size_t BackgroundExecutor::busy() const {
  std::lock_guard lock(mutex_);
  return jobs_.size() + running_;
}

std::size_t BackgroundExecutor::threads() const {
  std::lock_guard lock(mutex_);
  return live_;
}

void BackgroundExecutor::run(Worker* self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool woken = work_.wait_for(lock, IDLE_EXIT, [&] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (stopping_) break;
    if (!woken) {
      if (live_ > KEPT_THREADS) break;
      continue;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    --running_;
    if (job_done_) {
      lock.unlock();
      job_done_();
      lock.lock();
    }
  }
  --live_;
  self->finished = true;
}

}  // namespace halcyra::gui
