/*
 * Hands the reference image library to the device and mirrors the images it recognises as scene
 * objects. The library is sent again only when it was replaced or edited, whereas image changes
 * are drained every update and reported in one event. The guid string of a reference entry is the
 * key that links a recognised image back to its entry.
 */
#include "engine/ar/ARTrackedImageManager.h"

#include "engine/ar/ARDevice.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

constexpr uint64_t kImageIdHigh = 0x494D414745ull;  // "IMAGE"

}  // namespace

void ARTrackedImageManager::setReferenceLibrary(std::shared_ptr<IReferenceImageLibrary> library) {
  library_ = std::move(library);
  if (isActiveAndEnabled()) PromoteLibrary();
}

std::shared_ptr<MutableRuntimeReferenceImageLibrary> ARTrackedImageManager::CreateRuntimeLibrary(
    const IReferenceImageLibrary* source) const {
  return source ? std::make_shared<MutableRuntimeReferenceImageLibrary>(*source)
                : std::make_shared<MutableRuntimeReferenceImageLibrary>();
}

// Replaces a library that is not a runtime one with a mutable library built from it, so library_
// may afterwards point to a different object than the caller passed in. One that is already a
// runtime library is kept, and its later edits are noticed through version().
void ARTrackedImageManager::PromoteLibrary() {
  if (library_ && !dynamic_cast<RuntimeReferenceImageLibrary*>(library_.get()))
    library_ = CreateRuntimeLibrary(library_.get());
}

std::vector<ARTrackedImage*> ARTrackedImageManager::trackables() const {
  std::vector<ARTrackedImage*> out;
  for (auto& [id, ref] : images_)
    if (ARTrackedImage* i = ref.get()) out.push_back(i);
  return out;
}

ARTrackedImage* ARTrackedImageManager::GetTrackedImage(TrackableId id) const {
  if (id.subId1 != kImageIdHigh) return nullptr;
  auto it = images_.find(id.subId2);
  return it != images_.end() ? it->second.get() : nullptr;
}

void ARTrackedImageManager::OnEnable() {
  ARManager::OnEnable();
  PromoteLibrary();
}

void ARTrackedImageManager::OnDisable() {
  ARManager::OnDisable();
  if (ARDevice* d = ARPlatform::device()) d->SetImageTracking(false, {});
  // The device has just been told to stop tracking, so forgetting the sent library makes the first
  // update after re-enabling send it again.
  sentLibrary_ = nullptr;
}

void ARTrackedImageManager::OnDestroy() {
  for (ARTrackedImage* i : trackables()) Object::Destroy(i->gameObject());
  images_.clear();
}

void ARTrackedImageManager::OnARUpdate(ARDevice& device) {
  // Hand the library to the device again only when it changed.
  uint64_t version = library_ ? library_->version() : 0;
  // The pointer catches a swapped library and the version an edit in place: going from version 3
  // to 4 on the same object resends all entries. A null library counts as version 0 and sends an
  // empty list.
  if (library_.get() != sentLibrary_ || version != sentVersion_) {
    std::vector<ARDeviceReferenceImage> entries;
    for (int i = 0; library_ && i < library_->count(); ++i) {
      const XRReferenceImage& r = (*library_)[i];
      ARDeviceReferenceImage e;
      e.key = r.guid().ToString();
      e.size = r.size();
      // An entry without a picture is still sent, with its key and size but the pixel fields left
      // at their defaults.
      if (const auto& pic = r.picture()) {
        e.width = pic->width;
        e.height = pic->height;
        e.grey = pic->grey;
      }
      entries.push_back(std::move(e));
    }
    device.SetImageTracking(true, std::move(entries));
    sentLibrary_ = library_.get();
    sentVersion_ = version;
  }

  ARTrackableChanges changes = device.TakeImageChanges();
  if (changes.added.empty() && changes.updated.empty() && changes.removed.empty()) return;
  // Returns a default entry when the library no longer holds the key, for instance after it was
  // replaced between recognition and this update.
  auto reference = [&](const std::string& key) -> XRReferenceImage {
    for (int i = 0; library_ && i < library_->count(); ++i)
      if ((*library_)[i].guid().ToString() == key) return (*library_)[i];
    return {};
  };
  auto apply = [&](ARTrackedImage* img, const ARDeviceTrackedImage& data) {
    img->transform()->SetPositionAndRotation(data.pose.position, data.pose.rotation);
    // Takes the state from the device, so an image can stay listed while not in the Tracking
    // state; raycasts skip it then.
    img->SetTrackableState({kImageIdHigh, data.id}, data.state);
  };
  ARTrackedImagesChangedEventArgs args;
  ARDeviceTrackedImage data;
  for (uint64_t id : changes.added) {
    if (!device.TryGetTrackedImage(id, data)) continue;
    GameObject* go = trackedImagePrefab.get() ? Object::Instantiate(trackedImagePrefab.get()) : GameObject::Create();
    ARTrackedImage* img = go->GetComponent<ARTrackedImage>();
    if (!img) img = go->AddComponent<ARTrackedImage>();
    // Must precede setName, which reads the reference's name. Reference and size are set only
    // here; updates change just pose and state.
    img->SetImageData(reference(data.referenceKey), data.size);
    go->setName("ARTrackedImage " + img->referenceImage().name());
    apply(img, data);
    images_[id] = img;
    args.added.push_back(img);
  }
  for (uint64_t id : changes.updated) {
    auto it = images_.find(id);
    // Skips ids the device no longer knows, ones never added here, and images whose object was
    // destroyed elsewhere.
    if (!device.TryGetTrackedImage(id, data) || it == images_.end() || !it->second.get()) continue;
    apply(it->second.get(), data);
    args.updated.push_back(it->second.get());
  }
  for (uint64_t id : changes.removed) {
    auto it = images_.find(id);
    if (it == images_.end()) continue;
    if (ARTrackedImage* img = it->second.get()) {
      // Marks the image as lost before handlers run; Destroy is requested here, but the pointer is
      // still handed out in args.removed.
      img->SetTrackableState(img->trackableId(), TrackingState::None);
      args.removed.push_back(img);
      Object::Destroy(img->gameObject());
    }
    images_.erase(it);
  }
  trackedImagesChanged.Invoke(args);
}

}  // namespace engine
