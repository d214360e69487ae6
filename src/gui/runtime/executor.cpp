#include "gui/runtime/executor.h"

#include <algorithm>
#include <chrono>
#include <vector>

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
  std::vector<std::deque<Job>> dropped;
  std::list<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& [name, queue] : queues_) {
      dropped.push_back(std::move(queue->jobs));
      queue->jobs.clear();
      queue->work.notify_all();
    }
  }
  dropped.clear();
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.thread.join();
}

void BackgroundExecutor::submit(Job job, const Lane& lane) {
  std::list<Worker> finished;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    auto it = queues_.find(lane.name);
    if (it == queues_.end()) {
      auto queue = std::make_unique<Queue>();
      queue->workers = std::max<std::size_t>(lane.workers, 1);
      it = queues_.emplace(std::string(lane.name), std::move(queue)).first;
    }
    Queue& queue = *it->second;
    queue.jobs.push_back(std::move(job));
    reap_locked(finished);
    if (queue.jobs.size() > queue.idle && queue.live < queue.workers) {
      Worker& worker = workers_.emplace_back();
      ++queue.live;
      ++live_;
      worker.thread = std::thread([this, self = &worker, q = &queue] { run(self, q); });
    }
    queue.work.notify_one();
  }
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
  std::size_t n = 0;
  for (const auto& [name, queue] : queues_) n += queue->jobs.size() + queue->running;
  return n;
}

std::size_t BackgroundExecutor::threads() const {
  std::lock_guard lock(mutex_);
  return live_;
}

std::size_t BackgroundExecutor::most_running(std::string_view lane) const {
  std::lock_guard lock(mutex_);
  auto it = queues_.find(lane);
  return it == queues_.end() ? 0 : it->second->most_running;
}

void BackgroundExecutor::run(Worker* self, Queue* queue) {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++queue->idle;
    const bool woken =
        queue->work.wait_for(lock, IDLE_EXIT, [&] { return stopping_ || !queue->jobs.empty(); });
    --queue->idle;
    if (stopping_ || !woken) break;
    Job job = std::move(queue->jobs.front());
    queue->jobs.pop_front();
    queue->most_running = std::max(queue->most_running, ++queue->running);
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    --queue->running;
    if (job_done_) {
      lock.unlock();
      job_done_();
      lock.lock();
    }
  }
  --queue->live;
  --live_;
  self->finished = true;
}

}  // namespace halcyra::gui
