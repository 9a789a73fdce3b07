/*
 * Builds the character's objects under one "Character" root and returns the hub that ties them
 * together. One scene data build supplies the effect store, the hub and the camera's reactions, so
 * it comes first. The action order and the effect store follow, because the hub is given pointers
 * to both, and the reactions come last because they point back at the hub.
 */
#include "app/CharacterSceneBuilder.h"

#include "src/character/ActionOrderManager.h"
#include "src/character/ManpuResources.h"
#include "src/character/hub/AttractiveCamera.h"
#include "src/character/scenedata/CharacterSceneData.h"
#include "src/models/VRMLoader.h"

namespace quillora {

CharacterManager* CharacterSceneBuilder::Build(const Params& p) {
  auto* root = engine::GameObject::Create("Character");
  auto* templates = engine::GameObject::Create("ManpuTemplates", root->transform());
  // The templates object is made before this call because the data build takes its transform.
  CharacterSceneData::Data data = CharacterSceneData::Build(HumanoidBonePaths::BuiltInAvatar(), templates->transform());

  auto* order = engine::GameObject::Create("ActionOrderManager", root->transform())->AddComponent<ActionOrderManager>();
  auto* manpu =
      engine::GameObject::Create("ManpuResources", root->transform())
          ->AddComponentWith<ManpuResources>([&](ManpuResources& r) { r.manpuTemplates = data.manpuTemplates; });
  auto* hub = engine::GameObject::Create("CharacterManager", root->transform())
                  ->AddComponentWith<CharacterManager>([&](CharacterManager& h) {
                    h.manpuResources = manpu;
                    h.actionOrderManager = order;
                    h.vrmLoader = p.loader;
                    h.animatorController = data.animatorController;
                    h.characterAnchor = p.characterAnchor;
                    h.characterPositionManager = p.positionManager;
                    // Without an AR camera the hub starts with no gaze target.
                    h.lookAtTarget = p.arCamera ? p.arCamera->transform() : nullptr;
                    h.animationClipSettings = data.animationClipSettings;
                  });
  // The reactions sit on the camera's own object, outside the "Character" root; without a camera
  // they are left out and the hub is still returned.
  if (p.arCamera) {
    p.arCamera->AddComponentWith<AttractiveCamera>([&](AttractiveCamera& c) {
      c.characterManager = hub;
      c.manpus = data.manpuTemplates;
      c.clips = data.reactionClips;
      c.clipsForStanding = data.reactionClipsForStanding;
      c.bipedIKTransformLists = data.bipedIKTransformLists;
    });
  }
  return hub;
}

}  // namespace quillora
