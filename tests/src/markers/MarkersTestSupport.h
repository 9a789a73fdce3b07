#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/qr/QrTypes.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskScheduler.h"

namespace markerstest {

// Steps frames until the task ends. While nothing waits on the frame loop, first lets a worker finish (bounded):
// it either completes the task there or hands work back to the main thread. Frames advance only on work.
template <class T>
bool PumpUntilDone(const T& task, int maxFrames = 100) {
  using namespace std::chrono_literals;
  for (int i = 0; i < maxFrames && !task.IsCompleted(); ++i) {
    for (int spin = 0; spin < 500 && !task.IsCompleted() && engine::TaskScheduler::PendingCount() == 0; ++spin)
      engine::TaskScheduler::WaitForMainThreadWork(10ms);
    if (task.IsCompleted()) break;
    engine::PlayerLoop::Step(1);
  }
  return task.IsCompleted();
}

// An upright texture of a module matrix (texture row 0 is the symbol's bottom row), dark black, light white.
inline std::shared_ptr<engine::Texture2D> MatrixTexture(const engine::qr::QrMatrix& m, int scale, int quiet,
                                                        engine::TextureFormat format, bool mirrorX = false) {
  const int side = (m.size + 2 * quiet) * scale;
  const int bpp = engine::BytesPerPixel(format);
  std::vector<uint8_t> data(static_cast<size_t>(side * side * bpp), 255);
  for (int row = 0; row < side; ++row)
    for (int x = 0; x < side; ++x) {
      int my = (side - 1 - row) / scale - quiet, mx = (mirrorX ? side - 1 - x : x) / scale - quiet;
      bool dark = mx >= 0 && my >= 0 && mx < m.size && my < m.size && m.at(mx, my);
      for (int c = 0; c < bpp; ++c)
        data[static_cast<size_t>((row * side + x) * bpp + c)] = (c == 3) ? 255 : (dark ? 0 : 255);
    }
  return engine::Texture2D::CreateFromRawData(side, side, format, false, std::move(data));
}

}  // namespace markerstest
