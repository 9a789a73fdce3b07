#pragma once

#include <string>

namespace quillora {

struct AppOptions {
  bool headless = false;
  int frames = 0;            // 0: until closed (window) or the headless default
  std::string capture;       // PNG of the final frame
  int width = 720;
  int height = 1280;
  float dpi = 320;
  std::string world;
  std::string language;      // overrides the system language when set
  unsigned seed = 0;         // 0: seeded from the clock
};

// Creates the main scene's objects and components and sets what a scene file would hold.
void BuildMainScene(const AppOptions& options);

}  // namespace quillora
