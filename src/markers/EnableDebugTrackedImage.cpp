/*
 * Plays the part of a tracked marker using only the component's own life cycle. Awake finds the
 * picture by name and builds its quad; enabling then reports a detection and disabling a removal.
 * The listener never gets the component itself but a shared forwarder, which may outlive it and
 * then answers with empty values.
 */
#include "src/markers/EnableDebugTrackedImage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "src/markers/CharacterMarkerImageManager.h"
#include "src/markers/ShowHideTexture.h"

namespace quillora {

using namespace engine;

namespace {

// Forwards to the component while it exists; afterwards it reads as a finished image.
class DebugImageForwarder : public IManagedTrackedImage {
 public:
  explicit DebugImageForwarder(EnableDebugTrackedImage* owner) : owner_(owner) {}
  std::optional<std::string> imageName() const override { return owner_ ? owner_->imageName() : std::nullopt; }
  Transform* imageTransform() const override { return owner_ ? owner_->imageTransform() : nullptr; }
  bool isValid() const override { return owner_ && owner_->isValid(); }
  Vector2 imageSize() const override { return owner_ ? owner_->imageSize() : Vector2(); }
  float lastUpdatedTime() const override { return owner_ ? owner_->lastUpdatedTime() : 0.0f; }
  void InitializeTracking() override {
    if (owner_) owner_->InitializeTracking();
  }
  void OnUpdate(float timestamp) override {
    if (owner_) owner_->OnUpdate(timestamp);
  }
  void OnFinishTracking() override {
    if (owner_) owner_->OnFinishTracking();
  }

 private:
  // Does not keep the component alive, which is why every forwarded call tests it first.
  Ref<EnableDebugTrackedImage> owner_;
};

}  // namespace

// Made at the first request and then reused, so detection and removal carry the same pointer and a
// listener can match them by handle.
ManagedTrackedImagePtr EnableDebugTrackedImage::managedTrackedImage() {
  if (!forwarder_) forwarder_ = std::make_shared<DebugImageForwarder>(this);
  return forwarder_;
}

Transform* EnableDebugTrackedImage::imageTransform() const { return transform(); }

void EnableDebugTrackedImage::Awake() {
  // The first entry with the name wins. A missing library ends the loop at once, and without a
  // match referenceImage stays as it was.
  for (int i = 0; xrReferenceImageLibrary && i < xrReferenceImageLibrary->count(); ++i) {
    if ((*xrReferenceImageLibrary)[i].name() == _imageName) {
      referenceImage = (*xrReferenceImageLibrary)[i];
      break;
    }
  }
  _lastUpdatedTime = Time::fixedTime();
  // Must follow the lookup, because the quad takes its texture and size from referenceImage.
  InitializeTracking();
}

void EnableDebugTrackedImage::InitializeTracking() {
  auto material = Material::Create(imagePlaneShader);
  material->SetTexture("_MainTex", referenceImage.texture());
  GameObject* plane = CharacterMarkerImageManager::CreateImagePlane(referenceImage.size(), material);
  plane->transform()->SetParent(transform(), false);
  auto* showHide = plane->AddComponent<ShowHideTexture>();
  // Comes before registration, which shows or hides the quad immediately.
  showHide->setDepthOnlyMaterial(depthOnlyMaterial);
  if (HideableImageManager* manager = hideableImageManager.get()) manager->AddHideableImage(showHide);
}

// Switching the object off and on reports a removal and a new detection with the same handle,
// while the quad built in Awake is kept.
void EnableDebugTrackedImage::OnEnable() {
  if (ICharacterMarkerListener* listener = markerListener.get()) listener->OnMarkerDetected(managedTrackedImage());
}

void EnableDebugTrackedImage::OnDisable() {
  if (ICharacterMarkerListener* listener = markerListener.get()) listener->OnMarkerRemoved(managedTrackedImage());
}

// Only reports the removal; the component stays enabled and the quad stays in place.
void EnableDebugTrackedImage::OnFinishTracking() {
  if (ICharacterMarkerListener* listener = markerListener.get()) listener->OnMarkerRemoved(managedTrackedImage());
}

// Refreshed every frame from the same clock as in Awake, so the image does not age while the
// component is enabled.
void EnableDebugTrackedImage::Update() { _lastUpdatedTime = Time::fixedTime(); }

}  // namespace quillora
