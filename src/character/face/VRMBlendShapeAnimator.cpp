/*
 * Bridges animated blend-shape weights to expression values. Setup finds or builds the renderer
 * that carries the weights and maps each expression key to a shape index; LateUpdate then copies
 * the weights across and stamps the frame. That stamp lets WroteThisFrame tell a fresh value from
 * an old one. Building the mesh and looking shapes up both go through BlendShapeClip2String, so
 * its format must stay the same for both.
 */
#include "src/character/face/VRMBlendShapeAnimator.h"

#include <set>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Mesh.h"
#include "src/character/face/SkinnedMeshBlendShapeResolver.h"

namespace quillora {

using engine::vrm::BlendShapeClip;
using engine::vrm::BlendShapeKey;
using engine::vrm::BlendShapePreset;
using engine::vrm::VRMBlendShapeProxy;

std::string VRMBlendShapeAnimator::BlendShapeClip2String(const BlendShapeClip& clip) {
  std::string s = clip.BlendShapeName;
  s += sepalater;
  s += engine::vrm::BlendShapePresetName(clip.Preset);
  return s;
}

// Splits at the last separator, so a name may hold dots itself: "My.Smile.Unknown" gives an
// unknown key named "My.Smile". For a known preset the name part is dropped. `key` is unchanged
// when false is returned.
bool VRMBlendShapeAnimator::TryString2BlendShapeKey(const std::string& fullname, BlendShapeKey& key) {
  const size_t last = fullname.rfind(sepalater);
  if (last == std::string::npos) return false;
  BlendShapePreset preset;
  if (!engine::vrm::TryParseBlendShapePreset(std::string_view(fullname).substr(last + 1), preset)) return false;
  key = preset == BlendShapePreset::Unknown ? BlendShapeKey::CreateUnknown(fullname.substr(0, last))
                                            : BlendShapeKey::CreateFromPreset(preset);
  return true;
}

engine::SkinnedMeshRenderer* VRMBlendShapeAnimator::addRelatedSkindMeshRenderer(engine::GameObject* vrmModelRoot) {
  if (!vrmModelRoot) return nullptr;
  auto mesh = engine::Mesh::Create("VRMBlendShapeAnimatorProxy");
  mesh->SetVertices(std::vector<engine::Vector3>(vertexCount));
  if (auto* proxy = vrmModelRoot->GetComponent<VRMBlendShapeProxy>(); proxy && proxy->BlendShapeAvatar) {
    std::set<std::string> used;
    // All deltas are zero: the shapes deform nothing and exist to hold a weight.
    const std::vector<engine::Vector3> zero(vertexCount);
    for (const auto& clip : proxy->BlendShapeAvatar->Clips) {
      // Two clips of one name and preset would give one shape two frames of equal weight; keep each apart.
      std::string name = BlendShapeClip2String(clip);
      // Three clips that all map to "Joy.Joy" become "Joy.Joy", "Joy.Joy_1" and "Joy.Joy_2".
      for (int n = 1; used.count(name); ++n) name = BlendShapeClip2String(clip) + "_" + std::to_string(n);
      used.insert(name);
      mesh->AddBlendShapeFrame(name, 100.0f, zero, zero, zero);
    }
  }
  auto* renderer = vrmModelRoot->AddComponent<engine::SkinnedMeshRenderer>();
  renderer->setSharedMesh(std::move(mesh));
  return renderer;
}

void VRMBlendShapeAnimator::Start() { Setup(); }

void VRMBlendShapeAnimator::Setup() {
  EnsureSkinnedMeshBlendShapeResolver();
  // A renderer already on this object is used with its own mesh; clips whose shape that mesh lacks
  // are skipped below.
  engine::SkinnedMeshRenderer* renderer = GetComponent<engine::SkinnedMeshRenderer>();
  if (!renderer) renderer = addRelatedSkindMeshRenderer(gameObject());
  relatedSkindMesh = renderer;
  vrmShape = GetComponent<VRMBlendShapeProxy>();

  std::vector<std::pair<BlendShapeKey, int>> map;
  const auto& mesh = renderer ? renderer->sharedMesh() : nullptr;
  if (vrmShape && vrmShape->BlendShapeAvatar && mesh) {
    for (const auto& clip : vrmShape->BlendShapeAvatar->Clips) {
      const int index = mesh->GetBlendShapeIndex(BlendShapeClip2String(clip));
      if (index < 0) continue;
      const BlendShapeKey key = clip.Key();
      bool duplicate = false;
      // Two entries with one key would make the later copy overwrite the earlier one in every
      // frame.
      for (const auto& e : map) duplicate = duplicate || e.first == key;
      if (duplicate) {
        engine::Debug::LogWarning("VRMBlendShapeAnimator: expression '" + clip.BlendShapeName +
                                  "' repeats a key; the first clip of that key is kept");
        continue;
      }
      map.emplace_back(key, index);
    }
  }
  // Assigned even when empty, so a present map means that set-up has run, not that there are
  // expressions.
  vrmShapeAndIndexDic = std::move(map);
}

void VRMBlendShapeAnimator::LateUpdate() { CopyToProxy(); }

void VRMBlendShapeAnimator::CopyToProxy() {
  if (!vrmShapeAndIndexDic || !relatedSkindMesh || !vrmShape) return;
  for (const auto& [key, index] : *vrmShapeAndIndexDic)
    vrmShape->ImmediatelySetValue(key, relatedSkindMesh->GetBlendShapeWeight(index) / 100.0f);
  // Reached after the guard above, so a frame in which nothing could be copied keeps the old
  // stamp.
  copiedFrame_ = engine::Time::frameCount();
}

// Before this frame's copy the stamp still holds an earlier frame, or -1, and the answer is false
// even for a mapped key.
bool VRMBlendShapeAnimator::WroteThisFrame(const BlendShapeKey& key) const {
  if (!vrmShapeAndIndexDic || copiedFrame_ != engine::Time::frameCount() || !relatedSkindMesh || !vrmShape)
    return false;
  for (const auto& e : *vrmShapeAndIndexDic)
    if (e.first == key) return true;
  return false;
}

void VRMBlendShapeAnimator::ResetSkindMesh() {
  if (!vrmShapeAndIndexDic) return;
  for (const auto& [key, index] : *vrmShapeAndIndexDic) {
    // Both sides are cleared: a weight left over would return with the next copy, and a proxy
    // value left over would show until then.
    if (relatedSkindMesh) relatedSkindMesh->SetBlendShapeWeight(index, 0.0f);
    if (vrmShape) vrmShape->ImmediatelySetValue(key, 0.0f);
  }
}

}  // namespace quillora
