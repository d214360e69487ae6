/*
 * Checks user_sentence against a table of Error values and the exact sentence each must become,
 * reporting a failing row by its name. The rows show that an HTTP status is named by code and
 * reason phrase even under added context, and that time-out and connect kinds are recognised even
 * as a cause below another client error. Once an error is turned into an I/O error, only its
 * outermost message is used. Other messages get a Unicode-aware upper-cased first letter, so "ß"
 * becomes "SS", and a full stop even after an existing one; an empty message gives a fixed
 * fallback, even with a cause.
 */
#include "audio/sentence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyra::audio {
namespace {

// One table row: a label used only in failure output, the input error and the exact expected
// sentence.
struct SentenceCase {
  std::string name;
  Error error;
  std::string sentence;
};

TEST(UserSentence, Table) {
  const std::vector<SentenceCase> cases = {
      {"status", Error::http_status(404, "HTTP status client error (404 Not Found)"),
       "The server returned 404 Not Found."},
      {"status under context", Error::http_status(503, "x").context("loading playlist"),
       "The server returned 503 Service Unavailable."},
      {"locked", Error::http_status(423, "x"), "The server returned 423 Locked."},
      {"failed dependency", Error::http_status(424, "x"),
       "The server returned 424 Failed Dependency."},
      {"status without a phrase", Error::http_status(599, "x"),
       "The server returned 599 <unknown status code>."},
      {"time-out", Error(Error::Kind::HttpTimeout, "operation timed out"),
       "The connection timed out."},
      {"connect", Error(Error::Kind::HttpConnect, "Connection refused"),
       "Couldn't connect to the server."},
      {"connect below another client error",
       Error(Error::Kind::HttpOther, "error sending request")
           .caused_by(Error(Error::Kind::HttpConnect, "refused")),
       "Couldn't connect to the server."},
      {"other client error", Error(Error::Kind::HttpOther, "builder error: bad scheme"),
       "Builder error: bad scheme."},
      // A body read that failed by time-out is a read error, not a client error.
      {"read time-out",
       Error(Error::Kind::HttpTimeout, "timed out").into_io().context("reading stream"),
       "Reading stream."},
      {"status read through a body reader",
       Error::http_status(404, "HTTP status client error (404 Not Found)")
           .into_io()
           .context("loading segment"),
       "Loading segment."},
      {"own message", Error::other("the stream sent no audio"), "The stream sent no audio."},
      {"already a full stop", Error::other("done."), "Done.."},
      {"empty", Error::other(""), "Stream failed to load."},
      {"empty under a cause", Error::other("").caused_by(Error::other("inner")),
       "Stream failed to load."},
      {"unicode", Error::other("ärger"), "Ärger."},
      {"expanding upper case", Error::other("ßtream"), "SStream."},
      {"not a letter", Error::other("404 page"), "404 page."},
  };
  // The whole table is one test, so streaming the name is what shows which row broke.
  for (const auto& c : cases) EXPECT_EQ(user_sentence(c.error), c.sentence) << c.name;
}

}  // namespace
}  // namespace halcyra::audio
