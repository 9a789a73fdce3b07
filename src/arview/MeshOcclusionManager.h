#pragma once

#include <memory>

#include "engine/ar/ARMeshManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace quillora {

// Turns the platform's scene meshing on and off and decides how the meshes draw: as occluders or, for
// debugging, visibly. Settings go to the mesh template too, so meshes made later follow them.
class MeshOcclusionManager : public engine::Behaviour {
 public:
  engine::Ref<engine::ARMeshManager> arMeshManager;  // scene reference
  std::shared_ptr<engine::Material> debugMaterial;
  std::shared_ptr<engine::Material> occlusionMaterial;

  // The device can mesh at all.
  bool IsMeshingAvailable() const;
  // Meshing exists and runs now.
  bool IsEnable() const;

  // Both do nothing (with a warning) where the device cannot mesh; callers offer the switch only when it can.
  void EnableMeshOcclusion();
  // Existing meshes stay, hidden.
  void DisableMeshOcclusion();
  void SwichMaterial(bool showDebug);
  void DeleteMesh();

 private:
  void SetRenderersEnabled(bool enabled);
};

}  // namespace quillora
