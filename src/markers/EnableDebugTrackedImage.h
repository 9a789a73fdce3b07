#pragma once

#include <memory>
#include <string>

#include "engine/ar/XRReferenceImageLibrary.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "src/markers/HideableImageManager.h"
#include "src/common/ICharacterMarkerListener.h"
#include "src/common/IManagedTrackedImage.h"

namespace quillora {

// Development stand-in for a tracked character marker: a scene object the character sits on without any
// tracking. It draws the library picture of its name on a quad, as the character-marker handler does.
class EnableDebugTrackedImage : public engine::Behaviour, public IManagedTrackedImage {
 public:
  std::string _imageName;
  float _lastUpdatedTime = 0;
  std::shared_ptr<engine::IReferenceImageLibrary> xrReferenceImageLibrary;
  engine::Ref<HideableImageManager> hideableImageManager;
  // Told of the stand-in as of a tracked marker (the character).
  engine::Ref<ICharacterMarkerListener> markerListener;
  std::shared_ptr<engine::Shader> imagePlaneShader;
  std::shared_ptr<engine::Material> depthOnlyMaterial;
  engine::XRReferenceImage referenceImage;

  // What the hub is handed: a shared view of this component that reads as gone once the component is.
  ManagedTrackedImagePtr managedTrackedImage();

  std::optional<std::string> imageName() const override { return _imageName; }
  engine::Transform* imageTransform() const override;
  bool isValid() const override { return isActiveAndEnabled(); }
  engine::Vector2 imageSize() const override { return referenceImage.size(); }
  float lastUpdatedTime() const override { return _lastUpdatedTime; }
  void InitializeTracking() override;
  void OnUpdate(float timestamp) override { _lastUpdatedTime = timestamp; }
  void OnFinishTracking() override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  ManagedTrackedImagePtr forwarder_;
};

}  // namespace quillora
