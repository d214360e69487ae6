#pragma once
// The engine's log targets.

#include <spdlog/logger.h>

#include <memory>

namespace halcyra::audio::log {

// "halcyra::audio"
const std::shared_ptr<spdlog::logger>& audio();
// "halcyra::audio::decode"
const std::shared_ptr<spdlog::logger>& decode();

}  // namespace halcyra::audio::log
