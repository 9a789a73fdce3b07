#pragma once

#include <string>
#include <vector>

namespace quillora {

struct AppOptions {
  bool headless = false;
  int frames = 0;       // 0: until closed (window) or the headless default
  std::string capture;  // PNG of the final frame
  int width = 0;        // 0: the simulated device's screen; the AR view takes it as the portrait size
  int height = 0;
  float dpi = -1;                              // negative: the simulated device's
  std::string world;                           // empty: the packaged room
  std::string language;                        // overrides the system language when set
  unsigned seed = 0;                           // 0: seeded from the clock
  std::string scene = "ar";                    // "ar": the AR view; "lit": the renderer's still life
  bool debugUi = false;                        // the debug line and the QR tracker's overlay stay shown
  std::string model;                           // scripted runs load this VRM file in place of the built-in avatar
  std::vector<std::string> taps, keys, types;  // scripted input, WHAT@SECONDS each
  std::string uiDump;                          // JSON of the visible controls, written at exit
};

// Creates the main scene's objects and components and sets what a scene file would hold.
// False, with the reason in the log, when the scene cannot be built (e.g. a bad world file).
bool BuildMainScene(const AppOptions& options);

}  // namespace quillora
