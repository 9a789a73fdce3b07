#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/tasks/Task.h"
#include "engine/ui/Canvas.h"

namespace quillora {

// Takes one picture of the AR view and saves it as PNG into the gallery album "Quillora": the whole screen at
// the end of the frame when the caption canvas is an overlay, else the AR camera rendered into a texture.
class RuntimeScreenShot : public engine::Behaviour {
 public:
  static constexpr const char* kAlbum = "Quillora";
  static constexpr const char* kDeniedWarning = "Faild to save image: Permission Denied";

  engine::Ref<engine::Camera> ArCam;
  // Plays the shutter sound; none on a device without one.
  std::function<void()> shutterSound;
  engine::Ref<engine::Canvas> screenShotCanvas;  // may be absent

  void CaptureScreen(std::function<void()> beforeAction, std::function<void()> afterAction);
  void Prepare(const std::function<void()>& action);
  void Cleanup(const std::function<void()>& action);
  void saveScreenShot(const std::vector<uint8_t>& bytes);
  // "Quillora_" + local time as yyyyMMddHHmmssfff + ".png".
  static std::string FileNameAt(std::chrono::system_clock::time_point when);
  // Editor set-up: the canvas on this object.
  void Reset();

 private:
  engine::Task<void> CaptureScreenByScreen(std::function<void()> beforeAction, std::function<void()> afterAction);
  void CaptureScreenByCamera(const std::function<void()>& beforeAction, const std::function<void()>& afterAction);
};

}  // namespace quillora
