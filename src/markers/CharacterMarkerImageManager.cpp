/*
 * Builds a textured quad for a tracked image, hangs it under the image's transform and remembers
 * it by the image's handle. The order around the listener matters: at the start the quad is
 * registered and stored before the listener is told, and at the end the listener is told before
 * the entry goes. GetShowHideTexture therefore finds the entry from inside either callback.
 */
#include "src/markers/CharacterMarkerImageManager.h"

#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace quillora {

using namespace engine;

GameObject* CharacterMarkerImageManager::CreateImagePlane(Vector2 size, std::shared_ptr<Material> material) {
  // Half extents, so a 0.2 × 0.1 image gets corners at ±0.1 in X and ±0.05 in Z.
  const float w = size.x * 0.5f, h = size.y * 0.5f;
  auto mesh = Mesh::Create("ImagePlane");
  mesh->SetVertices({Vector3(-w, 0, -h), Vector3(-w, 0, h), Vector3(w, 0, h), Vector3(w, 0, -h)});
  mesh->SetUVs(0, std::vector<Vector2>{Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)});
  // Both triangles share one winding, and the normals are computed from it afterwards; swapping
  // two indices would turn that half over.
  mesh->SetTriangles({0, 1, 2, 0, 2, 3});
  mesh->RecalculateNormals();
  GameObject* plane = GameObject::Create("ImagePlane");
  plane->AddComponent<MeshFilter>()->setSharedMesh(std::move(mesh));
  plane->AddComponent<MeshRenderer>()->setSharedMaterial(std::move(material));
  return plane;
}

void CharacterMarkerImageManager::OnStartTracking(ManagedTrackedImagePtr managedTrackedImage,
                                                  const XRReferenceImage& referenceImage) {
  if (!managedTrackedImage) return;
  auto material = Material::Create(imagePlaneShader);
  material->SetTexture("_MainTex", referenceImage.texture());
  GameObject* plane = CreateImagePlane(referenceImage.size(), material);
  plane->transform()->SetParent(managedTrackedImage->imageTransform(), false);
  auto* showHide = plane->AddComponent<ShowHideTexture>();
  // Set before registration, because AddHideableImage calls Show or Hide on the quad at once.
  showHide->setDepthOnlyMaterial(depthOnlyMaterial);
  if (HideableImageManager* manager = hideableImageManager.get()) manager->AddHideableImage(showHide);
  showHideTextures[managedTrackedImage] = showHide;
  if (ICharacterMarkerListener* listener = markerListener.get()) listener->OnMarkerDetected(managedTrackedImage);
}

void CharacterMarkerImageManager::OnFinishTracking(ManagedTrackedImagePtr managedTrackedImage) {
  if (ICharacterMarkerListener* listener = markerListener.get()) listener->OnMarkerRemoved(managedTrackedImage);
  auto it = showHideTextures.find(managedTrackedImage);
  if (it == showHideTextures.end()) return;
  // The quad may already be gone, in which case null is passed and the manager drops one of its
  // dead entries.
  if (HideableImageManager* manager = hideableImageManager.get()) manager->RemoveTrackedImage(it->second.get());
  showHideTextures.erase(it);
}

ShowHideTexture* CharacterMarkerImageManager::GetShowHideTexture(const ManagedTrackedImagePtr& image) const {
  auto it = showHideTextures.find(image);
  // Null means either an unknown image or a quad that has been destroyed.
  return it != showHideTextures.end() ? it->second.get() : nullptr;
}

}  // namespace quillora
