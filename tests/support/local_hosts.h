#pragma once
// Real host names answered on this machine: inside a private network (enter_private_network
// first), one TLS server per port answers for its names, the hosts file points every one of
// them at 127.0.0.1, the CA bundle holds only the servers' own certificates, and any other name
// fails at once instead of waiting for a name server.
//
//   LocalHosts hosts({{443, {"stream.example.org", "img.example.org"}}});
//   hosts.server(443).route("/aac", Reply::ok("..."));
//   hosts.requests("img.example.org", "/logo.png");

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/http_server.h"

namespace halcyra::test_support {

// The host name a request was sent to, without its port.
std::string host_of(const Request& request);

class LocalHosts {
 public:
  // Starts the servers and overlays the system files; throws std::runtime_error on failure.
  explicit LocalHosts(const std::map<std::uint16_t, std::set<std::string>>& names_by_port);

  // The server on `port`, one of those given.
  HttpServer& server(std::uint16_t port) const;
  // The requests made to `host` for `path` (every path when empty), on any port.
  std::vector<Request> requests(std::string_view host, std::string_view path = {}) const;

 private:
  std::map<std::uint16_t, std::unique_ptr<HttpServer>> servers_;
};

}  // namespace halcyra::test_support
