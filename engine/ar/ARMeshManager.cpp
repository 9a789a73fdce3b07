/*
 * Gives each surface of the simulated world a scene object with a mesh. Enabling and disabling the
 * manager switch the device's meshing through XRMeshSubsystem, which keeps no state and asks the
 * device each time. OnARUpdate then builds the objects in one pass, and a filled meshes_ marks
 * that work as done.
 */
#include "engine/ar/ARMeshManager.h"

#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/GlmBridge.h"
#include "engine/ar/sim/WorldMeshes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"

namespace engine {

bool XRMeshSubsystem::running() const {
  sim::ARSimulator* d = ARPlatform::device();
  return d && d->meshing();
}
void XRMeshSubsystem::Start() {
  if (sim::ARSimulator* d = ARPlatform::device()) d->SetMeshing(true);
}
void XRMeshSubsystem::Stop() {
  if (sim::ARSimulator* d = ARPlatform::device()) d->SetMeshing(false);
}

XRMeshSubsystem* ARMeshManager::subsystem() const {
  sim::ARSimulator* d = ARPlatform::device();
  return d && d->world().device.features.meshing ? &subsystem_ : nullptr;
}

std::vector<GameObject*> ARMeshManager::meshes() const {
  std::vector<GameObject*> out;
  for (auto& r : meshes_)
    if (r.get()) out.push_back(r.get());
  return out;
}

void ARMeshManager::DestroyAllMeshes() {
  for (GameObject* g : meshes()) Object::Destroy(g);
  // Drops dead refs too, which meshes() leaves out. OnARUpdate builds again only when this list is
  // empty, so while meshing is on the next update makes new objects.
  meshes_.clear();
}

void ARMeshManager::OnEnable() {
  ARManager::OnEnable();
  if (XRMeshSubsystem* s = subsystem()) s->Start();
}

void ARMeshManager::OnDisable() {
  ARManager::OnDisable();
  // The objects and meshes_ stay, so enabling again does not build a second set.
  if (XRMeshSubsystem* s = subsystem()) s->Stop();
}

void ARMeshManager::OnARUpdate(sim::ARSimulator& device) {
  if (!device.meshing() || !meshes_.empty() || !device.running()) return;
  // The sensor meshes what it has seen; the simulator knows the room, so every surface at once.
  for (const sim::WorldSurface& s : device.world().surfaces) {
    GameObject* go = meshPrefab.get() ? Object::Instantiate(meshPrefab.get()) : GameObject::Create();
    go->setName("Mesh " + s.name);
    go->transform()->SetPositionAndRotation(sim::ToEngine(s.pose.position), sim::ToEngine(s.pose.rotation));
    MeshFilter* filter = go->GetComponent<MeshFilter>();
    // A prefab may bring its own filter, which is then reused.
    if (!filter) filter = go->AddComponent<MeshFilter>();
    filter->setSharedMesh(sim::MakeRectangleMesh(s.size, "Mesh " + s.name));
    meshes_.emplace_back(go);
  }
}

}  // namespace engine
