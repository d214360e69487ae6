/*
 * Fetches the newest release's version text with the shared HTTP client. The answer is capped at
 * 64 bytes both in the request and when the body is read. A request, read or parse failure gives
 * none.
 */
#include "update_check/fetch.h"

#include "http/http.h"
#include "update_check/version.h"

namespace halcyra::update_check {

namespace {

constexpr std::size_t MAX_ANSWER_BYTES = 64;

}  // namespace

std::optional<std::string> fetch_latest(std::string_view server, const std::stop_token& stop) {
  // The client watches this flag rather than the stop token, so a stop request can end the get
  // early.
  const http::TokenStopFlag stopped(stop);
  auto response =
      http::client::CLIENT->get(std::string(server) + "/releases/VERSION", {},
                                http::client::CLIENT->deadline(), stopped.flag(), MAX_ANSWER_BYTES);
  if (!response) return std::nullopt;
  auto body = http::read_limited_text(std::move(*response), MAX_ANSWER_BYTES);
  if (!body) return std::nullopt;
  return version_in_answer(*body);
}

}  // namespace halcyra::update_check
