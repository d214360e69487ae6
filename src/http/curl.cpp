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
#define HALCYRA_FIND(member) find(c.member, "curl_" #member)
  HALCYRA_FIND(easy_cleanup);
  HALCYRA_FIND(easy_getinfo);
  HALCYRA_FIND(easy_init);
  HALCYRA_FIND(easy_pause);
  HALCYRA_FIND(easy_setopt);
  HALCYRA_FIND(easy_strerror);
  HALCYRA_FIND(free);
  HALCYRA_FIND(multi_add_handle);
  HALCYRA_FIND(multi_cleanup);
  HALCYRA_FIND(multi_info_read);
  HALCYRA_FIND(multi_init);
  HALCYRA_FIND(multi_perform);
  HALCYRA_FIND(multi_poll);
  HALCYRA_FIND(multi_remove_handle);
  HALCYRA_FIND(multi_strerror);
  HALCYRA_FIND(slist_append);
  HALCYRA_FIND(slist_free_all);
  HALCYRA_FIND(url);
  HALCYRA_FIND(url_cleanup);
  HALCYRA_FIND(url_get);
  HALCYRA_FIND(url_set);
  HALCYRA_FIND(url_strerror);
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
