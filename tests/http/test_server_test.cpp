// The scriptable test server, checked with raw sockets so that its bytes are seen verbatim.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>

#include "support/http_server.h"

namespace halcyra::test_support {
namespace {

using namespace std::chrono_literals;

// A plain client socket to the server, reading with a time-out.
class RawClient {
 public:
  // The connect result is checked with EXPECT_EQ, so a failure is recorded and the test carries
  // on.
  explicit RawClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // With a 300 ms receive time-out, recv returns -1 once the server goes quiet, which is how
    // read() ends for replies whose length the test does not know.
    timeval tv{0, 300'000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~RawClient() { close(); }
  // Setting fd_ to -1 makes close() idempotent, so a test can close early and the destructor then
  // does nothing.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void send(std::string_view bytes) {
    // ASSERT_EQ in a void member returns from send() only, not from the calling test.
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), 0), long(bytes.size()));
  }
  // Reads until `count` bytes came, the server closed, or 300 ms passed without data.
  std::string read(std::size_t count = SIZE_MAX) {
    std::string out;
    char buffer[4096];
    while (out.size() < count) {
      // The read size is capped at the bytes still wanted, so read(n) never consumes past n. n ==
      // 0 is an orderly close and n < 0 the time-out, and both end the loop.
      long n = ::recv(fd_, buffer, std::min(sizeof buffer, count - out.size()), 0);
      if (n <= 0) break;
      out.append(buffer, n);
    }
    return out;
  }

 private:
  int fd_ = -1;
};

std::string get(std::string_view target) {
  // HTTP/1.1 keeps the connection open by default, and X-Probe gives the recorded request a header
  // to look up.
  return fmt::format("GET {} HTTP/1.1\r\nHost: x\r\nX-Probe: one\r\n\r\n", target);
}

TEST(TestServer, SendsTheScriptedStatusLineHeadersAndPiecesAndRecordsTheRequest) {
  HttpServer server;
  // Pieces go out in order: "ab", a 50 ms pause, then "cd". Content-Length covers both, so 4, and
  // the status line replaces the default verbatim.
  server.route("/icy", Reply::ok("ab")
                           .status_line("ICY 200 OK")
                           .header("icy-metaint", "16000")
                           .delay(50ms)
                           .body("cd"));
  RawClient client(server.port());
  client.send(get("/icy?x=1"));
  // A single read() collects both pieces because the 50 ms pause is shorter than the 300 ms
  // time-out.
  EXPECT_EQ(client.read(), "ICY 200 OK\r\nicy-metaint: 16000\r\nContent-Length: 4\r\n\r\nabcd");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/icy?x=1");
  // path() drops the query from the target, and the header lookup by lowercase name finds
  // "X-Probe".
  EXPECT_EQ(requests[0].path(), "/icy");
  EXPECT_EQ(requests[0].header("x-probe"), "one");
}

TEST(TestServer, KeepsTheConnectionForTheNextRequestAndAnswersUnknownPathsWith404) {
  HttpServer server;
  server.route("/a", Reply::ok("A"));
  RawClient client(server.port());
  client.send(get("/a"));
  EXPECT_EQ(client.read(), "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nA");
  // The same socket is reused, proving the server kept the connection. An unrouted path gets a 404
  // whose 9-byte body is "not found".
  client.send(get("/missing"));
  EXPECT_EQ(client.read(), "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(TestServer, RoutesAbsoluteFormTargetsByTheirPath) {
  HttpServer server;
  // The handler echoes the target: the route matched "/p", yet the request kept its full absolute
  // form.
  server.route("/p", [](const Request& r) { return Reply::ok(r.target); });
  RawClient client(server.port());
  client.send(get("http://example.invalid/p?q"));
  EXPECT_TRUE(client.read().ends_with("\r\n\r\nhttp://example.invalid/p?q"));
}

TEST(TestServer, EarlyCloseSendsLessThanDeclared) {
  HttpServer server;
  // close() ends the connection after "abc", so the head still declares 8 bytes (3 + 5) but
  // "never" is not sent.
  server.route("/cut", Reply::ok("abc").close().body("never"));
  RawClient client(server.port());
  client.send(get("/cut"));
  EXPECT_EQ(client.read(), "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nabc");
}

TEST(TestServer, NoAnswerAndStreamsLastUntilTheClientLeaves) {
  HttpServer server;
  std::atomic<int> pieces = 0;
  server.route("/silent", Reply::no_answer());
  // The producer never returns nullopt, so the stream stops only when the client leaves. The head
  // then carries no Content-Length.
  server.route("/live", Reply::stream([&]() -> std::optional<std::string> {
                 ++pieces;
                 std::this_thread::sleep_for(5ms);
                 return std::string(10, 'x');
               }));
  RawClient silent(server.port());
  silent.send(get("/silent"));
  EXPECT_EQ(silent.read(), "");
  RawClient live(server.port());
  live.send(get("/live"));
  const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
  // Seventy bytes are seven 10-byte pieces, and reading an exact count avoids waiting for a
  // time-out on an endless stream.
  EXPECT_EQ(live.read(head.size() + 70), head + std::string(70, 'x'));
  // The silent connection, left unanswered, still counts as open next to the streaming one.
  EXPECT_EQ(server.open_connections(), 2u);
  silent.close();
  live.close();
  EXPECT_TRUE(server.wait_until_idle(5s));
  // At 5 ms per piece, a stream still running would add about ten pieces during the 50 ms sleep,
  // so an unchanged count shows production stopped.
  int after = pieces;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pieces, after);
}

TEST(TestServer, GzipKeepsPiecesDecodable) {
  HttpServer server;
  // Both pieces go through one gzip stream, and the check below inflates them together.
  server.route("/z", Reply::ok(std::string(1000, 'a')).body("tail").gzip());
  RawClient client(server.port());
  client.send(get("/z"));
  std::string reply = client.read();
  ASSERT_NE(reply.find("Content-Encoding: gzip\r\n"), std::string::npos);
  std::string body = reply.substr(reply.find("\r\n\r\n") + 4);
  // 2000 bytes leave room for the expected 1004 decoded bytes.
  std::string decoded(2000, '\0');
  z_stream z{};
  // Window bits 15 + 16 make zlib expect a gzip wrapper. Z_STREAM_END then proves the pieces form
  // one complete stream.
  inflateInit2(&z, 15 + 16);
  z.next_in = reinterpret_cast<Bytef*>(body.data());
  z.avail_in = body.size();
  z.next_out = reinterpret_cast<Bytef*>(decoded.data());
  z.avail_out = decoded.size();
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  decoded.resize(z.total_out);
  inflateEnd(&z);
  EXPECT_EQ(decoded, std::string(1000, 'a') + "tail");
}

TEST(TestServer, ServesHttpsWithItsOwnCertificate) {
  HttpServer server(HttpServer::Tls::SelfSigned);
  server.route("/s", Reply::ok("secret"));
  EXPECT_TRUE(server.url("/s").starts_with("https://127.0.0.1:"));
  // No verify mode is set on the client context, so the self-signed certificate is accepted
  // without any trust store.
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(server.port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  ASSERT_EQ(SSL_connect(ssl), 1);
  std::string request = get("/s");
  SSL_write(ssl, request.data(), request.size());
  std::string reply;
  char buffer[512];
  // The reply may arrive in several TLS records, so reading continues until the body "secret" has
  // come in or the connection ends.
  while (!reply.ends_with("secret")) {
    int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) break;
    reply.append(buffer, n);
  }
  EXPECT_EQ(reply, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret");
  SSL_free(ssl);
  ::close(fd);
  SSL_CTX_free(ctx);
}

}  // namespace
}  // namespace halcyra::test_support
