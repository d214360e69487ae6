#pragma once
// Takes a logger's records while it lives, at debug level, each as spdlog's `pattern`
// formats it (the message alone by default, "%l %v" adds the level); the logger's sinks and
// level come back afterwards.

#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "logging/logging.h"

namespace halcyra::test_support {

class LogCapture {
 public:
  explicit LogCapture(std::string_view target, const std::string& pattern = "%v",
                      std::size_t keep = 1000)
      : logger_(logging::get(target)),
        capture_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(keep)),
        sinks_(logger_->sinks()),
        level_(logger_->level()) {
    capture_->set_pattern(pattern);
    logger_->sinks() = {capture_};
    logger_->set_level(spdlog::level::debug);
  }
  ~LogCapture() { release(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Gives the logger back; the records taken stay readable.
  void release() {
    logger_->sinks() = sinks_;
    logger_->set_level(level_);
  }
  // The records taken, oldest first, each ending in a line feed.
  std::vector<std::string> lines() const { return capture_->last_formatted(); }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> capture_;
  std::vector<spdlog::sink_ptr> sinks_;
  spdlog::level::level_enum level_;
};

}  // namespace halcyra::test_support
