#pragma once
// One error value for the whole program: a message, a chain of causes and context
// phrases, and a kind that callers branch on.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace halcyra {

class Error {
 public:
  enum class Kind {
    Other,
    HttpStatus,       // the server answered 400..599; `http_status()` has the code
    HttpTimeout,      // no answer, or no next part of the body, within the time-out
    HttpConnect,      // the connection could not be made (DNS, refused, TLS)
    HttpOther,        // any other HTTP client failure (bad URL, scheme refused, redirects)
    IoUnexpectedEnd,  // a byte stream ended before its declared or required end
    IoOther,          // any other read failure, also one that wraps an HTTP error
    Stopped,          // the work was stopped on request; never reported to the user
  };

  // One link of the chain, outermost first. A context phrase has `is_context` set and
  // keeps the kind of the error it wraps.
  struct Frame {
    std::string text;
    Kind kind = Kind::Other;
    bool is_context = false;
    int http_status = 0;
    bool shadowed = false;  // its text is the one of the frame above; printed once
  };

  Error(Kind kind, std::string message);
  static Error other(std::string message) { return {Kind::Other, std::move(message)}; }
  static Error io(std::string message) { return {Kind::IoOther, std::move(message)}; }
  static Error unexpected_end(std::string message) {
    return {Kind::IoUnexpectedEnd, std::move(message)};
  }
  static Error stopped(std::string message) { return {Kind::Stopped, std::move(message)}; }
  static Error http_status(int code, std::string message);

  // Adds an outer context phrase: "reading stream" over "timed out".
  Error context(std::string phrase) &&;
  Error context(std::string phrase) const&;

  // Adds `cause` below this error: this error's text is printed first, then the cause's chain.
  Error caused_by(Error cause) &&;

  // This error wrapped in an I/O error with the same text, the way a body read failure
  // carries the client error that made it: `kind()` becomes IoOther, `has_cause` still
  // finds the wrapped kind, and the text is printed once.
  Error into_io() &&;

  // The kind of the error itself under its context phrases.
  Kind kind() const;
  // The HTTP status code when `kind()` is HttpStatus, else 0.
  int http_status() const;
  // True when any link of the chain, context phrases aside, has this kind.
  bool has_cause(Kind kind) const;

  // The outermost text alone (a context phrase, or the error's own message).
  const std::string& message() const { return frames_.front().text; }
  // The whole chain: "outer: inner: cause".
  std::string full() const;
  const std::vector<Frame>& frames() const { return frames_; }

 private:
  explicit Error(std::vector<Frame> frames) : frames_(std::move(frames)) {}
  std::vector<Frame> frames_;  // never empty
};

template <typename T>
using Result = std::expected<T, Error>;

// Shorthand for the failing branch: `return fail(Error::io("..."));`
inline std::unexpected<Error> fail(Error error) {
  return std::unexpected(std::move(error));
}

}  // namespace halcyra
