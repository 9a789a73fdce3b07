#include <CLI/CLI.hpp>

#include <regex>

#include "app/AppLoop.h"

int main(int argc, char** argv) {
  quillora::AppOptions options;
  std::string size;
  CLI::App cli{"Quillora: a living avatar in an augmented-reality view"};
  cli.add_flag("--headless", options.headless, "Run without a window (the default when no display is present)");
  cli.add_option("--frames", options.frames, "Frames to run before quitting (0: until closed; headless: 240)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--capture", options.capture, "Write the last frame of --frames as PNG (in a window also on F12)");
  cli.add_option("--size", size, "Screen size in pixels, WxH (default: the simulated device's)");
  cli.add_option("--dpi", options.dpi, "Screen dots per inch (0: unknown; default: the simulated device's)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--world", options.world, "Simulated AR world file (default: assets/worlds/room.json)");
  cli.add_option("--scene", options.scene, "Scene to show: ar (the AR view) or lit (a renderer still life)")
      ->check(CLI::IsMember({"ar", "lit"}));
  cli.add_option("--language", options.language, "System language, e.g. English or Japanese");
  cli.add_option("--seed", options.seed, "Random seed (0: from the clock)");
  cli.add_flag("--debug-ui", options.debugUi, "Show the debug UI: the debug line and the QR tracker's overlay");
  CLI11_PARSE(cli, argc, argv);

  if (!size.empty()) {
    std::smatch m;
    if (!std::regex_match(size, m, std::regex(R"((\d{1,5})x(\d{1,5}))")) || std::stoi(m[1]) == 0 ||
        std::stoi(m[2]) == 0) {
      std::fprintf(stderr, "--size: expected WxH, e.g. 720x1280\n");
      return 2;
    }
    options.width = std::stoi(m[1]);
    options.height = std::stoi(m[2]);
  }
  return quillora::RunApp(options);
}
