#pragma once

#include <map>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "src/common/ICharacterMarkerListener.h"
#include "src/markers/HideableImageManager.h"
#include "src/markers/ITrackedImageHandler.h"
#include "src/markers/ShowHideTexture.h"

namespace quillora {

// The router's handler for the character marker (and any image of unknown type): covers the print with a quad of
// its own picture, which can be hidden to a depth-only occluder, and tells the marker listener.
class CharacterMarkerImageManager : public engine::Behaviour, public ITrackedImageHandler {
 public:
  std::shared_ptr<engine::Shader> imagePlaneShader;
  std::shared_ptr<engine::Material> depthOnlyMaterial;
  engine::Ref<HideableImageManager> hideableImageManager;
  // Told of every image this handler takes (the character).
  engine::Ref<ICharacterMarkerListener> markerListener;

  // A w × h quad in the local X-Z plane, centred, facing +Y; u along +X, v along +Z. Not parented.
  static engine::GameObject* CreateImagePlane(engine::Vector2 size, std::shared_ptr<engine::Material> material);

  void OnStartTracking(ManagedTrackedImagePtr managedTrackedImage,
                       const engine::XRReferenceImage& referenceImage) override;
  void OnFinishTracking(ManagedTrackedImagePtr managedTrackedImage) override;

  ShowHideTexture* GetShowHideTexture(const ManagedTrackedImagePtr& image) const;

 private:
  std::map<ManagedTrackedImagePtr, engine::Ref<ShowHideTexture>> showHideTextures;
};

}  // namespace quillora
