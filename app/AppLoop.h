#pragma once

#include "app/SceneBuilder.h"

namespace quillora {

// Opens the display, builds the scene and runs frames until the frame budget is spent or the user quits.
// Returns the process exit code.
int RunApp(const AppOptions& options);

}  // namespace quillora
