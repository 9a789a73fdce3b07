#pragma once

namespace quillora {

// A lit still life (floor, sphere, box) before an avatar can be shown: proves the renderer end to end.
void BuildLitTestScene();

}  // namespace quillora
