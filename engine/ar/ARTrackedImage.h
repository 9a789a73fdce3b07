#pragma once

#include "engine/ar/ARTrackable.h"
#include "engine/ar/XRReferenceImageLibrary.h"

namespace engine {

// A print the platform recognised: the picture lies in the transform's local X-Z plane, normal local +Y.
class ARTrackedImage : public ARTrackable {
 public:
  const XRReferenceImage& referenceImage() const { return referenceImage_; }
  // Physical width and height in metres, as the reference entry gives them.
  Vector2 size() const { return size_; }
  Vector2 extents() const { return size_ * 0.5f; }

  void SetImageData(XRReferenceImage reference, Vector2 size) {
    referenceImage_ = std::move(reference);
    size_ = size;
  }

 private:
  XRReferenceImage referenceImage_;
  Vector2 size_;
};

}  // namespace engine
