#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/qr/QrTypes.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Task.h"

namespace quillora {

// Draws a decoded QR symbol again as a clean texture: the same text, version, level and mask, one segment,
// `scale` pixels a module, no quiet zone.
class QRCodeEncoder {
 public:
  // The texture made by the latest call; every call makes a new one, owned by the caller.
  std::shared_ptr<engine::Texture2D> resultTexture;

  // A version outside 1..40 or a mask outside 0..7 is left to the writer; no level means L. Call on the main
  // thread; the task completes there with an RGBA32 texture of (modules × scale)² pixels showing the symbol
  // upright. Faults when the text does not fit or is empty, or for a scale below 1.
  engine::Task<std::shared_ptr<engine::Texture2D>> CreateQRCodeImageTexture(
      std::string text, int qrCodeVersion, std::optional<engine::qr::ErrorCorrectionLevel> errorCorrectionLevel,
      int maskPattern, int scale);
};

}  // namespace quillora
