#include "update_check/fetch.h"

#include "http/http.h"
#include "update_check/version.h"

namespace halcyra::update_check {

namespace {

constexpr std::size_t MAX_ANSWER_BYTES = 64;
constexpr std::string_view WHITE_SPACE = " \t\n\r\f\v";

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(WHITE_SPACE);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(WHITE_SPACE) - first + 1);
}

}  // namespace

std::optional<std::string> fetch_latest(std::string_view server) {
  auto response = http::client::CLIENT->get(std::string(server) + "/releases/VERSION");
  if (!response) return std::nullopt;
  auto body = http::read_limited_text(std::move(*response), MAX_ANSWER_BYTES);
  if (!body) return std::nullopt;
  std::string_view text = trim(*body);
  text.remove_prefix(std::min(text.find_first_not_of('v'), text.size()));
  if (!parse(text)) return std::nullopt;
  return std::string(text);
}

}  // namespace halcyra::update_check
