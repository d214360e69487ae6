/*
 * One process-wide State holds, under its mutex, the single RecordSink shared by every spdlog
 * logger, the current Filter and the once-only flags. Loggers made before init write to the
 * console under DEFAULT. init reapplies the filter from the environment, and open_file attaches a
 * Tee to the same sink.
 */
#include "logging/logging.h"

#include <fmt/format.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "error/fatal.h"
#include "logging/filter.h"
#include "logging/log_file.h"
#include "logging/record.h"

namespace halcyra::logging {

namespace {

// The one sink of every logger; base_sink's lock hands it one whole record at a time.
class RecordSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // set_colour and attach take base_sink's mutex_, which spdlog holds around sink_it_ and flush_,
  // so neither change lands in the middle of a record.
  void set_colour(bool colour) {
    std::lock_guard lock(mutex_);
    colour_ = colour;
  }
  void attach(Tee tee) {
    std::lock_guard lock(mutex_);
    tee_ = std::move(tee);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string record = format_record(
        msg.time, msg.level, std::string_view(msg.logger_name.data(), msg.logger_name.size()),
        std::string_view(msg.payload.data(), msg.payload.size()), colour_);
    // Write errors are dropped: there is nowhere left to report them.
    if (tee_)
      tee_->write(record);
    else
      write_all(console(), record);
  }
  void flush_() override {
    if (tee_)
      tee_->flush();
    else
      std::fflush(stderr);
  }

 private:
  std::optional<Tee> tee_;
  bool colour_ = false;
};

struct State {
  std::mutex mutex;
  std::shared_ptr<RecordSink> sink = std::make_shared<RecordSink>();
  Filter filter = Filter::parse(Filter::DEFAULT);
  bool initialised = false;
  bool file_opened = false;
};

State& state() {
  static State* s = new State;  // never destroyed: detached threads may log at exit
  return *s;
}

bool colour_from_env() {
  const char* style = std::getenv("HALCYRA_LOG_STYLE");
  // "never" and the automatic choice both mean no colours: the target is not a terminal.
  return style && std::strcmp(style, "always") == 0;
}

// The caller holds State's mutex, which keeps the lookup and the registration together. Two
// threads asking for a new target get the same logger instead of registering the name twice.
std::shared_ptr<spdlog::logger> get_locked(State& s, std::string_view target) {
  std::string name(target);
  if (auto existing = spdlog::get(name)) return existing;
  auto logger = std::make_shared<spdlog::logger>(name, s.sink);
  logger->set_level(s.filter.level_for(name));
  spdlog::register_logger(logger);
  return logger;
}

}  // namespace

void init() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.initialised) {
    fatal("logging::init runs once");
  }
  s.initialised = true;
  keep_console();
  // An unset variable falls back to DEFAULT. A set variable that yields no valid directive leaves
  // every target at error.
  const char* spec = std::getenv("HALCYRA_LOG");
  s.filter = Filter::parse(spec ? spec : Filter::DEFAULT);
  s.sink->set_colour(colour_from_env());
  // Loggers made before init took their levels from DEFAULT; this resets them under the new
  // filter.
  spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& logger) {
    logger->set_level(s.filter.level_for(logger->name()));
  });
  spdlog::set_default_logger(get_locked(s, "halcyra"));
}

void open_file() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // The flag is set before the path lookup, so a run with no home folder still counts as the one
  // call. Without a path, records stay on standard error only.
  if (s.file_opened) fatal("logging::open_file runs once");
  s.file_opened = true;
  const auto path = log_file_path();
  if (!path) return;
  if (auto opened = open_log_file(*path))
    s.sink->attach(std::move(*opened));
  else
    std::fputs(fmt::format("can't open log file {}: {}\n", path->string(), opened.error().message())
                   .c_str(),
               stderr);
}

std::shared_ptr<spdlog::logger> get(std::string_view target) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return get_locked(s, target);
}

}  // namespace halcyra::logging
