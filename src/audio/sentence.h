#pragma once
// How a stream failure reads to the user.

#include <string>

#include "error/error.h"

namespace halcyra::audio {

// A stream failure worded for the user: the HTTP status, time-out and connection sentences
// for client errors, else the outermost message capitalised with a full stop.
std::string user_sentence(const Error& error);

}  // namespace halcyra::audio
