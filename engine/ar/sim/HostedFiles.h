#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ar/sim/World.h"

namespace engine::sim {

// Serves a world's hosted files over TLS on 127.0.0.1 (a port the system picks) with a key and self-signed
// certificate made at start for the files' hosts, so the app fetches them the way it fetches a real model.
// A request for a host and path the world does not list answers 404. Stops on destruction.
class HostedFiles {
 public:
  // Reads every file (beside the world file, then in the packaged worlds folder) and starts serving. Throws
  // WorldError naming the entry for a file that cannot be read, std::runtime_error when the server cannot start.
  explicit HostedFiles(const World& world);
  ~HostedFiles();
  HostedFiles(const HostedFiles&) = delete;
  HostedFiles& operator=(const HostedFiles&) = delete;

  int port() const;
  // The certificate in PEM form: the only one a client should trust for these hosts.
  const std::string& certificatePem() const;
  // The hosts served, without repeats.
  std::vector<std::string> hosts() const;
  // Requests answered so far (any status), for tests and the log.
  int requestCount() const;

  // Serves the world's files and points the app's HTTP client at them for this run (engine/net's loopback hosts).
  // Null when the world hosts nothing.
  static std::unique_ptr<HostedFiles> StartFor(const World& world);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::sim
