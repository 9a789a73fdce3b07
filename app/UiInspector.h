#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace engine {
class GameObject;
}

namespace quillora {

// What a person sees of one control or text on the screen.
struct UiControl {
  std::string name;  // the object's name
  std::string type;  // "Button", "Toggle", "Slider", "InputField", "Dropdown", "Scrollbar", "Selectable" or "Text"
  std::string text;  // a control's first visible label, or the text itself
  std::vector<std::string> texts;  // every visible text of the control, in hierarchy order
  engine::Rect rect;  // screen pixels, origin at the top left as in a capture; clipped by the masks above it
  bool interactable = false;
  engine::GameObject* object = nullptr;
  int canvasOrder = 0;  // sorting order of the root canvas it is drawn on
};

// Reads the UI as drawn this frame: for scripted taps by label, the exit dump and layout checks.
class UiInspector {
 public:
  // Every visible control (active, enabled, on an enabled canvas, not faded out, not masked away), then every
  // visible text that is not a control's label, in hierarchy order.
  static std::vector<UiControl> ActiveControls();
  // The centre, in screen pixels from the bottom left, of the visible control whose text is `label`
  // (an interactable one first), or whose object is named so.
  static std::optional<engine::Vector2> LabelCentre(const std::string& label);
  static nlohmann::json Dump();
  // Drawn at all: every canvas above is enabled and no group fades it out. The root canvas's order on success.
  static bool Drawn(const engine::GameObject* go, int* order);
  // False, with the reason in the log, when the file cannot be written.
  static bool WriteDump(const std::string& path);
};

}  // namespace quillora
