#pragma once

#include <memory>
#include <string>

#include "src/markers/QRCodeDecoder.h"

namespace quillora {

// What a QR code or image marker asks to load. Identity is by object: every event of one code or marker carries
// the same object, and the model loader keys its downloads by it, so implementations define no equality.
class IModelLoadingInfo {
 public:
  virtual ~IModelLoadingInfo() = default;
  virtual const std::string& ModelURI() const = 0;
};

using ModelLoadingInfoPtr = std::shared_ptr<IModelLoadingInfo>;

// An image marker's info: the model URI given with the marker.
class ModelLoadingInfo : public IModelLoadingInfo {
 public:
  explicit ModelLoadingInfo(std::string modelURI) : modelURI(std::move(modelURI)) {}
  const std::string& ModelURI() const override { return modelURI; }

  std::string modelURI;
};

// A QR code's info: the whole decoded text is the model URI.
class ModelLoadingInfoFromQRCodeContents : public IModelLoadingInfo {
 public:
  explicit ModelLoadingInfoFromQRCodeContents(QRCodeContents contents) : qrCodeContents(std::move(contents)) {}
  const std::string& ModelURI() const override { return qrCodeContents.text; }
  const QRCodeContents& Contents() const { return qrCodeContents; }

  QRCodeContents qrCodeContents;
};

}  // namespace quillora
