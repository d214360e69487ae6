/*
 * Checks how Error chains messages and kinds. full() joins every message, outermost first, with ":
 * ", and message() gives only the outermost. context() and caused_by() keep the outer kind and
 * HTTP status. into_io() makes the kind IoOther and the status 0, while has_cause still finds the
 * earlier kinds.
 */
#include "error/error.h"

#include <gtest/gtest.h>

namespace halcyra {
namespace {

TEST(Error, ChainPrintsOuterFirst) {
  Error e = Error::other("cause").context("inner").context("outer");
  EXPECT_EQ(e.full(), "outer: inner: cause");
  EXPECT_EQ(e.message(), "outer");
  EXPECT_EQ(e.kind(), Error::Kind::Other);
}

TEST(Error, ContextKeepsTheKindOfTheError) {
  Error e = Error::http_status(404, "404 Not Found").context("reading stream");
  EXPECT_EQ(e.kind(), Error::Kind::HttpStatus);
  EXPECT_EQ(e.http_status(), 404);
}

TEST(Error, IntoIoRetypesButKeepsTheCauseFindable) {
  Error e = Error(Error::Kind::HttpTimeout, "operation timed out")
                .caused_by(Error(Error::Kind::HttpConnect, "refused"))
                .into_io()
                .context("loading segment");
  EXPECT_EQ(e.kind(), Error::Kind::IoOther);
  EXPECT_EQ(e.http_status(), 0);
  EXPECT_TRUE(e.has_cause(Error::Kind::HttpTimeout));
  EXPECT_TRUE(e.has_cause(Error::Kind::HttpConnect));
  // into_io adds no message of its own to the chain.
  EXPECT_EQ(e.full(), "loading segment: operation timed out: refused");
}

TEST(Error, CausedByAppendsTheWholeChain) {
  Error e = Error::io("bad body").caused_by(Error::other("x").context("y"));
  EXPECT_EQ(e.full(), "bad body: y: x");
  EXPECT_EQ(e.kind(), Error::Kind::IoOther);
}

}  // namespace
}  // namespace halcyra
