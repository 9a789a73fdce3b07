#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/vrm/VRMBlendShapeProxy.h"

namespace quillora {

// Lets the animator's clips drive the avatar's expressions: a one-vertex proxy mesh on the root carries one blend
// shape per expression ("Joy.Joy", "Custom.Unknown"), the clips animate those weights, and after animation every
// weight / 100 is copied into the expression proxy. Runs in LateUpdate, so the copy precedes the IK post hooks
// where the blink and the mixer work on the copied values.
class VRMBlendShapeAnimator : public engine::Behaviour {
 public:
  static constexpr int vertexCount = 1;
  static constexpr char sepalater = '.';

  engine::Ref<engine::SkinnedMeshRenderer> relatedSkindMesh;
  engine::Ref<engine::vrm::VRMBlendShapeProxy> vrmShape;
  // Expression key → blend-shape index of the proxy mesh, in the avatar's order; absent before set-up.
  std::optional<std::vector<std::pair<engine::vrm::BlendShapeKey, int>>> vrmShapeAndIndexDic;

  void Start() override;
  void LateUpdate() override;

  // Every proxy weight and the matching expression back to 0; nothing before set-up.
  void ResetSkindMesh();
  // The copy step; nothing without a map.
  void CopyToProxy();
  // Whether the copy of this frame wrote the key (the blink reads a fresh base only then).
  bool WroteThisFrame(const engine::vrm::BlendShapeKey& key) const;

  static std::string BlendShapeClip2String(const engine::vrm::BlendShapeClip& clip);
  static bool TryString2BlendShapeKey(const std::string& fullname, engine::vrm::BlendShapeKey& key);
  // Adds a skinned mesh renderer with the proxy mesh of the root's expressions to `vrmModelRoot`.
  static engine::SkinnedMeshRenderer* addRelatedSkindMeshRenderer(engine::GameObject* vrmModelRoot);

 private:
  void Setup();
  int copiedFrame_ = -1;
};

}  // namespace quillora
