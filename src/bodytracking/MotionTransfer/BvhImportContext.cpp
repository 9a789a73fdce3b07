#include "src/bodytracking/MotionTransfer/BvhImportContext.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "engine/anim/BvhHumanoid.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace quillora {

using namespace engine;

namespace {

std::string PathOf(const Transform* root, const Transform* t) {
  std::string out;
  for (const Transform* p = t; p && p != root; p = p->parent())
    out = p->gameObject()->name() + (out.empty() ? "" : "/") + out;
  return out;
}

}  // namespace

std::optional<HumanBodyBones> BvhImportContext::HumanBoneForJoint(const std::string& name) {
  return HumanBoneForBvhJoint(name);
}

void BvhMotionPlayer::Sample() {
  if (!motion) return;
  const size_t n = std::min(joints.size(), motion->joints.size());
  for (size_t i = 0; i < n; ++i) {
    Transform* t = joints[i].get();
    if (!t || motion->joints[i].endSite) continue;
    BvhLocalPose p = motion->Sample(static_cast<int>(i), time, loop);
    if (mirrorX) {
      p.position.x = -p.position.x;
      p.rotation = Quaternion{p.rotation.x, -p.rotation.y, -p.rotation.z, p.rotation.w};
    }
    t->SetLocalPositionAndRotation(p.position * unitScale, p.rotation);
  }
}

void BvhMotionPlayer::Update() {
  time += Time::deltaTime();
  Sample();
}

void BvhImportContext::Parse(const std::string& path) {
  motion_ = std::make_shared<const BvhMotion>(LoadBvhFile(path));
}

GameObject* BvhImportContext::Load() {
  if (!motion_) return nullptr;
  if (root_) return root_.get();
  const BvhMotion& m = *motion_;
  const BvhHumanoidMap mapping = MapBvhHumanoid(m);
  const float scale = mapping.unitScale;
  const bool mirror = mapping.mirrorX;
  const auto& map = mapping.joints;
  mappingProblem_ = mapping.problem;
  const float mx = mirror ? -1.0f : 1.0f;
  // The skeleton is turned about the vertical to face +Z, as the humanoid poses expect.
  const Vector3 facing = mapping.facing;
  GameObject* root = GameObject::Create("BVH");
  GameObject* turn = GameObject::Create("BVH Facing", root->transform());
  turn->transform()->setLocalRotation(Quaternion::FromToRotation(facing, Vector3::forward));
  std::vector<Ref<Transform>> joints;
  std::map<HumanBodyBones, std::string> bones;
  for (const BvhJoint& j : m.joints) {
    Transform* parent = j.parent >= 0 ? joints[static_cast<size_t>(j.parent)].get() : turn->transform();
    GameObject* go = GameObject::Create(j.name, parent);
    go->transform()->SetLocalPositionAndRotation(Vector3(j.offset.x * mx, j.offset.y, j.offset.z) * scale,
                                                 Quaternion::identity);
    joints.emplace_back(go->transform());
  }
  for (const auto& [bone, index] : map)
    bones[bone] = PathOf(root->transform(), joints[static_cast<size_t>(index)].get());
  // The rest pose is the file's hierarchy with every joint unturned (its OFFSET skeleton): a T-pose or arms down,
  // whatever the file has; humanoid poses measure from it.
  avatar_ = AvatarBuilder::BuildHumanAvatar(root, bones);
  root->AddComponent<SkinnedMeshRenderer>()->setBones(joints);
  auto* player = root->AddComponent<BvhMotionPlayer>();
  player->motion = motion_;
  player->joints = std::move(joints);
  player->unitScale = scale;
  player->mirrorX = mirror;
  player->Sample();
  root_ = root;
  return root;
}

void BvhImportContext::Destroy() {
  if (GameObject* root = root_.get()) Object::Destroy(root);
  root_ = nullptr;
  avatar_.reset();
  motion_.reset();
}

}  // namespace quillora
