/*
 * Captures a screenshot, encodes it as PNG and hands it to the gallery. CaptureScreen picks one of
 * two routes: reading the finished screen at the end of the frame, or rendering the AR camera into
 * a temporary target at once. Both run Prepare, read the pixels, run Cleanup and then encode and
 * save, so the caption canvas is enabled while the picture is taken.
 */
#include "src/menu/RuntimeScreenShot.h"

#include <ctime>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Gallery.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Awaitables.h"

namespace quillora {

namespace {

std::shared_ptr<engine::Texture2D> ScreenSizedTexture() {
  return engine::Texture2D::Create(engine::Screen::width(), engine::Screen::height(), engine::TextureFormat::RGB24,
                                   false);
}

// Reads the whole active target into the texture.
void ReadActive(engine::Texture2D& texture) {
  texture.ReadPixels(engine::Rect(0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())), 0,
                     0);
  // ReadPixels fills the texture's CPU copy; Apply uploads it.
  texture.Apply();
}

}  // namespace

void RuntimeScreenShot::Reset() { screenShotCanvas = GetComponent<engine::Canvas>(); }

void RuntimeScreenShot::CaptureScreen(std::function<void()> beforeAction, std::function<void()> afterAction) {
  // An overlay canvas is drawn straight to the screen and not by a camera, so its caption has to
  // be read from the finished frame.
  if (screenShotCanvas && screenShotCanvas->renderMode == engine::RenderMode::ScreenSpaceOverlay)
    CaptureScreenByScreen(std::move(beforeAction), std::move(afterAction)).Forget();
  else
    CaptureScreenByCamera(beforeAction, afterAction);
}

void RuntimeScreenShot::Prepare(const std::function<void()>& action) {
  if (action) action();
  if (shutterSound) shutterSound();
  if (screenShotCanvas) screenShotCanvas->setEnabled(true);
}

void RuntimeScreenShot::Cleanup(const std::function<void()>& action) {
  if (screenShotCanvas) screenShotCanvas->setEnabled(false);
  if (action) action();
}

// The actions are taken by value because the caller has already returned when the frame ends.
engine::Task<void> RuntimeScreenShot::CaptureScreenByScreen(std::function<void()> beforeAction,
                                                            std::function<void()> afterAction) {
  const engine::Ref<RuntimeScreenShot> self(this);
  Prepare(beforeAction);
  co_await engine::WaitForEndOfFrame();
  // The object may have been destroyed during the wait, so it is checked before any member is used
  // again.
  if (!self) co_return;
  auto texture = ScreenSizedTexture();
  // A null target makes ReadPixels read from the screen.
  engine::RenderTexture::setActive(nullptr);
  ReadActive(*texture);
  // Runs before encoding and saving, so afterAction signals that the picture was taken, not that
  // it is stored.
  Cleanup(afterAction);
  const std::vector<uint8_t> png = texture->EncodeToPNG();
  texture.reset();
  saveScreenShot(png);
}

void RuntimeScreenShot::CaptureScreenByCamera(const std::function<void()>& beforeAction,
                                              const std::function<void()>& afterAction) {
  Prepare(beforeAction);
  auto texture = ScreenSizedTexture();
  auto target = engine::RenderTexture::Create(texture->width(), texture->height(), 24);
  if (ArCam) {
    // The camera's own target is put back after this one render, or it would go on drawing into
    // the temporary texture.
    const auto former = ArCam->targetTexture();
    ArCam->setTargetTexture(target);
    ArCam->Render();
    ArCam->setTargetTexture(former);
  }
  // The active target is global state, so the former one is restored before the temporary target
  // is released.
  const auto previous = engine::RenderTexture::active();
  engine::RenderTexture::setActive(target);
  ReadActive(*texture);
  engine::RenderTexture::setActive(previous);
  target->Release();
  target.reset();
  Cleanup(afterAction);
  const std::vector<uint8_t> png = texture->EncodeToPNG();
  texture.reset();
  saveScreenShot(png);
}

std::string RuntimeScreenShot::FileNameAt(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The remainder is negative for times before 1970, and the second step in the format call lifts
  // it back into range: -1 becomes 999.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  return fmt::format("Quillora_{:04}{:02}{:02}{:02}{:02}{:02}{:03}.png", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, (ms + 1000) % 1000);
}

void RuntimeScreenShot::saveScreenShot(const std::vector<uint8_t>& bytes) {
  const std::string name = FileNameAt(std::chrono::system_clock::now());
  const engine::GallerySaveResult result = engine::Gallery::SaveImageToGallery(bytes, kAlbum, name);
  if (result.permission() == engine::GalleryPermission::Denied) engine::Debug::LogWarning(kDeniedWarning);
}

}  // namespace quillora
