#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::net {

// Host names that this run serves itself on loopback (a simulated world's hosted files): an https request to
// one of them connects to 127.0.0.1 at the table's port and trusts nothing but the table's certificate. Every
// other request is untouched. Names must lie under the reserved ".test" domain, so that no real host can be
// taken over. Held in memory only; safe on any thread.
class LoopbackHosts {
 public:
  struct Route {
    int port = 0;
    std::string certificatePem;
  };

  // Replaces the table. Throws std::invalid_argument for a name outside ".test", a port outside 1..65535 or an
  // empty certificate; the table is then unchanged.
  static void Set(const std::vector<std::string>& hosts, int port, std::string certificatePem);
  static void Clear();
  // The route of an https URL's host on the default port; none for anything else.
  static std::optional<Route> Find(std::string_view host, std::string_view port);
  static bool IsTestHost(std::string_view host);
};

}  // namespace engine::net
