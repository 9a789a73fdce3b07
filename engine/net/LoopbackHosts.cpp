/*
 * Keeps a process-wide table of host names under .test that are served on a local port, with the
 * certificate to expect there. Set checks its input and swaps in a whole new table, Clear drops
 * it, and Find looks up one host and port. A mutex guards just the pointer to the table.
 */
#include "engine/net/LoopbackHosts.h"

#include <cctype>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

namespace engine::net {

namespace {

// Not modified once published, so readers may use it without the lock.
struct Table {
  std::set<std::string> hosts;
  LoopbackHosts::Route route;
};

// Never destroyed: the simulator's server, itself a static, clears the table when it goes at exit.
std::mutex& Mutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::shared_ptr<const Table>& Current() {
  static auto* table = new std::shared_ptr<const Table>;
  return *table;
}

}  // namespace

bool LoopbackHosts::IsTestHost(std::string_view host) {
  constexpr std::string_view suffix = ".test";
  if (host.size() <= suffix.size() || !host.ends_with(suffix)) return false;
  for (char c : host)
    if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' ||
          c == '.'))
      return false;
  return host.front() != '.' && host.find("..") == std::string_view::npos;
}

void LoopbackHosts::Set(const std::vector<std::string>& hosts, int port, std::string certificatePem) {
  // Built and checked before the lock is taken, so an exception leaves the previous table in
  // force.
  auto table = std::make_shared<Table>();
  for (const std::string& h : hosts) {
    if (!IsTestHost(h)) throw std::invalid_argument("not a lower-case host under .test: " + h);
    table->hosts.insert(h);
  }
  if (port < 1 || port > 65535) throw std::invalid_argument("port out of range: " + std::to_string(port));
  if (certificatePem.empty()) throw std::invalid_argument("no certificate");
  table->route = {port, std::move(certificatePem)};
  std::lock_guard lock(Mutex());
  Current() = std::move(table);
}

void LoopbackHosts::Clear() {
  std::lock_guard lock(Mutex());
  Current().reset();
}

std::optional<LoopbackHosts::Route> LoopbackHosts::Find(std::string_view host, std::string_view port) {
  // An empty port stands for the https default, 443.
  if (!port.empty() && port != "443") return std::nullopt;
  std::shared_ptr<const Table> table;
  {
    std::lock_guard lock(Mutex());
    // The copied pointer keeps the table alive if Set or Clear replaces it during the lookup.
    table = Current();
  }
  if (!table || !table->hosts.contains(std::string(host))) return std::nullopt;
  return table->route;
}

}  // namespace engine::net
