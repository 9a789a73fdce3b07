/*
 * Stands in for a platform image: tests move its object with SetPose and write time and valid
 * directly. OnFinishTracking cannot be undone: from then on the name and transform are gone and
 * the image is invalid whatever valid says, while size and time still read as before.
 */
#pragma once

#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/common/IManagedTrackedImage.h"

using namespace quillora;

// A tracked image whose pose, time and validity the test sets by hand.
class FakeTrackedImage : public IManagedTrackedImage {
 public:
  explicit FakeTrackedImage(std::string name = "marker", engine::Vector2 size = {0.2f, 0.1f})
      : name_(std::move(name)), size_(size), object_(engine::GameObject::Create("image")) {}

  std::optional<std::string> imageName() const override { return finished_ ? std::nullopt : std::optional(name_); }
  // Also null once object_ refers to no object; SetPose makes no such check and needs a live one.
  engine::Transform* imageTransform() const override { return finished_ || !object_ ? nullptr : object_->transform(); }
  bool isValid() const override { return valid && !finished_; }
  engine::Vector2 imageSize() const override { return size_; }
  float lastUpdatedTime() const override { return time; }
  void InitializeTracking() override {}
  void OnUpdate(float timestamp) override { time = timestamp; }
  void OnFinishTracking() override { finished_ = true; }

  void SetPose(const engine::Vector3& p, const engine::Quaternion& q) {
    object_->transform()->SetPositionAndRotation(p, q);
  }

  float time = 0.0f;
  bool valid = true;

 private:
  std::string name_;
  engine::Vector2 size_;
  engine::Ref<engine::GameObject> object_;
  bool finished_ = false;
};
