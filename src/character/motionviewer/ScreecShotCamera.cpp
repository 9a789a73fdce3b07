/*
 * Saves what the camera has rendered when Shift+S is pressed. Update calls Capture, which counts
 * the request and launches a detached task; that task waits for the end of the frame, reads the
 * render texture back and passes the PNG bytes to WritePng. The task may outlive the component, so
 * it holds the camera and the component as Refs and tests them after the wait.
 */
#include "src/character/motionviewer/ScreecShotCamera.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Input.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"

namespace quillora {

namespace {

engine::Task<void> CaptureAtEndOfFrame(engine::Ref<engine::Camera> camera, int* pending,
                                       engine::Ref<ScreecShotCamera> self) {
  co_await engine::WaitForEndOfFrame();
  // `pending` points into the component, so it may be touched only while `self` is alive. Counting
  // down before the texture check keeps the count right when the capture is given up.
  if (self) --*pending;
  std::shared_ptr<engine::RenderTexture> rt = camera ? camera->targetTexture() : nullptr;
  if (!rt) {
    engine::Debug::LogWarning("ScreecShotCamera: the camera renders into no render texture");
    co_return;
  }
  // The active render texture is shared state and ReadPixels reads from it, so the previous one is
  // put back afterwards.
  auto previous = engine::RenderTexture::active();
  engine::RenderTexture::setActive(rt);
  auto tex = engine::Texture2D::Create(rt->width(), rt->height(), engine::TextureFormat::ARGB32, false);
  tex->ReadPixels(engine::Rect(0, 0, static_cast<float>(rt->width()), static_cast<float>(rt->height())), 0, 0);
  tex->Apply();
  engine::RenderTexture::setActive(previous);
  const std::string path =
      ScreecShotCamera::WritePng(ScreecShotCamera::ScreenShotFolder(), std::time(nullptr), tex->EncodeToPNG());
  if (!path.empty()) engine::Debug::Log("ScreecShotCamera: saved " + path);
}

}  // namespace

std::string ScreecShotCamera::ScreenShotFolder() {
  return engine::Application::persistentDataPath() + "/../ScreenShots/";
}

std::string ScreecShotCamera::UniqueFileName(const std::string& folder, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  std::string name = std::string(stamp) + ".png";
  std::error_code ec;
  // If the existence check itself fails it yields false and the loop ends; WriteNew still refuses
  // a taken name.
  for (int i = 1; std::filesystem::exists(std::filesystem::path(folder) / name, ec); ++i)
    name = fmt::format("{}_{}.png", stamp, i);
  return name;
}

std::string ScreecShotCamera::WritePng(const std::string& folder, std::time_t when, const std::vector<uint8_t>& png) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The error code is tested, not the return value, because create_directories also returns false
  // when the folder already exists.
  if (ec) {
    engine::Debug::LogError("ScreecShotCamera: cannot create " + folder + ": " + ec.message());
    return {};
  }
  const std::string path = (std::filesystem::path(folder) / UniqueFileName(folder, when)).string();
  // Whole or not at all, and never over a picture that took the name in the meantime.
  std::string error;
  if (!engine::AtomicFile::WriteNew(path, png, &error)) {
    engine::Debug::LogError("ScreecShotCamera: cannot write " + path + ": " + error);
    return {};
  }
  return path;
}

void ScreecShotCamera::Start() { camera_ = GetComponent<engine::Camera>(); }

void ScreecShotCamera::Update() {
  // GetKeyDown is true just in the frame S goes down, so holding the keys gives one capture.
  if (engine::Input::GetKey(engine::KeyCode::LeftShift) && engine::Input::GetKeyDown(engine::KeyCode::S)) Capture();
}

void ScreecShotCamera::Capture() {
  ++pending_;
  ++captures_;
  CaptureAtEndOfFrame(camera_, &pending_, engine::Ref<ScreecShotCamera>(this)).Forget();
}

}  // namespace quillora
