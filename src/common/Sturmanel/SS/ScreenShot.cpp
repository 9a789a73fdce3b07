/*
 * Turns a hotkey or a direct call into a PNG of the finished frame. The request fixes the folder
 * and pixel format and starts CaptureAtEndOfFrame without waiting for it. That task takes the time
 * stamp, waits for the frame to end, then has WritePng read, encode and store the picture. A
 * failed read or write is reported in the log, since no caller receives a result.
 */
#include "src/common/Sturmanel/SS/ScreenShot.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Ref.h"
#include "engine/platform/Application.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"

namespace Sturmanel::SS {

namespace fs = std::filesystem;
using engine::Input;
using engine::KeyCode;

namespace {

// The finished frame as PNG bytes; empty (with the reason in the log) when the screen cannot be read.
std::vector<uint8_t> ReadScreenPng(engine::TextureFormat format) {
  const int w = engine::Screen::width(), h = engine::Screen::height();
  // With no render texture active, ReadPixels takes the screen instead of whichever target was
  // last made active.
  engine::RenderTexture::setActive(nullptr);
  auto tex = engine::Texture2D::Create(w, h, format, false);
  if (!tex || !tex->valid()) return {};
  tex->ReadPixels(engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0, false);
  return tex->EncodeToPNG();
}

void WritePng(const fs::path& folder, engine::TextureFormat format, const std::string& stamp) {
  std::vector<uint8_t> png = ReadScreenPng(format);
  // Empty covers both a texture that could not be created and an encoding that produced no bytes.
  if (png.empty()) {
    engine::Debug::LogError("ScreenShot: the screen could not be read");
    return;
  }
  std::error_code ec;
  // This overload reports through ec instead of throwing, and an existing folder is no error.
  fs::create_directories(folder, ec);
  const fs::path file = folder / (stamp + ".png");
  std::string error;
  if (!engine::AtomicFile::Write(file.string(), png, &error)) {
    engine::Debug::LogError("ScreenShot: could not write " + file.string() + ": " + error);
    return;
  }
  engine::Debug::Log("ScreenShot: " + file.string());
}

// The folder is taken by value because the coroutine outlives the call that started it; a
// reference to Update's local would dangle after the co_await.
engine::Task<void> CaptureAtEndOfFrame(fs::path folder, engine::TextureFormat format) {
  // The name is the time of the request, the picture the frame as finished.
  std::string stamp = ScreenShot::TimeStamp();
  co_await engine::WaitForEndOfFrame();
  WritePng(folder, format, stamp);
}

}  // namespace

std::string ScreenShot::TimeStamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  return fmt::format("{:%Y-%m-%d_%H-%M-%S}", fmt::localtime(now));
}

std::string ScreenShot::AlphaFolder() { return engine::Application::persistentDataPath() + "/../ScreenShots/"; }

void ScreenShot::TakeScreenShotWithAlpha() {
  engine::Forget(CaptureAtEndOfFrame(fs::path(AlphaFolder()), engine::TextureFormat::ARGB32));
}

void ScreenShot::Update() {
  // Shift only has to be held, while S and G count on the frame they go down, so holding a
  // combination gives one picture.
  if (!Input::GetKey(KeyCode::LeftShift)) return;
  if (Input::GetKeyDown(KeyCode::S)) {
    // Chosen at each key press, so a changed captureFolder applies from the next capture on.
    fs::path folder = captureFolder.empty() ? fs::current_path() : fs::path(captureFolder);
    engine::Forget(CaptureAtEndOfFrame(folder, engine::TextureFormat::RGBA32));
  }
  if (Input::GetKeyDown(KeyCode::G)) TakeScreenShotWithAlpha();
}

}  // namespace Sturmanel::SS
