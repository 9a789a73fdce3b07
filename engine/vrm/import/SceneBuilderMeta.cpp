/*
 * Adds the VRM components to the root object: meta, humanoid with its avatar, blend shapes and
 * look-at. It works from results of the earlier steps, namely the node objects, the first renderer
 * of each mesh and the finished materials, so it has to run after them. The humanoid comes first
 * because the avatar and the eye bones are read from it.
 */
#include "engine/vrm/import/SceneBuilder.h"

#include "engine/anim/Animator.h"
#include "engine/anim/Avatar.h"
#include "engine/vrm/VRMBlendShapeProxy.h"
#include "engine/vrm/VRMHumanoid.h"
#include "engine/vrm/VRMLookAt.h"

namespace engine::vrm::import {

// Climbs from t to the root and puts each parent's name in front, giving for example
// "Hips/Spine/Head". The root's own name is left out, so the root itself, like null, yields an
// empty path.
std::string SceneBuilder::PathOf(const Transform* t) const {
  std::string path;
  for (; t && t != root_->transform(); t = t->parent())
    path = path.empty() ? t->gameObject()->name() : t->gameObject()->name() + "/" + path;
  return path;
}

void SceneBuilder::BuildVrmComponents() {
  GameObject* root = root_.get();
  root->AddComponentWith<VRMMeta>([&](VRMMeta& m) { m.Meta = vrm_.meta; });

  auto* humanoid = root->AddComponentWith<VRMHumanoid>([&](VRMHumanoid& h) {
    // A bone whose node index is negative or out of range is left unassigned.
    for (int b = 0; b < kHumanBoneCount; ++b)
      if (Transform* t = NodeTransform(vrm_.humanoid.boneNodes[static_cast<size_t>(b)]))
        h.bones[static_cast<size_t>(b)] = t;
  });
  // BonePaths reads the bones assigned just above, so the humanoid must be filled before the
  // avatar is built.
  auto avatar = AvatarBuilder::BuildHumanAvatar(root, humanoid->BonePaths());
  avatar->setName(root->name() + "Avatar");
  root->AddComponentWith<Animator>([&](Animator& a) { a.setAvatar(avatar); });

  auto clips = std::make_shared<BlendShapeAvatar>();
  for (const auto& g : vrm_.blendShapeGroups) {
    BlendShapeClip clip;
    clip.BlendShapeName = g.name;
    clip.Preset = g.preset;
    clip.IsBinary = g.isBinary;
    for (const auto& b : g.binds) {
      // A bind names a glTF mesh, not a node. If several nodes show that mesh, the bind goes to
      // the renderer of the first one in node order.
      auto it = firstRenderer_.find(b.mesh);
      if (it == firstRenderer_.end()) continue;  // a mesh no node shows
      BlendShapeBinding binding;
      binding.renderer = it->second;
      binding.RelativePath = PathOf(it->second->transform());
      binding.Index = b.index;
      binding.Weight = b.weight;
      clip.Values.push_back(std::move(binding));
    }
    for (const auto& mv : g.materialValues) {
      MaterialValueBinding binding;
      binding.MaterialName = mv.materialName;
      binding.ValueName = mv.propertyName;
      const auto& v = mv.targetValue;
      // Missing components become 0, so a target of {0.5, 1} is stored as (0.5, 1, 0, 0).
      binding.TargetValue =
          Vector4(v.size() > 0 ? v[0] : 0, v.size() > 1 ? v[1] : 0, v.size() > 2 ? v[2] : 0, v.size() > 3 ? v[3] : 0);
      // The base value is what the material holds at import. If several materials share the name,
      // the last one supplies it; if none has it, BaseValue keeps its default.
      for (const auto& m : materials_)
        if (m->name == mv.materialName) binding.BaseValue = m->GetVector(mv.propertyName);
      clip.MaterialValues.push_back(std::move(binding));
    }
    clips->Clips.push_back(std::move(clip));
  }
  auto* proxy = root->AddComponentWith<VRMBlendShapeProxy>([&](VRMBlendShapeProxy& p) { p.BlendShapeAvatar = clips; });
  // The list is complete here, because BuildMeshes has already appended the default material if a
  // mesh needed it.
  proxy->SetMaterials(materials_);

  const auto& fp = vrm_.firstPerson;
  // A negative first-person bone means none was given, and the humanoid's head node is used
  // instead.
  Transform* head =
      NodeTransform(fp.firstPersonBone >= 0 ? fp.firstPersonBone : vrm_.humanoid.NodeOf(HumanBodyBones::Head));
  // Without a head node no look-at component is added; the components above stay.
  if (!head) return;
  if (fp.lookAtType == LookAtType::Bone) {
    root->AddComponentWith<VRMLookAtBoneApplyer>([&](VRMLookAtBoneApplyer& a) {
      a.LeftEye = humanoid->GetBoneTransform(HumanBodyBones::LeftEye);
      a.RightEye = humanoid->GetBoneTransform(HumanBodyBones::RightEye);
      a.HorizontalOuter = CurveMapper(fp.lookAtHorizontalOuter);
      a.HorizontalInner = CurveMapper(fp.lookAtHorizontalInner);
      a.VerticalDown = CurveMapper(fp.lookAtVerticalDown);
      a.VerticalUp = CurveMapper(fp.lookAtVerticalUp);
    });
  } else {
    // Blend shapes have a single horizontal curve, taken from the outer setting. The inner one is
    // read only for eye bones.
    root->AddComponentWith<VRMLookAtBlendShapeApplyer>([&](VRMLookAtBlendShapeApplyer& a) {
      a.Horizontal = CurveMapper(fp.lookAtHorizontalOuter);
      a.VerticalDown = CurveMapper(fp.lookAtVerticalDown);
      a.VerticalUp = CurveMapper(fp.lookAtVerticalUp);
    });
  }
  root->AddComponentWith<VRMLookAtHead>([&](VRMLookAtHead& h) {
    h.Head = head;
    // The offset's z is negated on the way into the engine: (0, 0.06, 0.1) becomes (0, 0.06,
    // -0.1).
    h.FirstPersonOffset = Vector3(fp.firstPersonBoneOffset.x, fp.firstPersonBoneOffset.y, -fp.firstPersonBoneOffset.z);
  });
}

}  // namespace engine::vrm::import
