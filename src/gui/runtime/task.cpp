/*
 * Schedules task coroutines on the main thread. A Waker posts a resume or an abandon to the
 * foreground queue. TaskCore runs the coroutine until it suspends, and destroys its frame once the
 * task is cancelled or done. TaskRegistry tracks spawned tasks and keeps detached ones alive. The
 * posted closures look the task up through a weak pointer, so a wake that comes after the task is
 * gone does nothing.
 */
#include "gui/runtime/task.h"

#include <vector>

#include "error/fatal.h"

namespace halcyra::gui::detail {

void Waker::wake() const {
  auto queue = queue_.lock();
  if (!queue) return;
  // The frame is the one that suspended, which may be an inline child of the task's own coroutine
  // rather than its outer frame.
  queue->post([core = core_, frame = frame_] {
    if (auto task = core.lock()) task->resume(frame);
  });
}

void Waker::cancel() const {
  auto queue = queue_.lock();
  if (!queue) return;
  queue->post([core = core_] {
    if (auto task = core.lock()) task->abandon();
  });
}

Waker PromiseCore::waker(std::coroutine_handle<> frame) const {
  return owner->waker(frame);
}

void TaskRegistry::keep(std::shared_ptr<TaskCore> core) {
  auto* key = core.get();
  kept_.emplace(key, std::move(core));
}

void TaskRegistry::release(TaskCore* core) {
  auto node = kept_.extract(core);
  // `node` may destroy the task here, after the map is consistent.
}

void TaskRegistry::shutdown() {
  // Destroying a coroutine may start or drop other tasks, so repeat until none is left.
  while (!spawned_.empty()) {
    // Iterates a copy, since shutting a core down erases it from spawned_ and may add or erase
    // other tasks meanwhile.
    std::vector<TaskCore*> cores(spawned_.begin(), spawned_.end());
    for (auto* core : cores)
      if (spawned_.count(core)) core->shutdown();
  }
  auto kept = std::move(kept_);
  kept_.clear();
}

void TaskCore::start(TaskRegistry& registry) {
  if (started_) fatal("halcyra::gui: task spawned twice");
  started_ = true;
  registry_ = &registry;
  promise_->owner = this;
  registry.add(this);
  waker(frame_).wake();
}

std::coroutine_handle<> TaskCore::start_inline(const PromiseCore& parent,
                                               std::coroutine_handle<> parent_frame) {
  started_ = true;
  promise_->owner = parent.owner;
  promise_->continuation = parent_frame;
  return frame_;
}

Waker TaskCore::waker(std::coroutine_handle<> frame) {
  return Waker(weak_from_this(), frame, registry_ ? registry_->queue() : nullptr);
}

void TaskCore::resume(std::coroutine_handle<> frame) {
  // A wake posted before a cancel or the task's end arrives late and is ignored here.
  if (cancelled_ || finished_ || !frame_) return;
  // Keeps the task alive while its coroutine runs, since the coroutine may drop the last handle to
  // it.
  auto keep_alive = shared_from_this();
  running_ = true;
  frame.resume();
  running_ = false;
  // A handle dropped during the run only set cancelled_, because running_ was true; the frame is
  // destroyed now that it has suspended.
  if (cancelled_) {
    destroy_frame();
    return;
  }
  if (!frame_.done()) return;
  finished_ = true;
  destroy_frame();
  if (auto next = std::exchange(on_finished_, std::nullopt)) next->wake();
  if (detached_ && registry_) registry_->release(this);
}

void TaskCore::cancel() {
  cancelled_ = true;
  if (!running_) destroy_frame();
}

void TaskCore::abandon() {
  if (finished_ || cancelled_) return;
  cancel();
  if (detached_ && registry_) registry_->release(this);
}

void TaskCore::detach() {
  if (!registry_) fatal("halcyra::gui: detach of a task that was never spawned");
  if (finished_ || cancelled_) return;
  detached_ = true;
  registry_->keep(shared_from_this());
}

void TaskCore::on_finished(Waker waker) {
  on_finished_ = std::move(waker);
}

void TaskCore::shutdown() {
  cancelled_ = true;
  destroy_frame();
  registry_ = nullptr;
}

void TaskCore::destroy_frame() {
  if (registry_) registry_->remove(this);
  if (auto frame = std::exchange(frame_, nullptr)) frame.destroy();
}

}  // namespace halcyra::gui::detail
