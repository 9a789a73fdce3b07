/*
 * Turns the device's surface meshes into scene objects, filling the list once rather than every
 * frame. Enabling the manager asks the device to start meshing, and a later update builds the
 * objects; disabling stops meshing but leaves them in place.
 */
#include "engine/ar/ARMeshManager.h"

#include "engine/ar/ARDevice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"

namespace engine {

bool XRMeshSubsystem::running() const {
  ARDevice* d = ARPlatform::device();
  return d && d->meshing();
}
void XRMeshSubsystem::Start() {
  if (ARDevice* d = ARPlatform::device()) d->SetMeshing(true);
}
void XRMeshSubsystem::Stop() {
  if (ARDevice* d = ARPlatform::device()) d->SetMeshing(false);
}

XRMeshSubsystem* ARMeshManager::subsystem() const {
  ARDevice* d = ARPlatform::device();
  return d && d->features().meshing ? &subsystem_ : nullptr;
}

std::vector<GameObject*> ARMeshManager::meshes() const {
  std::vector<GameObject*> out;
  for (auto& r : meshes_)
    if (r.get()) out.push_back(r.get());
  return out;
}

void ARMeshManager::DestroyAllMeshes() {
  // meshes() returns a separate list of plain pointers, so meshes_ itself is not walked while
  // objects are destroyed.
  for (GameObject* g : meshes()) Object::Destroy(g);
  meshes_.clear();
}

void ARMeshManager::OnEnable() {
  ARManager::OnEnable();
  if (XRMeshSubsystem* s = subsystem()) s->Start();
}

void ARMeshManager::OnDisable() {
  ARManager::OnDisable();
  if (XRMeshSubsystem* s = subsystem()) s->Stop();
}

void ARMeshManager::OnARUpdate(ARDevice& device) {
  // A filled list blocks rebuilding; after DestroyAllMeshes the next update with meshing running
  // fills it again.
  if (!device.meshing() || !meshes_.empty() || !device.running()) return;
  for (ARDeviceMesh& m : device.Meshes()) {
    GameObject* go = meshPrefab.get() ? Object::Instantiate(meshPrefab.get()) : GameObject::Create();
    go->setName("Mesh " + m.name);
    go->transform()->SetPositionAndRotation(m.pose.position, m.pose.rotation);
    MeshFilter* filter = go->GetComponent<MeshFilter>();
    if (!filter) filter = go->AddComponent<MeshFilter>();
    // Meshes() returns by value, so moving from m empties only this temporary list.
    filter->setSharedMesh(std::move(m.mesh));
    meshes_.emplace_back(go);
  }
}

}  // namespace engine
