#pragma once

#include <vector>

#include "engine/ar/ARPlatform.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class ARMeshManager;

// The device's meshing; absent where the device cannot mesh.
class XRMeshSubsystem {
 public:
  bool running() const;
  void Start();
  void Stop();

 private:
  friend class ARMeshManager;
};

// Meshes of the world's surfaces while meshing runs: one object per surface, made from `meshPrefab` (or empty),
// placed at the surface, with a MeshFilter holding the surface's rectangle at its real size (local X-Z plane,
// normal +Y). A prefab's renderer draws it with the prefab's material (an occlusion material on a phone).
class ARMeshManager : public ARManager {
 public:
  Ref<GameObject> meshPrefab;

  XRMeshSubsystem* subsystem() const;
  std::vector<GameObject*> meshes() const;
  void DestroyAllMeshes();

  void OnEnable() override;
  void OnDisable() override;
  void OnARUpdate(ARDevice& device) override;
  int arOrder() const override { return 40; }

 private:
  std::vector<Ref<GameObject>> meshes_;
  mutable XRMeshSubsystem subsystem_;
};

}  // namespace engine
