#include "support/local_hosts.h"

#include <stdexcept>

#include "support/private_network.h"

namespace halcyra::test_support {

std::string host_of(const Request& request) {
  std::string host = request.header("Host").value_or("");
  // "img.example.org:443" gives "img.example.org". With no colon, find returns npos and substr
  // keeps the whole text. A missing Host gives "".
  return host.substr(0, host.find(':'));
}

LocalHosts::LocalHosts(const std::map<std::uint16_t, std::set<std::string>>& names_by_port) {
  std::string names = "127.0.0.1 localhost";
  std::string certificates;
  for (const auto& [port, names_here] : names_by_port) {
    // Ports are map keys, so each gets one server. The servers stay owned by servers_ while their
    // certificates are gathered.
    auto& server = *servers_
                        .emplace(port, std::make_unique<HttpServer>(HttpServer::Options{
                                           .tls = HttpServer::Tls::SelfSigned,
                                           .port = port,
                                           .host_names = {names_here.begin(), names_here.end()}}))
                        .first->second;
    for (const std::string& name : names_here) names += " " + name;
    certificates += server.certificate_pem();
  }
  overlay_file("/etc/hosts", names + "\n::1 localhost\n");
  overlay_file("/etc/ssl/certs/ca-certificates.crt", certificates);
  overlay_file("/etc/resolv.conf", "nameserver 127.0.0.1\n");
}

HttpServer& LocalHosts::server(std::uint16_t port) const {
  const auto found = servers_.find(port);
  if (found == servers_.end()) throw std::logic_error("LocalHosts: no server on that port");
  return *found->second;
}

std::vector<Request> LocalHosts::requests(std::string_view host, std::string_view path) const {
  std::vector<Request> out;
  // Results come in port order, then in each server's own order.
  for (const auto& [port, server] : servers_)
    for (const Request& r : server->requests())
      if (host_of(r) == host && (path.empty() || r.path() == path)) out.push_back(r);
  return out;
}

}  // namespace halcyra::test_support
