#pragma once

#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "src/menu/RuntimeScreenShot.h"
#include "src/models/IVRMItemInfo.h"

namespace quillora {

// Sets or hides the screenshot's caption (the model's name and author) and hands over to the capture.
class ScreenShotManager : public engine::Behaviour {
 public:
  engine::Ref<engine::Text> licenseText;
  engine::Ref<engine::GameObject> licenseDisplayField;
  engine::Ref<engine::Canvas> canvas;
  engine::Ref<RuntimeScreenShot> runtimeScreenShot;

  // "Model License: {name} by\u00A0{author}".
  static std::string Caption(const std::string& name, const std::string& author);

  void TakeScreenShot(quillora::IVRMItemInfo* info, std::function<void()> beforeAction,
                      std::function<void()> afterAction);
  void Awake() override;
  // Editor set-up: the caption object is the second child, the caption text the first text below.
  void Reset();
};

}  // namespace quillora
