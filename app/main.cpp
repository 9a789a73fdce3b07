/*
 * Turns the command line into AppOptions and hands it to RunApp, whose return value becomes the
 * process's exit code. Nearly every option is bound straight to its field, so one that is not
 * given leaves that field at its default. Only the screen size goes through a string of its own,
 * because it must be split and range-checked after parsing. The app starts once all of this has
 * passed.
 */
#include <CLI/CLI.hpp>

#include <filesystem>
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
  cli.add_option("--size", size,
                 "Screen size in pixels, WxH: the phone's portrait size, either order (default: the simulated "
                 "device's); a window shows it scaled to fit");
  cli.add_option("--dpi", options.dpi, "Screen dots per inch (0: unknown; default: the simulated device's)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--world", options.world, "Simulated AR world file (default: assets/worlds/room.json)");
  cli.add_option("--scene", options.scene, "Scene to show: ar (the AR view) or lit (a renderer still life)")
      ->check(CLI::IsMember({"ar", "lit"}));
  cli.add_option("--language", options.language, "System language, e.g. English or Japanese");
  cli.add_option("--model", options.model,
                 "VRM file the scripted run loads, listed as a Models-folder file, in place of the built-in avatar")
      ->check(CLI::ExistingFile);
  cli.add_option("--tap", options.taps,
                 "Scripted tap, X,Y@SECONDS (screen pixels from the top left, as in the capture) or LABEL@SECONDS "
                 "(the visible control with that text); repeatable")
      ->take_all();
  cli.add_option("--key", options.keys, "Scripted key press, NAME@SECONDS (escape, return, f12, a, ...); repeatable")
      ->take_all();
  cli.add_option("--type", options.types, "Scripted typing into the focused field, TEXT@SECONDS; repeatable")
      ->take_all();
  cli.add_option("--ui-dump", options.uiDump,
                 "At exit, write every visible control's name, text, screen rectangle (top-left origin) and "
                 "interactable flag as JSON (a window also refreshes it each second)");
  cli.add_option("--seed", options.seed, "Random seed (0: from the clock)");
  cli.add_flag("--debug-ui", options.debugUi, "Show the debug UI: the debug line and the QR tracker's overlay");
  // On a parse error or --help this macro prints the message and returns from main, so nothing
  // below sees half-read options.
  CLI11_PARSE(cli, argc, argv);

  if (!size.empty()) {
    std::smatch m;
    // The whole string must match, and five digits at most keep stoi from overflowing. The order
    // matters: stoi runs only after a match has filled m. "720x1280" gives width 720 and height
    // 1280; "0x1280" and "20000x100" match the pattern but fail the range of 1 to 16384.
    if (!std::regex_match(size, m, std::regex(R"((\d{1,5})x(\d{1,5}))")) || std::stoi(m[1]) == 0 ||
        std::stoi(m[2]) == 0 || std::stoi(m[1]) > 16384 || std::stoi(m[2]) > 16384) {
      std::fprintf(stderr, "--size: expected WxH, e.g. 720x1280\n");
      return 2;
    }
    options.width = std::stoi(m[1]);
    options.height = std::stoi(m[2]);
  }
  // ExistingFile checked the path against the current directory; making it absolute here keeps it
  // pointing at the same file if that directory changes later.
  if (!options.model.empty()) options.model = std::filesystem::absolute(options.model).lexically_normal().string();
  return quillora::RunApp(options);
}
