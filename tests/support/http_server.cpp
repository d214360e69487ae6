/*
 * Runs a test HTTP/1.1 server. The constructor binds a loopback socket and starts an acceptor
 * thread, which gives each accepted socket a Connection and a worker thread running serve. serve
 * parses request heads and Content-Length bodies, records each request and passes it to answer.
 * answer takes the route's Reply from reply_for and plays its steps and generator onto the socket;
 * the worker loops for another request only when answer allows it. Routes, recorded requests,
 * connections and the open count are guarded by mutex_, and changed_ wakes the waiting test
 * methods. The destructor sets stopping_, cuts every connection, then joins all threads.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "http/http.h"

namespace halcyra::test_support {

namespace {

// Limit on buffered bytes without a blank line; past it serve drops the connection instead of
// reading on.
constexpr std::size_t MAX_REQUEST_HEAD = 64 * 1024;

// Strings of different length are never equal, so strncasecmp only ever compares two spans of the
// same size.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Strips spaces and tabs at both ends, as around header names and values; the result stays a view
// into the caller's buffer.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Linear scan in received order, so the first of duplicate headers wins; used by Request::header
// and by answer's check for a scripted Content-Length.
std::optional<std::string> find_header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (iequals(key, name)) return value;
  return std::nullopt;
}

// Reads errno for the message, so it must be called right after the failing system call.
[[noreturn]] void die(const std::string& what) {
  throw std::runtime_error(fmt::format("test HTTP server: {}: {}", what, std::strerror(errno)));
}

}  // namespace

// A self-signed certificate for 127.0.0.1 and `host_names`, with the server context using it.
struct HttpServer::Certificate {
  SSL_CTX* context = nullptr;
  std::string pem;

  explicit Certificate(const std::vector<std::string>& host_names) {
    // A fresh P-256 key per certificate, also used below to sign it, so the certificate is its own
    // issuer.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // Value 2 selects X.509 version 3, which the subjectAltName extension below requires.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from one hour ago, which tolerates small clock differences, until one day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    std::string names = "IP:127.0.0.1";
    for (const std::string& host : host_names) names += ",DNS:" + host;
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, names.c_str());
    if (!san) throw std::runtime_error("test HTTP server: bad certificate names: " + names);
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    X509_sign(cert, key, EVP_sha256());
    // The context takes its own references to the certificate and key, so the local ones are freed
    // at the end while the context lives until the destructor.
    context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate(context, cert) != 1 ||
        SSL_CTX_use_PrivateKey(context, key) != 1)
      throw std::runtime_error("test HTTP server: cannot set up TLS");
    // The certificate is exported as PEM through a memory BIO so that certificate_pem can hand it
    // to a client to trust.
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(out, cert);
    char* data = nullptr;
    const long length = BIO_get_mem_data(out, &data);
    pem.assign(data, static_cast<std::size_t>(length));
    BIO_free(out);
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  ~Certificate() { SSL_CTX_free(context); }
  Certificate(const Certificate&) = delete;
  Certificate& operator=(const Certificate&) = delete;
};

namespace {

// The pieces as one gzip stream, each piece flushed so that it can be decoded on arrival.
template <typename Step>
std::vector<Step> gzip_steps(std::vector<Step> steps) {
  z_stream z{};
  // Window bits 15 + 16 make zlib write a gzip header and trailer rather than a zlib wrapper.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  auto deflate_piece = [&z](std::string_view in, int flush) {
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    // deflate runs again while it fills the whole buffer, since pending output may remain; a
    // partly filled buffer means the piece has been fully flushed.
    do {
      char buffer[16384];
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
    return out;
  };
  for (Step& step : steps)
    if (auto* piece = std::get_if<std::string>(&step)) *piece = deflate_piece(*piece, Z_SYNC_FLUSH);
  // The Z_FINISH piece carries the gzip trailer and is appended after every other step.
  steps.emplace_back(deflate_piece({}, Z_FINISH));
  deflateEnd(&z);
  return steps;
}

}  // namespace

std::optional<std::string> Request::header(std::string_view name) const {
  return find_header(headers, name);
}

std::string Request::path() const {
  std::string_view t = target;
  if (auto scheme = t.find("://"); scheme != std::string_view::npos && !t.starts_with('/')) {
    auto slash = t.find('/', scheme + 3);
    t = slash == std::string_view::npos ? "/" : t.substr(slash);
  }
  return std::string(t.substr(0, t.find('?')));
}

Reply Reply::ok(std::string body) {
  return status(200, std::move(body));
}

// Even an empty body becomes one string step; it adds zero to the Content-Length that answer
// computes.
Reply Reply::status(int code, std::string body) {
  Reply r;
  r.status_line_ = fmt::format("HTTP/1.1 {} {}", code, http::reason_phrase(code));
  r.steps_.emplace_back(std::move(body));
  return r;
}

Reply Reply::redirect(std::string location, int code) {
  return status(code).header("Location", std::move(location));
}

// Length is left out because the body's size is unknown; the status's empty piece is sent before
// the generator's output.
Reply Reply::stream(Generator next) {
  Reply r = status(200);
  r.generator_ = std::move(next);
  r.send_length_ = false;
  return r;
}

Reply Reply::trickle(std::string piece, std::chrono::milliseconds pause) {
  // The generator never returns std::nullopt, so only a departed client or a stopping server ends
  // it.
  return stream([piece = std::move(piece), pause] {
    std::this_thread::sleep_for(pause);
    return std::optional<std::string>(piece);
  });
}

// A default Reply with answer_ off; answer then only waits for the client to leave.
Reply Reply::no_answer() {
  Reply r;
  r.answer_ = false;
  return r;
}

Reply& Reply::status_line(std::string line) {
  status_line_ = std::move(line);
  return *this;
}

Reply& Reply::header(std::string name, std::string value) {
  headers_.emplace_back(std::move(name), std::move(value));
  return *this;
}

Reply& Reply::body(std::string piece) {
  steps_.emplace_back(std::move(piece));
  return *this;
}

Reply& Reply::delay(std::chrono::milliseconds pause) {
  steps_.emplace_back(pause);
  return *this;
}

Reply& Reply::stall() {
  steps_.emplace_back(Stall{});
  return *this;
}

Reply& Reply::close() {
  steps_.emplace_back(Close{});
  return *this;
}

Reply& Reply::gzip() {
  gzip_ = true;
  return *this;
}

Reply& Reply::without_content_length() {
  send_length_ = false;
  return *this;
}

Reply& Reply::content_length(std::uint64_t length) {
  declared_length_ = length;
  return *this;
}

// One accepted socket, with TLS on top when the server has it. `cut` may be called from
// another thread to end every blocking call on it.
class HttpServer::Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  ~Connection() {
    if (ssl_) SSL_free(ssl_);
  }

  // Runs the server side of the handshake on the accepted socket; when it fails, serve returns and
  // the worker still calls finish.
  bool start_tls(SSL_CTX* context) {
    ssl_ = SSL_new(context);
    SSL_set_fd(ssl_, fd_);
    return SSL_accept(ssl_) == 1;
  }

  // Appends what has arrived to `in`; false at the end of the input or on an error.
  bool read_more() {
    char buffer[16384];
    // One call appends at most 16384 bytes; a result of zero or less covers both a closed peer and
    // an error.
    long n = ssl_ ? SSL_read(ssl_, buffer, sizeof buffer) : ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    in.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      long n = ssl_ ? SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()))
                    : ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) {
        // Only plain sends are retried after an interrupted call; any TLS failure ends the send.
        if (!ssl_ && n < 0 && errno == EINTR) continue;
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Waits for `pause` (without one: until the client leaves); false when the client left
  // or the connection was cut.
  bool wait(std::optional<std::chrono::milliseconds> pause) {
    auto deadline = std::chrono::steady_clock::now() + pause.value_or(std::chrono::milliseconds{0});
    for (;;) {
      int timeout = -1;
      if (pause) {
        // Rounded up, so 0.4 ms left still polls for 1 ms instead of spinning with a time-out of
        // 0.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now());
        timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
      }
      // Only POLLRDHUP is asked for, so incoming data does not wake the poll; a peer's half-close,
      // an error or a hang-up (as after cut's shutdown) does.
      pollfd p{fd_, POLLRDHUP, 0};
      int n = ::poll(&p, 1, timeout);
      if (n < 0 && errno == EINTR) continue;
      // Any reported event means the client left or the socket was cut; any poll failure other
      // than EINTR also returns false.
      if (n != 0) return false;
      // With a zero pause this returns true right after one non-blocking poll, which is how the
      // generator loop checks that the client is still there.
      if (pause && std::chrono::steady_clock::now() >= deadline) return true;
    }
  }

  // Called under the server's lock, like `cut`, so that a closed descriptor is never reused.
  void finish() {
    // closed_ is set in the same locked step as close, so a later cut never calls shutdown on a
    // number that may already belong to another socket.
    if (ssl_) SSL_shutdown(ssl_);
    ::close(fd_);
    closed_ = true;
  }
  void cut() {
    // shutdown rather than close, so a thread blocked in read, send or poll on this socket wakes
    // with a failure while the descriptor stays valid until finish.
    if (!closed_) ::shutdown(fd_, SHUT_RDWR);
  }

  std::string in;  // received, not yet parsed

 private:
  int fd_;
  SSL* ssl_ = nullptr;
  bool closed_ = false;
};

HttpServer::HttpServer(Tls tls) : HttpServer(Options{.tls = tls, .port = 0, .host_names = {}}) {}

HttpServer::HttpServer(const Options& options) : tls_(options.tls == Tls::SelfSigned) {
  // A client that leaves mid-write must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  if (tls_ && options.host_names.empty()) {
    // Shared by every such server of the process; made on first use, never freed.
    static const Certificate* shared = new Certificate({});
    certificate_ = shared;
  } else if (tls_) {
    // Extra host names need a certificate of their own, owned by this server.
    own_certificate_ = std::make_unique<Certificate>(options.host_names);
    certificate_ = own_certificate_.get();
  }
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) die("socket");
  const int reuse = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(options.port);
  socklen_t len = sizeof addr;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) die("bind");
  if (::listen(listen_fd_, 64) != 0) die("listen");
  // With port 0 the kernel picks the port; getsockname reads it back into port_, which origin and
  // url use.
  if (::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) die("getsockname");
  port_ = ntohs(addr.sin_port);
  // Started last, after port_ and the certificate are set, since the acceptor and its workers read
  // them.
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock that accept_loop checks it under, so no connection is added after the
    // cuts below.
    stopping_ = true;
    for (auto& c : connections_) c->cut();
  }
  ::shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  // The acceptor, the only code that adds workers, has been joined, so workers_ no longer grows.
  for (auto& worker : workers_) worker.join();
  ::close(listen_fd_);
}

void HttpServer::route(std::string path, Reply reply) {
  // Each call returns a copy of the captured reply, so each request gets its own generator state.
  route(std::move(path), [reply = std::move(reply)](const Request&) { return reply; });
}

void HttpServer::route(std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[std::move(path)] = std::move(handler);
}

std::string HttpServer::certificate_pem() const {
  return certificate_ ? certificate_->pem : std::string();
}

std::string HttpServer::origin() const {
  return fmt::format("{}://127.0.0.1:{}", tls_ ? "https" : "http", port_);
}

std::string HttpServer::url(std::string_view path) const {
  return origin() + std::string(path);
}

std::vector<Request> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool HttpServer::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Woken by serve on each recorded request and by the workers on each closed connection.
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool HttpServer::wait_until_idle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return open_ == 0; });
}

std::size_t HttpServer::open_connections() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void HttpServer::accept_loop() {
  for (;;) {
    // accept4 blocks, so it runs outside the lock; the lock is taken only after it returns.
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mutex_);
    // A socket accepted after the destructor's shutdown is closed instead of being served.
    if (stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) {
      // Interrupted calls and clients that left before acceptance are retried; any other failure
      // ends the loop.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // Connections stay in connections_ until the destructor, so the reference the worker captures
    // stays valid after the connection ends.
    connections_.push_back(std::make_unique<Connection>(fd));
    ++open_;
    Connection& connection = *connections_.back();
    workers_.emplace_back([this, &connection] {
      serve(connection);
      std::lock_guard lock(mutex_);
      connection.finish();
      --open_;
      changed_.notify_all();
    });
  }
}

void HttpServer::serve(Connection& connection) {
  if (tls_ && !connection.start_tls(certificate_->context)) return;
  for (;;) {
    std::size_t end;
    // Reads until a full head is buffered; bytes after the blank line stay in `in` for the body or
    // a pipelined next request.
    while ((end = connection.in.find("\r\n\r\n")) == std::string::npos) {
      if (connection.in.size() > MAX_REQUEST_HEAD || !connection.read_more()) return;
    }
    std::string_view head = std::string_view(connection.in).substr(0, end);
    Request request;
    std::size_t line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    auto sp1 = line.find(' ');
    // The method is before the first space and the version after the last, so a target containing
    // spaces stays whole; a line with fewer than two spaces drops the connection.
    auto sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1) return;
    request.method = line.substr(0, sp1);
    request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    request.version = line.substr(sp2 + 1);
    // Each step takes the text from after one CRLF to the next; when next is npos, substr takes
    // the rest of the head and the loop ends. Lines without a colon are skipped.
    while (line_end != std::string_view::npos) {
      std::size_t next = head.find("\r\n", line_end + 2);
      std::string_view field = head.substr(line_end + 2, next - line_end - 2);
      if (auto colon = field.find(':'); colon != std::string_view::npos)
        request.headers.emplace_back(trim(field.substr(0, colon)), trim(field.substr(colon + 1)));
      line_end = next;
    }
    connection.in.erase(0, end + 4);
    if (auto length = request.header("Content-Length")) {
      std::size_t want = 0;
      // The whole value must be an unsigned decimal number; "12abc" or "-5" drops the connection.
      auto [end_of_number, parse_error] =
          std::from_chars(length->data(), length->data() + length->size(), want);
      if (parse_error != std::errc{} || end_of_number != length->data() + length->size()) return;
      while (connection.in.size() < want)
        if (!connection.read_more()) return;
      request.body = connection.in.substr(0, want);
      connection.in.erase(0, want);
    }
    {
      // Recorded before answering, so wait_for_requests also returns for no_answer or stalled
      // routes.
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      changed_.notify_all();
    }
    if (!answer(connection, request)) return;
  }
}

// The handler is copied under the lock and called after it is released, so a slow handler blocks
// neither other connections nor route changes.
Reply HttpServer::reply_for(const Request& request) const {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    auto route = routes_.find(request.path());
    if (route == routes_.end()) return Reply::status(404, "not found");
    handler = route->second;
  }
  return handler(request);
}

bool HttpServer::answer(Connection& connection, const Request& request) {
  Reply reply = reply_for(request);
  // The connection is held silently until the client goes; false then closes it.
  if (!reply.answer_) {
    connection.wait(std::nullopt);
    return false;
  }
  // Encodes this request's copy, so the stored route reply is compressed anew for each request.
  if (reply.gzip_) {
    reply.steps_ = gzip_steps(std::move(reply.steps_));
    reply.headers_.emplace_back("Content-Encoding", "gzip");
  }
  // scripted counts body bytes after any gzip, e.g. ok("abc").body("de") gives 5; complete turns
  // false when a stall or close step exists, since such a body ends early.
  std::uint64_t scripted = 0;
  bool complete = true;
  for (const auto& step : reply.steps_) {
    if (auto* piece = std::get_if<std::string>(&step)) scripted += piece->size();
    if (std::holds_alternative<Reply::Stall>(step) || std::holds_alternative<Reply::Close>(step))
      complete = false;
  }
  // A Content-Length header set by the script counts as a length even with without_content_length;
  // one is added only when none is scripted, from content_length() or else the scripted total.
  bool has_length = reply.send_length_ || find_header(reply.headers_, "Content-Length");
  if (reply.send_length_ && !find_header(reply.headers_, "Content-Length"))
    reply.headers_.emplace_back("Content-Length",
                                std::to_string(reply.declared_length_.value_or(scripted)));

  std::string head = reply.status_line_ + "\r\n";
  for (const auto& [name, value] : reply.headers_) head += name + ": " + value + "\r\n";
  head += "\r\n";
  if (!connection.send(head)) return false;

  for (const auto& step : reply.steps_) {
    // Checked before each step, so a running destructor stops a long script between steps.
    if (stopping_) return false;
    if (auto* piece = std::get_if<std::string>(&step)) {
      if (!connection.send(*piece)) return false;
    } else if (auto* pause = std::get_if<std::chrono::milliseconds>(&step)) {
      if (!connection.wait(*pause)) return false;
    } else if (std::holds_alternative<Reply::Stall>(step)) {
      connection.wait(std::nullopt);
      return false;
    } else {
      // A Close step: false makes the worker close the connection at this point of the body.
      return false;
    }
  }
  // A stream never keeps the connection: closing it marks the end of the body after nullopt, a
  // failed send, a departed client or a stop.
  if (reply.generator_) {
    while (!stopping_ && connection.wait(std::chrono::milliseconds{0})) {
      std::optional<std::string> piece = reply.generator_();
      if (!piece || !connection.send(*piece)) break;
    }
    return false;
  }
  // Keep the connection for the next request only when the body was exactly as declared.
  bool exact = !reply.declared_length_ || *reply.declared_length_ == scripted;
  auto asked = request.header("Connection");
  return complete && has_length && exact && !(asked && iequals(*asked, "close")) &&
         request.version == "HTTP/1.1";
}

}  // namespace halcyra::test_support
