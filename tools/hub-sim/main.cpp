// Demo server: the hosting-service protocol on 127.0.0.1 with two accounts and six models.
// Usage: hub-sim <Tessaline.vrm> <test-models dir>; prints the hub.json a client needs, runs until stdin closes.
#include <cstdio>
#include <iostream>
#include <string>

#include "tools/hub-sim/HubSim.h"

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
  while (std::getline(std::cin, line)) {}
  sim.Stop();
  return 0;
}
