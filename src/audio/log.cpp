/*
 * Hands out the engine's named loggers, each made once on first use.
 */
#include "audio/log.h"

#include <spdlog/spdlog.h>

#include <string>

namespace halcyra::audio::log {

namespace {

std::shared_ptr<spdlog::logger> named(const std::string& target) {
  // A logger already registered under the name is reused; otherwise the default logger is cloned
  // under it.
  if (auto existing = spdlog::get(target)) return existing;
  return spdlog::default_logger()->clone(target);
}

}  // namespace

const std::shared_ptr<spdlog::logger>& audio() {
  static const auto logger = named("halcyra::audio");
  return logger;
}

const std::shared_ptr<spdlog::logger>& decode() {
  static const auto logger = named("halcyra::audio::decode");
  return logger;
}

}  // namespace halcyra::audio::log
