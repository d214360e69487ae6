/*
 * Builds errors as a vector of frames, outermost first. A context phrase is inserted at the front
 * and copies the inner kind and status. Causes are appended at the back, and the queries either
 * read the front frame or scan the chain.
 */
#include "error/error.h"

namespace halcyra {

Error::Error(Kind kind, std::string message) : frames_{Frame{std::move(message), kind, false, 0}} {}

Error Error::http_status(int code, std::string message) {
  Error e(Kind::HttpStatus, std::move(message));
  e.frames_.front().http_status = code;
  return e;
}

Error Error::context(std::string phrase) && {
  const Frame& inner = frames_.front();
  frames_.insert(frames_.begin(), Frame{std::move(phrase), inner.kind, true, inner.http_status});
  return std::move(*this);
}

Error Error::context(std::string phrase) const& {
  return Error(*this).context(std::move(phrase));
}

Error Error::caused_by(Error cause) && {
  for (Frame& f : cause.frames_) frames_.push_back(std::move(f));
  return std::move(*this);
}

Error Error::into_io() && {
  auto own = frames_.begin();
  while (own != frames_.end() - 1 && own->is_context) ++own;
  Frame io{own->text, Kind::IoOther, false, 0};
  own->shadowed = true;
  own = frames_.insert(own, std::move(io));
  for (auto f = frames_.begin(); f != own; ++f) {
    f->kind = Kind::IoOther;
    f->http_status = 0;
  }
  return std::move(*this);
}

Error::Kind Error::kind() const {
  return frames_.front().kind;
}

int Error::http_status() const {
  return frames_.front().http_status;
}

bool Error::has_cause(Kind kind) const {
  for (const Frame& f : frames_)
    if (!f.is_context && f.kind == kind) return true;
  return false;
}

std::string Error::full() const {
  std::string out;
  for (const Frame& f : frames_) {
    if (f.shadowed) continue;
    if (!out.empty()) out += ": ";
    out += f.text;
  }
  return out;
}

}  // namespace halcyra
