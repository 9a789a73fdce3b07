#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/qr/QrTypes.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Task.h"

namespace quillora {

// Draws a decoded QR symbol again as a clean texture: the same text, version, level and mask, one segment,
// `scale` pixels a module, no quiet zone.
class QRCodeEncoder {
 public:
  // What a read symbol stored, so that its redraw writes the same bits: its one data segment's mode, the bytes of a
  // byte segment (UTF-8 stays UTF-8) and its ECI designator.
  struct StoredData {
    engine::qr::SegmentMode mode = engine::qr::SegmentMode::Byte;
    std::vector<uint8_t> bytes;
    std::optional<uint32_t> eci;
  };

  // The texture made by the latest call; every call makes a new one, owned by the caller.
  std::shared_ptr<engine::Texture2D> resultTexture;

  // A version outside 1..40 or a mask outside 0..7 is left to the writer; no level means L. Call on the main
  // thread; the task completes there with an RGBA32 texture of (modules × scale)² pixels showing the symbol
  // upright. Faults when the text does not fit or is empty, or for a scale below 1.
  engine::Task<std::shared_ptr<engine::Texture2D>> CreateQRCodeImageTexture(
      std::string text, int qrCodeVersion, std::optional<engine::qr::ErrorCorrectionLevel> errorCorrectionLevel,
      int maskPattern, int scale, std::optional<StoredData> stored = std::nullopt);
};

}  // namespace quillora
