#include <CLI/CLI.hpp>

#include "engine/core/Debug.h"

int main(int argc, char** argv) {
  CLI::App cli{"Quillora: a living avatar in an augmented-reality view"};
  bool headless = false;
  int frames = 0;
  cli.add_flag("--headless", headless, "Run without a window");
  cli.add_option("--frames", frames, "Frames to run before quitting (0: until closed; headless default 120)");
  CLI11_PARSE(cli, argc, argv);
  engine::Debug::Log("Quillora starting");
  return 0;
}
