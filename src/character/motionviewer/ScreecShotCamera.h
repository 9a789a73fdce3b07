#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"

namespace quillora {

// Developer tool: Shift+S (Shift held first) saves the camera's render texture as a PNG under "ScreenShots"
// beside the app's data folder, at the end of the frame.
class ScreecShotCamera : public engine::Behaviour {
 public:
  engine::Camera* camera() const { return camera_.get(); }
  int pendingCaptures() const { return pending_; }
  // Captures started since creation.
  int captureCount() const { return captures_; }

  // The folder captures go to (made when missing by WritePng).
  static std::string ScreenShotFolder();
  // "yyyy-MM-dd_HH-mm-ss.png" in local time; a second capture in the same second gets "_1", then "_2", ...
  // so an earlier file is never replaced.
  static std::string UniqueFileName(const std::string& folder, std::time_t when);
  // Writes the bytes into `folder` (created when missing) under a unique name; the path, or empty on failure.
  static std::string WritePng(const std::string& folder, std::time_t when, const std::vector<uint8_t>& png);

  void Start() override;
  void Update() override;

 private:
  void Capture();

  engine::Ref<engine::Camera> camera_;
  int pending_ = 0;
  int captures_ = 0;
};

}  // namespace quillora
