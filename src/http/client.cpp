/*
 * Blocking HTTP GETs through libcurl, run on the calling thread. Client::get checks the scheme,
 * makes a Transfer for each hop, waits for its headers and follows redirects itself; the last
 * Transfer is handed to a Response, which then reads the body. A Transfer borrows a multi handle
 * from the client's shared MultiPool and returns it when destroyed, so later requests reuse its
 * open connections. libcurl's header and body callbacks fill the Transfer's status, headers and
 * body buffer, and read() drains that buffer between turns of the transfer loop.
 */
#include <fmt/format.h>
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "http/curl.h"
#include "http/http.h"
#include "http/url.h"
#include "sync/main_thread.h"
#include "text/text.h"

namespace halcyra::http {

namespace {

using Clock = std::chrono::steady_clock;

// Above this many unread body bytes the transfer pauses until the reader catches up.
constexpr std::size_t PAUSE_AT = 256 * 1024;

// The length check comes first because strncasecmp compares only the count it is given.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Time-outs map to HttpTimeout, failures to resolve, connect or set up TLS map to HttpConnect, and
// every other code maps to HttpOther; libcurl's detailed error buffer is preferred over the
// generic text for the code.
Error client_error(CURLcode code, const char* detail) {
  std::string text = detail && *detail ? detail : curl_library().easy_strerror(code);
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return {Error::Kind::HttpTimeout, std::move(text)};
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
      return {Error::Kind::HttpConnect, std::move(text)};
    default:
      return {Error::Kind::HttpOther, std::move(text)};
  }
}

Error timed_out() {
  return {Error::Kind::HttpTimeout, "operation timed out"};
}

Error stopped() {
  return Error::stopped("the request was stopped");
}

// How often a wait with a stop flag looks at it.
constexpr std::chrono::milliseconds STOP_CHECK{50};

}  // namespace

// Idle multi handles, each with the connections its last transfer left open, so that a
// client reuses connections without sharing one connection cache between threads.
class MultiPool {
 public:
  ~MultiPool() {
    for (CURLM* multi : idle_) curl_library().multi_cleanup(multi);
  }
  // Reuses the most recently returned idle handle, else creates one outside the lock; multi_init
  // may give null, which Transfer checks.
  CURLM* take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        CURLM* multi = idle_.back();
        idle_.pop_back();
        return multi;
      }
    }
    return curl_library().multi_init();
  }
  // At most MAX_IDLE handles are kept; a surplus one is cleaned up after the lock is released,
  // closing its connections without blocking other threads.
  void give(CURLM* multi) {
    std::unique_lock lock(mutex_);
    if (idle_.size() < MAX_IDLE) {
      idle_.push_back(multi);
      return;
    }
    lock.unlock();
    curl_library().multi_cleanup(multi);
  }

 private:
  static constexpr std::size_t MAX_IDLE = 8;
  std::mutex mutex_;
  std::vector<CURLM*> idle_;
};

// One GET on its own easy handle, driven on the calling thread through a pooled multi
// handle so that each wait has a deadline of our own.
class Transfer {
 public:
  Transfer(std::shared_ptr<MultiPool> pool, const ClientOptions& options, const std::string& url,
           const Headers& headers, Deadline deadline, StopFlag stop,
           std::optional<std::size_t> body_limit)
      : pool_(std::move(pool)),
        multi_(pool_->take()),
        easy_(curl_library().easy_init()),
        read_timeout_(options.read_timeout),
        deadline_(deadline),
        stop_(std::move(stop)),
        body_limit_(body_limit) {
    // The header lists are built even when a handle is missing, so the destructor frees them
    // either way; without both handles added_ stays false and wait_for_headers fails.
    for (const auto& [name, value] : headers)
      request_headers_ =
          curl_library().slist_append(request_headers_, (name + ": " + value).c_str());
    // Lets libcurl accept this status line as if it were an HTTP 200 one.
    aliases_ = curl_library().slist_append(nullptr, "ICY 200 OK");
    if (!multi_ || !easy_) return;
    curl_library().easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_library().easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_library().easy_setopt(easy_, CURLOPT_USERAGENT, options.user_agent.c_str());
    curl_library().easy_setopt(easy_, CURLOPT_HTTPHEADER, request_headers_);
    curl_library().easy_setopt(easy_, CURLOPT_HTTP200ALIASES, aliases_);
    // An empty string offers every encoding libcurl supports and has it decode the body, so
    // on_body sees decoded bytes.
    curl_library().easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
    curl_library().easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // libcurl then uses no signals for its time-outs, as these transfers run on many threads.
    curl_library().easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // Ending a transfer never waits for a name lookup that hangs: its resolver thread is
    // left to finish on its own.
    curl_library().easy_setopt(easy_, CURLOPT_QUICK_EXIT, 1L);
    // libcurl writes its detailed message here on failure; client_error prefers it when non-empty.
    curl_library().easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_text_);
    if (options.connect_timeout.count() > 0)
      curl_library().easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                                 long(options.connect_timeout.count()));
    // libcurl reads only the lower-case http_proxy for http addresses.
    const char* lower = std::getenv("http_proxy");
    const char* upper = std::getenv("HTTP_PROXY");
    // The upper-case variable is used only for http targets and only when http_proxy is unset or
    // empty, so a set lower-case one still wins.
    if (url_scheme(url).value_or("") == "http" && (!lower || !*lower) && upper && *upper)
      curl_library().easy_setopt(easy_, CURLOPT_PROXY, upper);
    curl_library().easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    // The callbacks get `this`, so a Transfer must keep one address: copying is deleted and
    // Client::get holds it behind a unique_ptr.
    curl_library().easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_library().easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_library().easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    added_ = curl_library().multi_add_handle(multi_, easy_) == CURLM_OK;
  }

  // The easy handle leaves the multi handle before it is cleaned up, and the multi handle goes
  // back to the pool only after that, with its connection cache intact.
  ~Transfer() {
    if (added_) curl_library().multi_remove_handle(multi_, easy_);
    if (easy_) curl_library().easy_cleanup(easy_);
    if (multi_) pool_->give(multi_);
    curl_library().slist_free_all(request_headers_);
    curl_library().slist_free_all(aliases_);
  }

  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Drives the transfer until a final header block ends or the transfer finishes; a transfer that
  // ended without headers is classified by its result.
  Result<void> wait_for_headers() {
    if (!added_) return fail(Error(Error::Kind::HttpOther, "cannot start HTTP transfer"));
    const Wait waited = drive_until([this] { return headers_done_; }, wait_deadline());
    if (waited == Wait::Stopped) return fail(stopped());
    if (waited == Wait::TimedOut && !done_) return fail(timed_out());
    if (headers_done_) return {};
    // libcurl's only allocation that a server controls: one header line, which it refuses
    // above its limit.
    if (result_ == CURLE_OUT_OF_MEMORY)
      return fail(Error(
          Error::Kind::HttpOther,
          fmt::format("the server sent a header line longer than {} bytes", CURL_MAX_HTTP_HEADER)));
    if (result_ != CURLE_OK) return fail(client_error(result_, error_text_));
    return fail(Error(Error::Kind::HttpOther, "the server sent no response"));
  }

  // The absolute address a redirect answer points to.
  std::optional<std::string> redirect_target() const {
    // Only these redirect statuses are followed; no redirect following is set on the easy handle,
    // so libcurl computes the Location target but Client::get makes the next request. The string
    // belongs to the easy handle, hence the copy.
    if (status_ != 301 && status_ != 302 && status_ != 303 && status_ != 307 && status_ != 308)
      return std::nullopt;
    char* location = nullptr;
    if (curl_library().easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
        !location)
      return std::nullopt;
    return std::string(location);
  }

  // An empty buffer returns 0 before the deadline check, and a passed deadline fails even with
  // bytes buffered. Buffered bytes are always returned before any error, so a failed transfer
  // reports its failure only after everything it received has been read.
  Result<std::size_t> read(std::span<std::byte> buffer) {
    if (buffer.empty()) return 0;
    if (Clock::now() >= deadline_) return fail(timed_out().into_io());
    if (unread() == 0 && !done_) {
      const Wait waited = drive_until([this] { return unread() > 0; }, wait_deadline());
      if (waited == Wait::Stopped) return fail(stopped());
      if (waited == Wait::TimedOut) return fail(timed_out().into_io());
    }
    if (unread() > 0) {
      std::size_t n = std::min(buffer.size(), unread());
      std::memcpy(buffer.data(), body_.data() + consumed_, n);
      consumed_ += n;
      // Once everything is read the buffer restarts empty; e.g. 10 bytes read through a 4-byte
      // buffer come back as 4, 4, then 2, after which body_ is cleared and consumed_ is 0.
      if (consumed_ == body_.size()) {
        body_.clear();
        consumed_ = 0;
      }
      return n;
    }
    // Here the transfer has ended: the wait above returns Ready only with bytes buffered or the
    // transfer done.
    if (result_ == CURLE_OK) return 0;
    // on_body's 0 makes libcurl end with a write error; the size limit is reported instead.
    if (over_limit_)
      return fail(
          Error::io(fmt::format("response larger than {} bytes once decoded", *body_limit_)));
    // libcurl's result when the body ended before its declared length.
    if (result_ == CURLE_PARTIAL_FILE)
      return fail(
          Error(Error::Kind::IoUnexpectedEnd, client_error(result_, error_text_).message()));
    return fail(client_error(result_, error_text_).into_io());
  }

  int status() const { return status_; }
  const Headers& headers() const { return headers_; }
  const std::string& url() const { return url_; }

 private:
  std::size_t unread() const { return body_.size() - consumed_; }
  // Each wait gets the read time-out but never goes past the request deadline; e.g. a 15 s
  // time-out with the deadline 5 s away waits 5 s.
  Clock::time_point wait_deadline() const {
    return std::min(Clock::now() + read_timeout_, deadline_);
  }

  enum class Wait { Ready, TimedOut, Stopped };

  // Runs the transfer until `ready()` holds or it ends (Ready), unless `deadline` comes or the
  // stop flag is set first.
  template <typename Ready>
  Wait drive_until(Ready ready, Clock::time_point deadline) {
    // The stop flag is checked before each turn; a paused transfer resumes only once the reader
    // has drained every buffered byte.
    for (;;) {
      if (stop_ && stop_->load()) return Wait::Stopped;
      if (paused_ && unread() == 0) {
        paused_ = false;
        curl_library().easy_pause(easy_, CURLPAUSE_CONT);
      }
      int running = 0;
      // A multi-level failure ends the transfer, with the multi error's text written into the
      // error buffer for client_error.
      if (CURLMcode code = curl_library().multi_perform(multi_, &running); code != CURLM_OK) {
        finish(CURLE_FAILED_INIT);
        std::snprintf(error_text_, sizeof error_text_, "%s", curl_library().multi_strerror(code));
      }
      int queued = 0;
      while (CURLMsg* message = curl_library().multi_info_read(multi_, &queued))
        if (message->msg == CURLMSG_DONE) finish(message->data.result);
      if (ready() || done_) return Wait::Ready;
      // Rounding up keeps a sub-millisecond remainder from becoming a zero time-out; with a stop
      // flag the poll lasts at most STOP_CHECK, so a stop is noticed within about 50 ms.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return Wait::TimedOut;
      if (stop_) left = std::min(left, STOP_CHECK);
      // Waits for socket activity or the time-out; the clamp keeps the millisecond count within
      // int.
      curl_library().multi_poll(multi_, nullptr, 0,
                                static_cast<int>(std::min<long long>(left.count(), INT_MAX)),
                                nullptr);
    }
  }

  // The first result wins; the effective URL is recorded so url() names the last address even when
  // no headers arrived.
  void finish(CURLcode result) {
    if (done_) return;
    done_ = true;
    result_ = result;
    char* effective = nullptr;
    if (curl_library().easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
        effective)
      url_ = effective;
  }

  // libcurl calls this for each header line, status lines and the blank line closing each block
  // included; returning `size` accepts the line.
  static std::size_t on_header(char* data, std::size_t, std::size_t size, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    std::string_view line = text::trim_ascii(std::string_view(data, size));
    if (line.empty()) {
      long code = 0;
      curl_library().easy_getinfo(t.easy_, CURLINFO_RESPONSE_CODE, &code);
      // An interim 1xx block is followed by the real one.
      if (code >= 200) {
        t.status_ = static_cast<int>(code);
        t.headers_done_ = true;
        char* effective = nullptr;
        if (curl_library().easy_getinfo(t.easy_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
            effective)
          t.url_ = effective;
      }
      t.in_block_ = false;
      return size;
    }
    // A new block replaces the previous block's headers, so after e.g. a "100 Continue" block only
    // the final block's headers remain.
    if (!t.in_block_) {  // the status line of a new block
      t.headers_.clear();
      t.in_block_ = true;
      return size;
    }
    // Lines without a colon are skipped; repeated names are all kept in arrival order, so header()
    // finds the first.
    if (auto colon = line.find(':'); colon != std::string_view::npos)
      t.headers_.emplace_back(text::trim_ascii(line.substr(0, colon)),
                              text::trim_ascii(line.substr(colon + 1)));
    return size;
  }

  // Under a limit, e.g. 1000 bytes arriving as 600 then 500, the second chunk makes received_
  // 1100, ends the transfer, and the reader gets the 600 bytes and then the size error.
  static std::size_t on_body(char* data, std::size_t, std::size_t size, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    // Paused, libcurl goes on decoding what it has received into a buffer of its own, up to
    // 64 MiB for stacked encodings: a bounded body is taken whole instead, up to its limit.
    if (t.body_limit_) {
      t.received_ += size;
      if (t.received_ > *t.body_limit_) {
        t.over_limit_ = true;
        return 0;  // ends the transfer
      }
      t.body_.append(data, size);
      return size;
    }
    // A paused write callback gets the same chunk again after unpausing, so nothing is appended
    // now.
    if (t.unread() >= PAUSE_AT) {
      t.paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    t.body_.append(data, size);
    return size;
  }

  std::shared_ptr<MultiPool> pool_;
  CURLM* multi_;
  CURL* easy_;
  std::chrono::milliseconds read_timeout_;
  Deadline deadline_;
  StopFlag stop_;
  std::optional<std::size_t> body_limit_;
  curl_slist* request_headers_ = nullptr;
  curl_slist* aliases_ = nullptr;
  bool added_ = false;
  char error_text_[CURL_ERROR_SIZE] = {};

  bool in_block_ = false;
  bool headers_done_ = false;
  int status_ = 0;
  Headers headers_;
  std::string url_;

  std::string body_;  // received, from `consumed_` on not yet read
  std::size_t consumed_ = 0;
  bool paused_ = false;
  std::size_t received_ = 0;  // counted only under a body limit
  bool over_limit_ = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
};

Response::Response(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

int Response::status() const {
  return transfer_->status();
}

std::string_view Response::reason() const {
  return reason_phrase(status());
}

std::optional<std::string> Response::header(std::string_view name) const {
  for (const auto& [key, value] : transfer_->headers())
    if (iequals(key, name)) return value;
  return std::nullopt;
}

// from_chars accepts only digits here: a sign, spaces, trailing text or a value too large for 64
// bits gives nothing.
std::optional<std::uint64_t> Response::content_length() const {
  // The declared length counts encoded bytes; the decoded length is unknown.
  if (auto encoding = header("Content-Encoding"); encoding && !iequals(*encoding, "identity"))
    return std::nullopt;
  auto declared = header("Content-Length");
  if (!declared) return std::nullopt;
  std::uint64_t length = 0;
  auto [end, error] =
      std::from_chars(declared->data(), declared->data() + declared->size(), length);
  if (error != std::errc{} || end != declared->data() + declared->size()) return std::nullopt;
  return length;
}

const std::string& Response::url() const {
  return transfer_->url();
}

// Statuses below 400 and above 599 pass; 400 to 499 are called client errors, 500 to 599 server
// errors.
Result<void> Response::error_for_status() const {
  int code = status();
  if (code < 400 || code > 599) return {};
  return fail(Error::http_status(
      code, fmt::format("HTTP status {} error ({} {}) for url ({})",
                        code < 500 ? "client" : "server", code, reason(), url())));
}

Result<std::size_t> Response::read(std::span<std::byte> buffer) {
  return transfer_->read(buffer);
}

Client::Client(ClientOptions options)
    : options_(std::move(options)), pool_(std::make_shared<MultiPool>()) {}

Deadline Client::deadline() const {
  return Clock::now() + options_.request_timeout;
}

// The same headers, deadline, stop flag and limit apply to every hop, so the deadline spans all
// redirects.
Result<Response> Client::get(std::string_view url, const Headers& headers, Deadline deadline,
                             StopFlag stop, std::optional<std::size_t> body_limit) const {
  sync::expect_off_main_thread("halcyra::http: a blocking request");
  std::string target(url);
  for (int redirects = 0;; ++redirects) {
    auto scheme = url_scheme(target);
    if (!scheme)
      return fail(Error(Error::Kind::HttpOther, fmt::format("the address isn't a valid URL ({})",
                                                            scheme.error().message())));
    // Checked on every hop, so a redirect to any other scheme is refused too.
    if (*scheme != "http" && *scheme != "https")
      return fail(Error(Error::Kind::HttpOther,
                        fmt::format("refused URL scheme \"{}\" (only http and https)", *scheme)));
    auto transfer =
        std::make_unique<Transfer>(pool_, options_, target, headers, deadline, stop, body_limit);
    if (auto ready = transfer->wait_for_headers(); !ready) return fail(std::move(ready.error()));
    auto next = transfer->redirect_target();
    if (!next) return Response(std::move(transfer));
    // With max_redirects at 10, ten redirects are followed and an eleventh redirect answer fails;
    // each hop's Transfer is destroyed before the next, returning its multi handle to the pool.
    if (redirects == options_.max_redirects)
      return fail(Error(Error::Kind::HttpOther,
                        fmt::format("too many redirects (more than {})", options_.max_redirects)));
    target = std::move(*next);
  }
}

// call_once builds the client once across threads; it is never deleted, so it lives until the
// process exits.
const Client& LazyClient::operator*() const {
  std::call_once(once_, [this] { client_ = new Client(make_()); });
  return *client_;
}

namespace client {
const LazyClient CLIENT{[] { return ClientOptions{}; }};
}  // namespace client
namespace stream_client {
// Differs from the default options only by its 10 s connect time-out.
const LazyClient CLIENT{[] {
  ClientOptions options;
  options.connect_timeout = std::chrono::seconds(10);
  return options;
}};
}  // namespace stream_client

// Ignoring SIGPIPE makes a write to a closed socket fail with an error rather than end the
// process; call_once makes repeated calls harmless.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace halcyra::http
