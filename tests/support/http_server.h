#pragma once
// A scriptable HTTP/1.1 server on 127.0.0.1 for tests, plain or HTTPS with a self-signed
// certificate made at run time. Each route answers with a scripted `Reply`: a status line,
// headers and body pieces with delays, stalls and early closes, optionally gzip-encoded, or
// a body streamed from a generator until the client leaves. Every request is recorded.
//
//   HttpServer server;                                   // HttpServer(Tls::SelfSigned) for https
//   HttpServer site({.tls = Tls::SelfSigned, .port = 443, .host_names = {"example.org"}});
//   server.route("/song", Reply::ok("abc").header("Content-Type", "audio/mpeg"));
//   server.route("/icy", Reply::ok("").status_line("ICY 200 OK").without_content_length());
//   server.route("/slow", Reply::ok("").body("a").delay(600ms).body("b"));
//   server.route("/hang", Reply::no_answer());           // reads the request, never answers
//   server.route("/old", Reply::redirect("/song"));
//   server.route("/live", Reply::stream([n = 0]() mutable -> std::optional<std::string> {
//     std::this_thread::sleep_for(10ms);
//     return std::string(100, char(n++));                // std::nullopt ends the body
//   }));
//   server.route("/echo", [](const Request& r) { return Reply::ok(r.target); });
//   client.get(server.url("/song"));
//   server.requests()[0].header("User-Agent");
//   server.wait_until_idle(5s);                          // the client has closed every connection
//
// Requests in absolute form ("GET http://host/path", as sent to a proxy) are recorded with
// their whole target and answered from the routes by their path, so a server also serves as
// a recording proxy. Unknown paths get 404. Routes may be replaced while the server runs.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace halcyra::test_support {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One request as the server received it.
struct Request {
  std::string method;
  std::string target;   // as sent: "/a?b=c", or "http://host/a?b=c" through a proxy
  std::string version;  // "HTTP/1.1"
  Headers headers;      // in the order received
  std::string body;     // only when the request declared a Content-Length

  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  // The target's path without query, also for absolute-form targets: "/a".
  std::string path() const;
};

class Reply {
 public:
  // Produces the next piece of a streamed body; std::nullopt ends it (and the connection).
  using Generator = std::function<std::optional<std::string>()>;

  // "HTTP/1.1 200 OK" with `body` as one piece.
  static Reply ok(std::string body);
  // That status with its standard reason phrase and `body` as one piece.
  static Reply status(int code, std::string body = {});
  // A redirect to `location` (absolute or relative, sent verbatim).
  static Reply redirect(std::string location, int code = 302);
  // "HTTP/1.1 200 OK" without a length; the body comes from `next` until it returns
  // std::nullopt, the client leaves or the server stops.
  static Reply stream(Generator next);
  // A stream that sends `piece` after every `pause`, without end: each read stays within a
  // client's read time-out, only a whole-request limit ends it.
  static Reply trickle(std::string piece, std::chrono::milliseconds pause);
  // Reads the request and then sends nothing until the client leaves.
  static Reply no_answer();

  // The whole status line, verbatim ("ICY 200 OK"); no CRLF.
  Reply& status_line(std::string line);
  Reply& header(std::string name, std::string value);
  // Appends a body piece, sent in one write.
  Reply& body(std::string piece);
  // Waits before the next piece.
  Reply& delay(std::chrono::milliseconds pause);
  // Sends nothing more; keeps the connection open until the client leaves.
  Reply& stall();
  // Closes the connection at this point of the body.
  Reply& close();
  // Encodes the scripted pieces as one gzip stream (each piece flushed on its own, so delays
  // between pieces still show) and adds "Content-Encoding: gzip".
  Reply& gzip();
  // Sends no Content-Length (the body then ends when the connection closes).
  Reply& without_content_length();
  // Declares this Content-Length instead of the length of the scripted pieces.
  Reply& content_length(std::uint64_t length);

 private:
  friend class HttpServer;
  struct Stall {};
  struct Close {};
  using Step = std::variant<std::string, std::chrono::milliseconds, Stall, Close>;

  std::string status_line_ = "HTTP/1.1 200 OK";
  Headers headers_;
  std::vector<Step> steps_;
  Generator generator_;
  bool answer_ = true;
  bool gzip_ = false;
  bool send_length_ = true;
  std::optional<std::uint64_t> declared_length_;
};

class HttpServer {
 public:
  using Handler = std::function<Reply(const Request&)>;
  enum class Tls { None, SelfSigned };

  struct Options {
    Tls tls = Tls::None;
    std::uint16_t port = 0;               // 0: a free one
    std::vector<std::string> host_names;  // DNS names the certificate is also valid for
  };

  // Listens on 127.0.0.1 at a free port at once.
  explicit HttpServer(Tls tls = Tls::None);
  // Listens as `options` say at once; throws when the port is taken or not allowed.
  explicit HttpServer(const Options& options);
  // Stops listening, cuts every open connection and waits for their threads.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Answers requests for `path` (without query) with `reply`, or with what `handler` makes
  // of each request. Each request gets its own copy of `reply`, so a stream's generator
  // starts afresh. A later call for the same path replaces the route.
  void route(std::string path, Reply reply);
  void route(std::string path, Handler handler);

  std::uint16_t port() const { return port_; }
  // The self-signed certificate in PEM, for a client to trust; empty without TLS.
  std::string certificate_pem() const;
  // "http://127.0.0.1:<port>" or "https://...".
  std::string origin() const;
  // origin() + path.
  std::string url(std::string_view path) const;

  // Every request so far, in the order received.
  std::vector<Request> requests() const;
  // Waits until at least `count` requests have come; false on time-out.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;
  // Waits until no connection is open any more; false on time-out.
  bool wait_until_idle(std::chrono::milliseconds timeout) const;
  std::size_t open_connections() const;

 private:
  class Connection;
  struct Certificate;
  void accept_loop();
  void serve(Connection& connection);
  bool answer(Connection& connection, const Request& request);
  Reply reply_for(const Request& request) const;

  bool tls_;
  std::unique_ptr<Certificate> own_certificate_;
  const Certificate* certificate_ = nullptr;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::atomic<bool> stopping_ = false;
  std::map<std::string, Handler, std::less<>> routes_;
  std::vector<Request> requests_;
  std::vector<std::unique_ptr<Connection>> connections_;  // ended ones are kept till the end
  std::vector<std::thread> workers_;
  std::size_t open_ = 0;
};

}  // namespace halcyra::test_support
