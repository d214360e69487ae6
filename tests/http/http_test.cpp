/*
 * Tests the http client against a local HttpServer whose routes script each reply: status line,
 * headers, gzip, delays, stalls, streams and redirects. Most tests request with get and then read
 * the body with read_limited or read_limited_text, checking the data on success and the Error
 * kind, causes and message on failure. Errors from reading are IoOther, with the underlying kind
 * kept as a cause that has_cause finds. Time-outs, deadlines and stop flags are checked by timing
 * the calls on the steady clock. The fixture calls global_init before each test and gives it a
 * fresh server and a client with a 1 s read time-out.
 */
#include "http/http.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "support/http_server.h"
#include "sync/main_thread.h"
#include "version/version.h"

namespace halcyra::http {
namespace {

using namespace std::chrono_literals;
using test_support::HttpServer;
using test_support::Reply;
using ::testing::HasSubstr;

// A client with a short time-out, so that stalls show quickly.
Client quick_client() {
  return Client(ClientOptions{.read_timeout = 1s});
}

// Views the body bytes as a string of the same length, keeping zero bytes.
std::string text_of(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // Keeps the old value, if any, so the destructor restores it exactly or unsets a variable that
  // did not exist; only the name pointer is stored, so the name must outlive the object.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override { global_init(); }
  HttpServer server;
  Client client = quick_client();
};

struct LimitCase {
  std::string name;
  Reply reply;
  std::size_t limit;
  std::optional<std::size_t> body_size;  // success: the size read
  std::string error;                     // failure: the message
};

// The main thread is marked inside the death statement, so only the child process is marked; the
// blocking get there must end it with the message.
TEST_F(HttpTest, ARequestOnTheMainThreadEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  server.route("/", Reply::ok("body"));
  EXPECT_DEATH(
      {
        sync::mark_main_thread();
        (void)client.get(server.url("/"));
      },
      "a blocking request on the main thread");
}

// With a limit of 64, a body of exactly 64 bytes passes and 65 fails, whether or not
// Content-Length is sent, and a gzip body is measured by its decoded size.
TEST_F(HttpTest, ReadLimited) {
  const std::string b64(64, 'x'), b65(65, 'x');
  std::vector<LimitCase> cases = {
      {"fits", Reply::ok(b64), 64, 64, ""},
      {"one over", Reply::ok(b65), 64, {}, "response larger than 64 bytes"},
      {"one over without length",
       Reply::ok(b65).without_content_length(),
       64,
       {},
       "response larger than 64 bytes"},
      {"gzip fits when decoded", Reply::ok(b64).gzip(), 64, 64, ""},
      {"gzip counted decoded", Reply::ok(b65).gzip(), 64, {}, "response larger than 64 bytes"},
      {"empty", Reply::ok(""), 64, 0, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case routes its reply to the same path before requesting it.
    server.route("/body", c.reply);
    auto response = client.get(server.url("/body"));
    ASSERT_TRUE(response) << response.error().full();
    auto body = read_limited(std::move(*response), c.limit);
    if (c.body_size) {
      ASSERT_TRUE(body) << body.error().full();
      EXPECT_EQ(text_of(*body), std::string(*c.body_size, 'x'));
    } else {
      ASSERT_FALSE(body);
      EXPECT_EQ(body.error().full(), c.error);
      EXPECT_EQ(body.error().kind(), Error::Kind::IoOther);
    }
  }
}

// `piece` repeated `repeats` times as one gzip stream, compressed piece by piece.
std::string gzip(std::string_view piece, std::size_t repeats) {
  z_stream z{};
  // windowBits 15 + 16 makes zlib write a gzip header and trailer rather than a zlib wrapper.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string out;
  char buffer[65536];
  // The loop runs repeats + 1 times: the last pass feeds no input and Z_FINISH writes out what is
  // pending and the trailer.
  for (std::size_t i = 0; i <= repeats; ++i) {
    const bool last = i == repeats;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = last ? 0 : static_cast<uInt>(piece.size());
    // Output is drained until a deflate call leaves buffer space unused, meaning nothing more is
    // pending for this input.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

// Two layers of gzip make a few kilobytes into 128 MiB: a client that paused at its buffer
// would have libcurl decode them into one of its own, up to 64 MiB and then "Out of memory".
TEST_F(HttpTest, AStackedEncodingIsReadNoFurtherThanTheLimitOnceDecoded) {
  // /bomb decodes to 128 copies of 1 MiB, 128 MiB in all; /fits decodes to exactly 1 MiB, equal to
  // the 1'048'576 limit, and must pass.
  const std::string zeros(1 << 20, '\0');
  server.route("/bomb",
               Reply::ok(gzip(gzip(zeros, 128), 1)).header("Content-Encoding", "gzip, gzip"));
  server.route("/fits",
               Reply::ok(gzip(gzip(zeros, 1), 1)).header("Content-Encoding", "gzip, gzip"));
  // The same limit goes to get as its last argument and to read_limited.
  auto bomb = client.get(server.url("/bomb"), {}, NO_DEADLINE, {}, 1'048'576);
  ASSERT_TRUE(bomb) << bomb.error().full();
  auto body = read_limited(std::move(*bomb), 1'048'576);
  ASSERT_FALSE(body);
  // The message says "once decoded", unlike the plain over-length message, and is_too_large
  // recognises it.
  EXPECT_EQ(body.error().full(), "response larger than 1048576 bytes once decoded");
  EXPECT_TRUE(is_too_large(body.error()));

  auto fits = client.get(server.url("/fits"), {}, NO_DEADLINE, {}, 1'048'576);
  ASSERT_TRUE(fits) << fits.error().full();
  auto whole = read_limited(std::move(*fits), 1'048'576);
  ASSERT_TRUE(whole) << whole.error().full();
  EXPECT_EQ(whole->size(), zeros.size());
}

TEST_F(HttpTest, ReadLimitedRefusesADeclaredOversizeBodyWithoutReadingIt) {
  // Nothing of the body ever comes: a read would time out instead.
  server.route("/big", Reply::ok("").content_length(2'000'000).stall());
  auto response = client.get(server.url("/big"));
  ASSERT_TRUE(response);
  // Refusing within 500 ms, under the 1 s read time-out, shows the body was never waited for.
  auto start = std::chrono::steady_clock::now();
  auto body = read_limited(std::move(*response), 1'048'576);
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().full(), "response larger than 1048576 bytes");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

// The 90'000-byte header line is accepted and the 200'000-byte one fails with the 102400 limit
// named in the message and the kind HttpOther.
TEST_F(HttpTest, AHeaderLineAboveTheLimitIsNamedNotTakenForLackOfMemory) {
  server.route("/long", Reply::ok("x").header("X-Long", std::string(200'000, 'a')));
  server.route("/fits", Reply::ok("x").header("X-Long", std::string(90'000, 'a')));
  EXPECT_TRUE(client.get(server.url("/fits")));
  auto response = client.get(server.url("/long"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind(), Error::Kind::HttpOther);
  EXPECT_EQ(response.error().full(), "the server sent a header line longer than 102400 bytes");
}

// The 100-byte body is over the limit of 10, yet the failure is the status error as a cause under
// IoOther, with status, reason and url in its message.
TEST_F(HttpTest, ReadLimitedFailsOnAnErrorStatusWithTheStatusError) {
  server.route("/gone", Reply::status(404, std::string(100, 'x')));
  auto response = client.get(server.url("/gone"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status(), 404);
  EXPECT_EQ(response->reason(), "Not Found");
  auto body = read_limited(std::move(*response), 10);
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().kind(), Error::Kind::IoOther);
  EXPECT_TRUE(body.error().has_cause(Error::Kind::HttpStatus));
  EXPECT_EQ(body.error().full(),
            "HTTP status client error (404 Not Found) for url (" + server.url("/gone") + ")");
}

TEST_F(HttpTest, ReadLimitedTextReplacesInvalidUtf8) {
  struct Case {
    std::string bytes, text;
  };
  // U+FFFD, the replacement character, in UTF-8.
  const std::string R = "\uFFFD";
  // Each case pairs the bytes sent with the text expected; valid UTF-8 passes unchanged.
  std::vector<Case> cases = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + R + "b"},
      {"cut \xE2\x82", "cut " + R},
      {"\xE2\x82"
       "x",
       R + "x"},
      {"\xC0\xAF", R + R},                  // overlong form
      {"\xED\xA0\x80", R + R + R},          // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    server.route("/t", Reply::ok(c.bytes));
    auto response = client.get(server.url("/t"));
    ASSERT_TRUE(response);
    auto text = read_limited_text(std::move(*response), 1024);
    ASSERT_TRUE(text) << text.error().full();
    EXPECT_EQ(*text, c.text);
  }
}

// /trickle sends 4 bytes 600 ms apart, each gap under the 1 s read time-out though 2.4 s in all,
// and must succeed; /stall waits 1500 ms between its two halves and must fail with an HttpTimeout
// cause.
TEST_F(HttpTest, TheTimeOutAppliesToEachReadNotToTheWholeBody) {
  Reply trickle = Reply::ok("");
  for (int i = 0; i < 4; ++i) trickle.delay(600ms).body("x");
  server.route("/trickle", trickle);
  server.route("/stall", Reply::ok("ab").delay(1500ms).body("cd"));

  auto slow = client.get(server.url("/trickle"));
  ASSERT_TRUE(slow);
  auto body = read_limited(std::move(*slow), 100);
  ASSERT_TRUE(body) << body.error().full();
  EXPECT_EQ(text_of(*body), "xxxx");

  auto stalled = client.get(server.url("/stall"));
  ASSERT_TRUE(stalled);
  auto cut = read_limited(std::move(*stalled), 100);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind(), Error::Kind::IoOther);
  EXPECT_TRUE(cut.error().has_cause(Error::Kind::HttpTimeout));
}

// A byte every 300 ms keeps every read within the time-out; only the deadline ends it.
TEST_F(HttpTest, ADeadlineEndsAWholeRequestThatTricklesOnAndTheHeadersWait) {
  // The stream never ends, so no read time-out and no body size ends this request.
  server.route("/trickle", Reply::stream([] {
                 std::this_thread::sleep_for(300ms);
                 return std::optional<std::string>("x");
               }));
  server.route("/hang", Reply::no_answer());
  for (const char* path : {"/trickle", "/hang"}) {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    // With a 10 s read time-out only the 2.5 s deadline can end either request, so the time taken
    // must fall between 2400 and 3500 ms.
    const Deadline deadline = start + 2500ms;
    Client patient(ClientOptions{.read_timeout = 10s});
    auto response = patient.get(server.url(path), {}, deadline);
    // When get itself fails, as /hang does while waiting for headers, its error stands in for the
    // body's, so both paths share the checks.
    Result<std::vector<std::byte>> body =
        response ? read_limited(std::move(*response), 1'000'000) : fail(response.error());
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(body);
    // /hang fails in get with HttpTimeout as its kind; /trickle fails in read_limited with it as a
    // cause.
    EXPECT_TRUE(body.error().kind() == Error::Kind::HttpTimeout ||
                body.error().has_cause(Error::Kind::HttpTimeout))
        << body.error().full();
    EXPECT_GE(took, 2400ms);
    EXPECT_LT(took, 3500ms);
  }
}

// A stalled station must not hold its stream thread until the read time-out.
TEST_F(HttpTest, AStopFlagEndsTheHeadersWaitAndABodyReadLongBeforeTheTimeOut) {
  server.route("/hang", Reply::no_answer());
  server.route("/stalled", Reply::ok("ab").without_content_length().stall());
  Client patient(ClientOptions{.read_timeout = 60s});
  for (const char* path : {"/hang", "/stalled"}) {
    SCOPED_TRACE(path);
    // Shared so the stopper thread and the client can both hold the flag.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // The jthread joins when the iteration ends, so each path gets its own stopper.
    std::jthread stopper([stop] {
      std::this_thread::sleep_for(300ms);
      *stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    auto response = patient.get(server.url(path), {}, NO_DEADLINE, stop);
    Result<std::vector<std::byte>> body =
        response ? read_limited(std::move(*response), 1'000'000) : fail(response.error());
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().kind(), Error::Kind::Stopped) << body.error().full();
    // 30 s is half the 60 s read time-out, so finishing sooner shows the flag ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  }
}

TEST_F(HttpTest, HeadersNeverSentTimeOut) {
  server.route("/hang", Reply::no_answer());
  auto start = std::chrono::steady_clock::now();
  auto response = client.get(server.url("/hang"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind(), Error::Kind::HttpTimeout);
  // Under the fixture's 1 s read time-out the missing headers fail well within 3 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(HttpTest, ABodyShorterThanDeclaredIsAnUnexpectedEnd) {
  // Content-Length says 10, but 3 bytes arrive before the connection closes.
  server.route("/short", Reply::ok("abc").content_length(10).close());
  auto response = client.get(server.url("/short"));
  ASSERT_TRUE(response);
  auto body = read_limited(std::move(*response), 100);
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().kind(), Error::Kind::IoUnexpectedEnd);
}

// The server compresses the whole body before it sends the headers, which takes longer than
// the fixture's short read time-out on a loaded machine: this test is about the body, so the
// client keeps the program's own time-outs.
TEST_F(HttpTest, ALargeBodyArrivesWhole) {
  std::string big;
  // 3'000'000 bytes, under the 4'000'000 limit used to read them.
  for (int i = 0; i < 3'000'000; ++i) big += static_cast<char>('a' + i % 23);
  server.route("/big", Reply::ok(big));
  server.route("/bigz", Reply::ok(big).gzip());
  const Client patient{ClientOptions{}};
  for (const char* path : {"/big", "/bigz"}) {
    auto response = patient.get(server.url(path));
    ASSERT_TRUE(response) << response.error().full();
    auto body = read_limited(std::move(*response), 4'000'000);
    ASSERT_TRUE(body) << body.error().full();
    // Comparing inside EXPECT_TRUE prints only the path on failure, not both 3 MB strings.
    EXPECT_TRUE(text_of(*body) == big) << path;
  }
}

TEST_F(HttpTest, Redirects) {
  // Routes /r0 to /r11 form a chain; from /r1 ten redirects reach /r11 and succeed, from /r0
  // eleven redirects fail.
  for (int i = 0; i < 11; ++i)
    server.route("/r" + std::to_string(i), Reply::redirect("/r" + std::to_string(i + 1)));
  server.route("/r11", Reply::ok("end"));
  server.route("/file", Reply::redirect("file:///etc/passwd"));

  auto ten = client.get(server.url("/r1"));
  ASSERT_TRUE(ten) << ten.error().full();
  EXPECT_EQ(ten->url(), server.url("/r11"));
  EXPECT_EQ(text_of(*read_limited(std::move(*ten), 10)), "end");

  auto eleven = client.get(server.url("/r0"));
  ASSERT_FALSE(eleven);
  EXPECT_EQ(eleven.error().kind(), Error::Kind::HttpOther);
  EXPECT_THAT(eleven.error().full(), HasSubstr("too many redirects"));

  auto file = client.get(server.url("/file"));
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().kind(), Error::Kind::HttpOther);
  // The error names the refused scheme in quotes; asking for a file URL directly fails as well.
  EXPECT_THAT(file.error().full(), HasSubstr("\"file\""));
  EXPECT_FALSE(client.get("file:///etc/passwd"));
}

TEST_F(HttpTest, UpperCaseHttpProxyIsUsedAndNoProxyHonoured) {
  HttpServer proxy;
  proxy.route("/via", Reply::ok("from proxy"));
  server.route("/direct", Reply::ok("direct"));
  ScopedEnv http_proxy("HTTP_PROXY", proxy.origin());

  // The host name cannot resolve, so the response can only have come through the proxy.
  auto via = client.get("http://radio.invalid/via");
  ASSERT_TRUE(via) << via.error().full();
  EXPECT_EQ(text_of(*read_limited(std::move(*via), 100)), "from proxy");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, "http://radio.invalid/via");

  ScopedEnv no_proxy("NO_PROXY", "127.0.0.1");
  auto direct = client.get(server.url("/direct"));
  ASSERT_TRUE(direct) << direct.error().full();
  EXPECT_EQ(text_of(*read_limited(std::move(*direct), 100)), "direct");
  EXPECT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpTest, TheSharedClientsSendTheUserAgentAndTheGivenHeaders) {
  EXPECT_EQ(client::CLIENT->options().read_timeout, 15s);
  EXPECT_EQ(client::CLIENT->options().connect_timeout, 0s);
  EXPECT_EQ(stream_client::CLIENT->options().read_timeout, 15s);
  EXPECT_EQ(stream_client::CLIENT->options().connect_timeout, 10s);
  server.route("/ua", Reply::ok(""));
  for (const LazyClient* shared : {&client::CLIENT, &stream_client::CLIENT}) {
    // Each shared client sends one request with an extra header; both requests must carry it and a
    // User-Agent built from VERSION.
    auto response = (*shared)->get(server.url("/ua"), {{"Icy-MetaData", "1"}});
    ASSERT_TRUE(response);
  }
  ASSERT_EQ(server.requests().size(), 2u);
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.header("User-Agent"), std::string("halcyra/") + std::string(VERSION));
    EXPECT_EQ(request.header("Icy-MetaData"), "1");
  }
}

// An ICY status line counts as status 200, header names match in any case, and a body without
// Content-Length is read to its end.
TEST_F(HttpTest, IcyStatusLineCountsAsHttp200) {
  server.route("/icy", Reply::ok("audio")
                           .status_line("ICY 200 OK")
                           .header("icy-metaint", "8192")
                           .header("Content-Type", "audio/mpeg")
                           .without_content_length());
  auto response = client.get(server.url("/icy"));
  ASSERT_TRUE(response) << response.error().full();
  EXPECT_EQ(response->status(), 200);
  EXPECT_EQ(response->header("ICY-METAINT"), "8192");
  EXPECT_EQ(response->content_length(), std::nullopt);
  EXPECT_EQ(text_of(*read_limited(std::move(*response), 100)), "audio");
}

TEST_F(HttpTest, HeadersAndDeclaredLength) {
  // Both headers share a name in different case; the lookup returns the first value, "1".
  server.route("/plain", Reply::ok("12345").header("X-A", "1").header("x-a", "2"));
  server.route("/zipped", Reply::ok("12345").gzip());
  auto plain = client.get(server.url("/plain"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->content_length(), 5u);
  EXPECT_EQ(plain->header("x-A"), "1");
  EXPECT_EQ(plain->header("missing"), std::nullopt);
  auto zipped = client.get(server.url("/zipped"));
  ASSERT_TRUE(zipped);
  // A gzip reply reports no length, and its 5 decoded bytes fit a limit of 5.
  EXPECT_EQ(zipped->content_length(), std::nullopt);
  EXPECT_EQ(text_of(*read_limited(std::move(*zipped), 5)), "12345");
}

// The stream never ends; after 20 reads of 100 bytes the response goes out of scope, and the
// server must see its connection end within 5 s.
TEST_F(HttpTest, DroppingAResponseClosesTheConnection) {
  server.route("/live", Reply::stream([] {
                 std::this_thread::sleep_for(5ms);
                 return std::optional<std::string>(std::string(1000, 'a'));
               }));
  {
    auto response = client.get(server.url("/live"));
    ASSERT_TRUE(response);
    std::byte buffer[100];
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(response->read(buffer));
  }
  EXPECT_TRUE(server.wait_until_idle(5s));
}

// Four threads make five requests each through the shared client::CLIENT; the server echoes each
// target, so all 20 must come back matching.
TEST_F(HttpTest, OneClientServesManyThreadsAtOnce) {
  server.route("/n", [](const test_support::Request& r) { return Reply::ok(r.target); });
  std::vector<std::thread> threads;
  std::atomic<int> good = 0;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        std::string target = fmt::format("/n?{}-{}", t, i);
        auto response = client::CLIENT->get(server.url(target));
        if (response && text_of(*read_limited(std::move(*response), 100)) == target) ++good;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, 20);
}

TEST(HttpConnect, ConnectFailuresHaveTheConnectKind) {
  std::string refused;
  {
    HttpServer gone;
    refused = gone.url("/");
  }
  HttpServer tls(HttpServer::Tls::SelfSigned);
  tls.route("/", Reply::ok("secret"));
  // The program's own time-outs: a loaded machine can take more than a second for the
  // handshake that ends in the refused certificate.
  Client client{ClientOptions{}};
  // The refused connection and the refused self-signed certificate both fail with HttpConnect, and
  // the TLS server records no request.
  for (const std::string& url : {refused, tls.url("/")}) {
    SCOPED_TRACE(url);
    auto response = client.get(url);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind(), Error::Kind::HttpConnect);
  }
  EXPECT_TRUE(tls.requests().empty());
}

}  // namespace
}  // namespace halcyra::http
