#pragma once

#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace quillora {

// Shows a slider's value as text: prefix + (scale × value) in a standard numeric format + suffix.
class SliderValueToText : public engine::Behaviour {
 public:
  engine::Ref<engine::Text> text;
  std::string prefix;
  std::string suffix;
  float scale = 1;
  std::string format = "f2";

  void SetValue(float v);

  // A standard numeric format string ("F2", "N0", "E3", "G"; case of the letter as given); nullopt when the
  // format is not one of these.
  static std::optional<std::string> FormatNumber(double value, const std::string& format);
};

}  // namespace quillora
