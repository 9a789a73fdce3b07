#include "engine/ar/ARHumanBodyManager.h"

#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/GlmBridge.h"
#include "engine/ar/sim/HumanSkeleton.h"
#include "engine/ar/sim/PersonMotion.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

// The simulated device sees at most one person: the world's.
constexpr uint64_t kPersonBody = 1;

// Tracked while the hips are in front of the camera and inside its picture.
bool PersonInView(const sim::ARSimulator& d, const sim::WorldPose& root,
                  const std::vector<sim::HumanJointPose>& joints) {
  glm::vec3 hips = root.position + root.rotation * joints[1].bodyPosition;
  auto px = d.camera().ProjectToImage(hips);
  glm::vec2 size(d.camera().sensor().imageSize);
  return px && px->x >= 0 && px->y >= 0 && px->x < size.x && px->y < size.y &&
         glm::length(hips - d.camera().viewer().position) <= d.world().tracking.maxDistance;
}

}  // namespace

const XRHumanBodySubsystemDescriptor* ARHumanBodyManager::descriptor() const {
  sim::ARSimulator* d = ARPlatform::device();
  if (!d) return nullptr;
  bool b = d->world().device.features.bodyTracking3D;
  descriptor_ = {b, b, b};
  return &descriptor_;
}

std::vector<ARHumanBody*> ARHumanBodyManager::trackables() const {
  std::vector<ARHumanBody*> out;
  for (auto& [id, r] : bodies_)
    if (r.get()) out.push_back(r.get());
  return out;
}

void ARHumanBodyManager::OnARUpdate(sim::ARSimulator& device) {
  const auto& person = device.world().person;
  if (!device.running() || !device.world().device.features.bodyTracking3D || !pose3DRequested || !person) return;
  const float t = static_cast<float>(device.timestamp());
  sim::WorldPose root;
  const std::vector<sim::HumanJointPose> joints = sim::PersonJoints(*person, t, &root);
  const bool inView = PersonInView(device, root, joints);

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
    args.updated.push_back(body);
  } else {
    return;  // out of view and already reported Limited: nothing new
  }
  body->SetTrackableState({kPersonBody, 0x6f6479ull}, inView ? TrackingState::Tracking : TrackingState::Limited);
  if (inView) {
    body->transform()->SetPositionAndRotation(sim::ToEngine(root.position), sim::ToEngine(root.rotation));
    std::vector<XRHumanBodyJoint> out(kHumanBodyJointCount);
    for (int i = 0; i < kHumanBodyJointCount; ++i) {
      const sim::HumanJointPose& j = joints[static_cast<size_t>(i)];
      XRHumanBodyJoint& x = out[static_cast<size_t>(i)];
      x.index = i;
      x.parentIndex = sim::HumanJointParent(i);
      x.localPose = {sim::ToEngine(j.localPosition), sim::ToEngine(j.localRotation)};
      x.anchorPose = {sim::ToEngine(j.bodyPosition), sim::ToEngine(j.bodyRotation)};
      x.tracked = true;
    }
    body->SetJoints(std::move(out));
  }
  humanBodiesChanged.Invoke(args);
}

}  // namespace engine
