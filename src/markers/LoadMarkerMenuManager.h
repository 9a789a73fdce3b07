#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "src/markers/QRCodeTracker.h"

namespace quillora {

// The form through which the user adds an image marker by hand: the picture's URL, the model that stands on
// it and the picture's printed width. Swaps itself with the hint popup.
class LoadMarkerMenuManager : public engine::Behaviour {
 public:
  engine::Ref<engine::InputField> modelURLInputField;
  engine::Ref<engine::InputField> markerURLInputField;
  engine::Ref<engine::InputField> physicalWidthSizeInputField;  // millimetres
  engine::Ref<engine::Button> loadMarkerButton;
  engine::Ref<QRCodeTracker> qrCodeTracker;
  engine::Ref<engine::GameObject> HintPopupMenuRoot;
  engine::Ref<engine::GameObject> LoadMarkerMenuRoot;

  void OnLoadModelButton();
  void ShowLoadMarkerMenu();
  void HideLoadMarkerMenu();

  // A well-formed absolute URI: a scheme and a body, nothing in it that would need escaping.
  static bool verifyURL(std::string_view url);
  // A decimal number; none for anything else, and for infinities and NaN, which no width can be.
  static std::optional<float> ParseWidth(std::string_view text);
};

}  // namespace quillora
