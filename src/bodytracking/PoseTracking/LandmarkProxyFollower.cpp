/*
 * Moves its object below the midpoint of the two hip markers each frame and turns it about the
 * vertical towards the viewer. The last pose stays while the positioner is disabled or either hip
 * is unseen.
 */
#include "src/bodytracking/PoseTracking/LandmarkProxyFollower.h"

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "src/bodytracking/PoseTracking/BodyLandmark.h"
#include "src/bodytracking/PoseTracking/PoseSetter.h"

namespace quillora {
namespace {

using engine::Quaternion;
using engine::Vector3;

// A marker shows exactly while its landmark is seen.
bool Shown(PoseSetter* s) {
  engine::MeshRenderer* m = s->meshRenderer.get();
  return m && m->enabled();
}

}  // namespace

void LandmarkProxyFollower::Update() {
  JointPositioner* positioner = jointPositioner.get();
  if (!positioner || !positioner->enabled()) return;
  const auto& setters = positioner->poseSetters;
  const size_t left = static_cast<size_t>(BodyLandmark::LeftHip), right = static_cast<size_t>(BodyLandmark::RightHip);
  // RightHip (24) is the higher index, so this one check covers LeftHip (23) too.
  if (setters.size() <= right) return;
  PoseSetter* l = setters[left].get();
  PoseSetter* r = setters[right].get();
  if (!l || !r || !Shown(l) || !Shown(r)) return;
  const Vector3 hips = (l->transform()->position() + r->transform()->position()) * 0.5f;
  // Hips at height 1.0 with a hipHeight of 0.9 put the object at 0.1.
  transform()->setPosition(hips - Vector3(0, hipHeight, 0));
  if (!viewer)
    if (engine::Camera* main = engine::Camera::main()) viewer = main->transform();
  if (engine::Transform* v = viewer.get()) {
    Vector3 toViewer = v->position() - hips;
    // Dropping the height difference keeps the object upright. With the viewer almost straight
    // above or below, no direction is left and the rotation stays.
    toViewer.y = 0;
    if (toViewer.sqrMagnitude() > 1e-6f) transform()->setRotation(Quaternion::LookRotation(toViewer));
  }
}

}  // namespace quillora
