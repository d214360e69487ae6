#pragma once
// libcurl's functions that the HTTP module calls, from the library loaded and initialised at
// their first use (on whichever thread first makes a request or parses a URL) rather than
// with the program: with all that it links it is a quarter of the program's libraries, and
// loading it would delay the first frame.

#include <curl/curl.h>

namespace halcyra::http {

// Each function by its name without the "curl_" prefix.
#define HALCYRA_CURL_FUNCTIONS(X) \
  X(easy_cleanup)                 \
  X(easy_getinfo)                 \
  X(easy_init)                    \
  X(easy_pause)                   \
  X(easy_setopt)                  \
  X(easy_strerror)                \
  X(free)                         \
  X(multi_add_handle)             \
  X(multi_cleanup)                \
  X(multi_info_read)              \
  X(multi_init)                   \
  X(multi_perform)                \
  X(multi_poll)                   \
  X(multi_remove_handle)          \
  X(multi_strerror)               \
  X(slist_append)                 \
  X(slist_free_all)               \
  X(url)                          \
  X(url_cleanup)                  \
  X(url_get)                      \
  X(url_set)                      \
  X(url_strerror)

struct Curl {
#define HALCYRA_CURL_MEMBER(name) decltype(&::curl_##name) name;
  HALCYRA_CURL_FUNCTIONS(HALCYRA_CURL_MEMBER)
#undef HALCYRA_CURL_MEMBER
};

// The functions, the library loaded and initialised by the first call from any thread. A
// library that cannot be loaded ends the program: nothing here works without it.
const Curl& curl_library();

}  // namespace halcyra::http
