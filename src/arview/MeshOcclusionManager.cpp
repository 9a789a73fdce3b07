/*
 * Drives the meshing subsystem and the renderers of the meshes it has produced, working through
 * the mesh manager reference. Running state and visibility are set together by the enable and
 * disable calls, while the choice of material is independent of both. No state is kept here: the
 * subsystem is asked each time.
 */
#include "src/arview/MeshOcclusionManager.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"

namespace quillora {

bool MeshOcclusionManager::IsMeshingAvailable() const { return arMeshManager && arMeshManager->subsystem(); }

bool MeshOcclusionManager::IsEnable() const {
  engine::XRMeshSubsystem* s = arMeshManager ? arMeshManager->subsystem() : nullptr;
  return s && s->running();
}

// Uses arMeshManager unchecked; both callers have already got a subsystem from it, which proves it
// is there.
void MeshOcclusionManager::SetRenderersEnabled(bool enabled) {
  if (engine::GameObject* prefab = arMeshManager->meshPrefab.get())
    if (auto* r = prefab->GetComponent<engine::Renderer>()) r->setEnabled(enabled);
  for (engine::GameObject* mesh : arMeshManager->meshes())
    if (auto* r = mesh->GetComponent<engine::Renderer>()) r->setEnabled(enabled);
}

void MeshOcclusionManager::EnableMeshOcclusion() {
  engine::XRMeshSubsystem* s = arMeshManager ? arMeshManager->subsystem() : nullptr;
  if (!s) {
    engine::Debug::LogWarning("MeshOcclusionManager: this device has no meshing");
    return;
  }
  if (!s->running()) s->Start();
  // Done even if the subsystem was already running, so meshes hidden earlier show again.
  SetRenderersEnabled(true);
}

void MeshOcclusionManager::DisableMeshOcclusion() {
  engine::XRMeshSubsystem* s = arMeshManager ? arMeshManager->subsystem() : nullptr;
  if (!s) {
    engine::Debug::LogWarning("MeshOcclusionManager: this device has no meshing");
    return;
  }
  if (s->running()) s->Stop();
  SetRenderersEnabled(false);
}

void MeshOcclusionManager::SwichMaterial(bool showDebug) {
  // Needs the manager but not a subsystem, so the material can be chosen while meshing is stopped.
  if (!arMeshManager) return;
  const std::shared_ptr<engine::Material>& m = showDebug ? debugMaterial : occlusionMaterial;
  if (engine::GameObject* prefab = arMeshManager->meshPrefab.get())
    if (auto* r = prefab->GetComponent<engine::Renderer>()) r->setSharedMaterial(m);
  for (engine::GameObject* mesh : arMeshManager->meshes())
    if (auto* r = mesh->GetComponent<engine::Renderer>()) r->setSharedMaterial(m);
}

void MeshOcclusionManager::DeleteMesh() {
  if (arMeshManager) arMeshManager->DestroyAllMeshes();
}

}  // namespace quillora
