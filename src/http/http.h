#pragma once
// The program's two shared blocking HTTP clients and the whole-body readers.
// Requests block the calling thread; never call them on the main (UI) thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "version/version.h"

namespace halcyra::http {

inline constexpr std::string_view USER_AGENT = HALCYRA_DESKTOP_ID "/" HALCYRA_VERSION;

using Headers = std::vector<std::pair<std::string, std::string>>;

// The instant by which a whole request, its body included, must have ended.
using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline NO_DEADLINE = Deadline::max();

// Set by another thread to end a request early: its waits for the headers and for each
// body read fail with Error::Kind::Stopped soon after.
using StopFlag = std::shared_ptr<const std::atomic<bool>>;

// The stop flag of a request that ends when `token` is asked to stop, while this lives.
class TokenStopFlag {
 public:
  explicit TokenStopFlag(const std::stop_token& token)
      : flag_(std::make_shared<std::atomic<bool>>(false)),
        on_stop_(token, [flag = flag_] { flag->store(true); }) {}
  StopFlag flag() const { return flag_; }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
  std::stop_callback<std::function<void()>> on_stop_;
};

struct ClientOptions {
  std::string user_agent{USER_AGENT};
  // Zero: no connect time-out of its own (bounded by `read_timeout`).
  std::chrono::milliseconds connect_timeout{0};
  // Applies separately to the wait for the response headers and to each body read.
  std::chrono::milliseconds read_timeout{15000};
  // The whole-request limit of `Client::deadline`, for callers whose bodies must not trickle
  // on without end; requests without a deadline are not bound by it.
  std::chrono::milliseconds request_timeout{30000};
  int max_redirects = 10;
};

class Transfer;   // the running request; defined by the implementation
class MultiPool;  // a client's idle transfer engines with their open connections

// A response whose headers have arrived; the body is read piece by piece.
class Response {
 public:
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();  // aborts the transfer when the body was not read to its end

  int status() const;
  // The standard reason phrase of `status()`, or "<unknown status code>".
  std::string_view reason() const;
  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  // The exact length of the body as it will be read (decoded), when the server declared it.
  std::optional<std::uint64_t> content_length() const;
  // The address that answered, after redirects.
  const std::string& url() const;

  // Fails with Error::Kind::HttpStatus ("HTTP status client error (404 Not Found) for url
  // (...)" style text) for a status from 400 to 599.
  Result<void> error_for_status() const;

  // Reads the next part of the body into `buffer`, waiting at most the client's read
  // time-out for it, and never past the request's deadline. Returns the number of bytes, 0 at the
  // end of the body. A failure is an I/O error wrapping the client error; a body shorter than its
  // declared length fails with Error::Kind::IoUnexpectedEnd.
  Result<std::size_t> read(std::span<std::byte> buffer);

 private:
  friend class Client;
  explicit Response(std::unique_ptr<Transfer> transfer);
  std::unique_ptr<Transfer> transfer_;
};

class Client {
 public:
  explicit Client(ClientOptions options);
  const ClientOptions& options() const { return options_; }

  // Sends a GET and waits for the response headers, following redirects between http and
  // https addresses only. Fails with an HTTP error kind (HttpTimeout, HttpConnect,
  // HttpOther); any status is returned as a response. A response may outlive its client.
  // Past `deadline` every wait, for the headers or a body read, fails with HttpTimeout; once
  // `stop` is set, with Stopped. With a `body_limit`, a body longer than that once decoded
  // fails its read with "response larger than {limit} bytes once decoded" as soon as it is
  // (a body to be read whole with `read_limited`: give both the same limit).
  Result<Response> get(std::string_view url, const Headers& headers = {},
                       Deadline deadline = NO_DEADLINE, StopFlag stop = {},
                       std::optional<std::size_t> body_limit = std::nullopt) const;
  // Now plus the client's `request_timeout`.
  Deadline deadline() const;

 private:
  ClientOptions options_;
  std::shared_ptr<MultiPool> pool_;
};

// A process-wide client built on first use (thread-safe) and never released.
class LazyClient {
 public:
  explicit constexpr LazyClient(ClientOptions (*make)()) : make_(make) {}
  const Client& operator*() const;
  const Client* operator->() const { return &**this; }

 private:
  ClientOptions (*make_)();
  mutable std::once_flag once_;
  mutable const Client* client_ = nullptr;
};

namespace client {
// For everything that is read whole: playlists, segments, title probes, lookups, images.
extern const LazyClient CLIENT;
}  // namespace client
namespace stream_client {
// Only for the endless body of a plain station stream (10 s connect time-out).
extern const LazyClient CLIENT;
}  // namespace stream_client

// Checks the status and reads the whole body, failing with "response larger than {limit}
// bytes" when it is longer than `limit`. Every failure is an I/O error.
Result<std::vector<std::byte>> read_limited(Response response, std::size_t limit);
// True when `error` is `read_limited`'s failure for a body longer than its limit.
bool is_too_large(const Error& error);
// `read_limited`, then the bytes as UTF-8 text with invalid sequences replaced by U+FFFD.
Result<std::string> read_limited_text(Response response, std::size_t limit);

// The standard reason phrase of an HTTP status code, or "<unknown status code>".
std::string_view reason_phrase(int status);

// Process set-up, once, first in main: ignores SIGPIPE. libcurl itself is loaded and
// initialised at its first use (http/curl.h).
void global_init();

}  // namespace halcyra::http
