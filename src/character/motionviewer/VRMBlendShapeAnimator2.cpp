/*
 * Gives the object a skinned mesh without vertices whose blend shapes carry the names of the
 * proxy's expression clips.
 */
#include "src/character/motionviewer/VRMBlendShapeAnimator2.h"

#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/vrm/VRMBlendShapeProxy.h"

namespace quillora {

void VRMBlendShapeAnimator2::Start() {
  auto mesh = engine::Mesh::Create("VRMBlendShapeAnimator2");
  if (auto* proxy = GetComponent<engine::vrm::VRMBlendShapeProxy>(); proxy && proxy->BlendShapeAvatar)
    for (const auto& c : proxy->BlendShapeAvatar->Clips) mesh->AddBlendShapeFrame(c.BlendShapeName, 100, {});
  auto* smr = GetComponent<engine::SkinnedMeshRenderer>();
  // An existing renderer is reused, and its mesh replaced; without a proxy or avatar the mesh has
  // no shapes.
  if (!smr) smr = AddComponent<engine::SkinnedMeshRenderer>();
  smr->setSharedMesh(mesh);
}

}  // namespace quillora
