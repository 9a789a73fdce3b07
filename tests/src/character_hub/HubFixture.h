/*
 * Builds the character hub with its anchor, camera, pointer, placement and step order, and lets a
 * test act as the loader, the floor detection and the marker tracking. Helpers call the hub in the
 * order a real load or detection would, while two listeners record each display state and mode
 * change for later comparison. The members are public so that step tables can use them through a
 * HubTest reference.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/MeshRenderer.h"
#include "src/character/ActionOrderManager.h"
#include "src/character/CharacterPositionManager.h"
#include "src/character/PlanePointer.h"
#include "src/character/hub/CharacterManager.h"
#include "src/character/hub/IAttractiveObject.h"
#include "tests/engine/anim/AnimFixture.h"
#include "tests/src/arview/FakeTrackedImage.h"

using namespace quillora;

namespace hub_test {

using Display = CharacterManager::CharacterDisplayState;

// An attraction that counts what the hub tells it.
class CountingAttraction : public engine::Behaviour, public IAttractiveObject {
 public:
  void SetTarget(CharacterManager*) override { ++sets; }
  void UnsetTarget() override { ++unsets; }
  int sets = 0;
  int unsets = 0;
};

// The hub with its scene pieces; no frames run unless a test steps them, so the pointer's hit is whatever
// SetPointerHit last said.
class HubTest : public ::testing::Test {
 public:
  void SetUp() override {
    engine::PlayerLoop::Reset();
    anchor = engine::GameObject::Create("CharacterAnchor");
    camera = engine::GameObject::Create("AR Camera");
    auto* pointerObject = engine::GameObject::Create("PlanePointer");
    pointerObject->AddComponent<engine::MeshRenderer>();
    pointer = pointerObject->AddComponent<PlanePointer>();
    pointerObject->transform()->setPosition({0, 0, 2});
    placement = engine::GameObject::Create("Placement")
                    ->AddComponentWith<CharacterPositionManager>([&](CharacterPositionManager& m) {
                      m.characterAnchor = anchor->transform();
                      m.planePointer = pointer;
                    });
    order = engine::GameObject::Create("ActionOrder")->AddComponent<ActionOrderManager>();
    // Comes last because it is given the anchor, placement, order manager and camera made above.
    // The camera is the gaze target it returns to when no item holds it.
    hub = engine::GameObject::Create("CharacterManager")->AddComponentWith<CharacterManager>([&](CharacterManager& h) {
      h.characterAnchor = anchor->transform();
      h.characterPositionManager = placement;
      h.actionOrderManager = order;
      h.lookAtTarget = camera->transform();
    });
    // Set before the listeners are added, so the recorded lists start empty and hold only what the
    // test itself causes.
    SetPointerHit(false);
    hub->OnStateChanged().Add([this](Display d) { states.push_back(d); });
    hub->CharacterModeChanged.Add([this](CharacterMode m) { modes.push_back(m); });
  }
  void TearDown() override { engine::PlayerLoop::Reset(); }

  void SetPointerHit(bool hit) {
    // The pointer takes its hit from whether its renderer is enabled. The explicit update below
    // makes it notice the change without a frame.
    pointer->GetComponent<engine::MeshRenderer>()->setEnabled(hit);
    pointer->updateLastTransformAvailable();
  }
  engine::GameObject* LoadModel(const char* name = "Model") {
    // A load is announced first, then delivered. The avatar must be on the Animator before
    // OnVRMLoaded, which composes the model from its bones. The member model keeps only the latest
    // humanoid.
    hub->PreVrmLoad(nullptr);
    model = animtest::MakeHumanoid(name);
    model.root->AddComponent<engine::Animator>()->setAvatar(model.avatar);
    hub->OnVRMLoaded(model.root);
    return model.root;
  }
  std::shared_ptr<FakeTrackedImage> Marker(const char* name = CharacterManager::characterMarkerName) {
    // A new image on every call, so two markers of one name are still different objects to the
    // hub.
    auto m = std::make_shared<FakeTrackedImage>(name);
    m->SetPose({0, 0, 1}, engine::Quaternion::identity);
    return m;
  }

  engine::GameObject* anchor = nullptr;
  engine::GameObject* camera = nullptr;
  PlanePointer* pointer = nullptr;
  CharacterPositionManager* placement = nullptr;
  ActionOrderManager* order = nullptr;
  CharacterManager* hub = nullptr;
  animtest::Humanoid model;
  std::vector<Display> states;
  std::vector<CharacterMode> modes;
};

}  // namespace hub_test
