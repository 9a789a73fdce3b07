#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/qr/QrTypes.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Task.h"

namespace quillora {

// Finds and decodes every QR code of a camera texture off the main thread: the pixels are copied on the main
// thread, the reader runs on a worker.
class QRCodeDecoder {
 public:
  // A decoded symbol's text and the facts about its encoding needed to draw it again. Compared by value over
  // all six fields; the key of the QR tracker's records.
  struct QRCodeContents {
    std::string text;
    int qrCodeVerstion = 0;
    engine::qr::ErrorCorrectionLevel errorCorrectionLevel = engine::qr::ErrorCorrectionLevel::L;
    int maskPattern = 0;
    // The reader's flag: false when it read the symbol through its mirror image (a print seen from the front in
    // a camera texture, whose rows run bottom first), true when it read it directly.
    bool isMirrored = false;
    std::vector<engine::qr::SegmentMode> modeNameList;

    bool operator==(const QRCodeContents& o) const;
    bool operator!=(const QRCodeContents& o) const { return !(*this == o); }
    size_t GetHashCode() const;
  };

  struct QRCodeResult {
    int64_t timestamp = 0;  // 100-nanosecond ticks; not used by the app
    // Finder centres bottom-left, top-left, top-right in the texture's pixels (x the column, y the stored row),
    // then the alignment centre the reader used, when there is one.
    std::vector<engine::Vector2> positions;
    QRCodeContents qrCodeContents;
    // The data as stored and its ECI designator, for a redraw that matches the print bit for bit.
    std::vector<uint8_t> bytes;
    std::optional<uint32_t> eci;
  };

  // Texture formats the reader takes, with their pixel layout.
  static const std::map<engine::TextureFormat, engine::qr::PixelLayout>& CorrespondFormat();

  // Every symbol of `texture` (RGBA32 or RGB24, CPU-readable), or none when no symbol decodes. Call on the main
  // thread; only this call's first step reads the texture, so the engine may overwrite it afterwards. Results
  // arrive on the main thread, except none, which arrives on the worker thread: a caller must then not touch
  // the scene. Failures (another format, unreadable pixels) fault the task.
  engine::Task<std::optional<std::vector<QRCodeResult>>> DecodeQRCode(std::shared_ptr<engine::Texture2D> texture);
};

using QRCodeContents = QRCodeDecoder::QRCodeContents;
using QRCodeResult = QRCodeDecoder::QRCodeResult;

}  // namespace quillora

template <>
struct std::hash<quillora::QRCodeDecoder::QRCodeContents> {
  size_t operator()(const quillora::QRCodeDecoder::QRCodeContents& c) const noexcept { return c.GetHashCode(); }
};
