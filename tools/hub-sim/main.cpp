// Demo server: the hosting-service protocol on 127.0.0.1 with two accounts and six models.
// Usage: hub-sim <Tessaline.vrm> <test-models dir>; prints the hub.json a client needs, runs until stdin closes.
// Lines on stdin make it misbehave, to see what a person sees on a bad network:
//   fault <path prefix> <status> | drop | stall <seconds>   (every request under the prefix until cleared)
//   clear
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/hub-sim/HubSim.h"

namespace {

// One stdin command; false (with a word on stderr) when it is not one.
bool Command(hubsim::HubSim& sim, const std::string& line) {
  std::istringstream in(line);
  std::string verb, prefix, kind;
  in >> verb;
  if (verb.empty()) return true;
  if (verb == "clear") {
    sim.ClearFaults();
    return true;
  }
  if (verb != "fault" || !(in >> prefix >> kind) || prefix.front() != '/') return false;
  if (kind == "drop") {
    sim.SetFault(prefix, hubsim::Fault::Of(hubsim::Fault::Kind::DropMidBody, 100000));
  } else if (kind == "stall") {
    double seconds = 0;
    if (!(in >> seconds) || seconds <= 0) return false;
    sim.SetFault(prefix, hubsim::Fault::StallFor(seconds));
  } else {
    const int status = std::atoi(kind.c_str());
    if (status < 400 || status > 599) return false;
    sim.SetFault(prefix, hubsim::Fault::StatusOf(status));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <avatar.vrm> <test-models dir>\n", argv[0]);
    return 2;
  }
  hubsim::HubSim sim;
  sim.AddDefaultData(argv[1], argv[2]);
  if (!sim.Start()) {
    std::fprintf(stderr, "hub-sim: cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::cout << sim.ClientConfig().dump(2) << std::endl;
  std::cerr << "hub-sim listening on " << sim.baseUrl() << "; close stdin to stop" << std::endl;
  std::string line;
  while (std::getline(std::cin, line))
    if (!Command(sim, line)) std::cerr << "hub-sim: not a command: " << line << std::endl;
  sim.Stop();
  return 0;
}
