#include "http/curl.h"

#include <dlfcn.h>

#include <string>

#include "error/fatal.h"

namespace halcyra::http {

namespace {

// The library of the version built against; it stays loaded for the life of the process.
constexpr const char* LIBRARY = "libcurl.so.4";

Curl load() {
  void* library = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) fatal(std::string("loading libcurl: ") + dlerror());
  auto find = [library]<typename F>(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function) fatal(std::string("loading libcurl: no function ") + name);
  };
  Curl c{};
#define HALCYRA_FIND(name) find(c.name, "curl_" #name);
  HALCYRA_CURL_FUNCTIONS(HALCYRA_FIND)
#undef HALCYRA_FIND
  decltype(&::curl_global_init) global_init = nullptr;
  find(global_init, "curl_global_init");
  if (global_init(CURL_GLOBAL_ALL) != CURLE_OK) fatal("initialising libcurl");
  return c;
}

}  // namespace

const Curl& curl_library() {
  static const Curl loaded = load();
  return loaded;
}

}  // namespace halcyra::http
