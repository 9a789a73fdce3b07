/*
 * Mirrors the one person a device can report as an ARHumanBody object with a 91-joint skeleton. An
 * update reads the device's body, finds or creates the object, sets its tracking state, copies
 * pose and joints, then raises the change event. The object is kept when the person leaves view
 * and reused on their return.
 */
#include "engine/ar/ARHumanBodyManager.h"

#include "engine/ar/ARDevice.h"
#include "engine/ar/HumanSkeleton.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

// The device reports at most one person.
constexpr uint64_t kPersonBody = 1;
static_assert(kHumanBodyJointCount == kHumanJointCount);

}  // namespace

const XRHumanBodySubsystemDescriptor* ARHumanBodyManager::descriptor() const {
  ARDevice* d = ARPlatform::device();
  if (!d) return nullptr;
  bool b = d->features().bodyTracking3D;
  descriptor_ = {b, b, b};
  return &descriptor_;
}

std::vector<ARHumanBody*> ARHumanBodyManager::trackables() const {
  std::vector<ARHumanBody*> out;
  for (auto& [id, r] : bodies_)
    if (r.get()) out.push_back(r.get());
  return out;
}

void ARHumanBodyManager::OnARUpdate(ARDevice& device) {
  if (!device.running() || !device.features().bodyTracking3D || !pose3DRequested) return;
  ARDeviceBody seen;
  // The copy loop below indexes 91 joints, so a shorter list is refused whole.
  if (!device.TryGetBody(seen) || seen.joints.size() < static_cast<size_t>(kHumanBodyJointCount)) return;
  const bool inView = seen.inView;

  ARHumanBodiesChangedEventArgs args;
  auto it = bodies_.find(kPersonBody);
  ARHumanBody* body = it != bodies_.end() ? it->second.get() : nullptr;
  if (!body) {
    if (!inView) return;  // a body is found only once seen
    GameObject* go = humanBodyPrefab.get() ? Object::Instantiate(humanBodyPrefab.get()) : GameObject::Create();
    go->setName("ARHumanBody");
    body = go->GetComponent<ARHumanBody>();
    if (!body) body = go->AddComponent<ARHumanBody>();
    bodies_[kPersonBody] = body;
    args.added.push_back(body);
  } else if (inView || body->trackingState() == TrackingState::Tracking) {
    // Also covers the frame of leaving view: the old state is still Tracking, so one update
    // reports Limited, and later unseen frames take the return below.
    args.updated.push_back(body);
  } else {
    return;  // out of view and already reported Limited: nothing new
  }
  // Set only after the branches above, which test the previous state.
  body->SetTrackableState({kPersonBody, 0x6f6479ull}, inView ? TrackingState::Tracking : TrackingState::Limited);
  // Out of view the last pose and joints stay, as the device's joints mean nothing then.
  if (inView) {
    body->transform()->SetPositionAndRotation(seen.root.position, seen.root.rotation);
    std::vector<XRHumanBodyJoint> out(kHumanBodyJointCount);
    for (int i = 0; i < kHumanBodyJointCount; ++i) {
      const ARDeviceBody::Joint& j = seen.joints[static_cast<size_t>(i)];
      XRHumanBodyJoint& x = out[static_cast<size_t>(i)];
      x.index = i;
      x.parentIndex = HumanJointParent(i);
      x.localPose = j.localPose;
      x.anchorPose = j.anchorPose;
      x.tracked = true;
    }
    body->SetJoints(std::move(out));
  }
  humanBodiesChanged.Invoke(args);
}

}  // namespace engine
