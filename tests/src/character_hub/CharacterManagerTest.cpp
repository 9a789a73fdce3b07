/*
 * Drives the character hub by hand through model loads, pointer hits, marker events and external
 * animation, and checks the state it reports and the components it puts on the model. The hub
 * combines three inputs: whether a model is loaded, whether there is somewhere to place it, and
 * whether it is shown. Tests feed these through the fixture's helpers and read the result from the
 * hub, the model or the recorded events. Few tests step frames, so the rest see what the hub does
 * within the call itself.
 */
#include <gtest/gtest.h>

#include "engine/anim/HumanPoseTransfer.h"
#include "engine/ik/IKSolverFullBodyBiped.h"
#include "src/character/body/BipedIKAnimation.h"
#include "src/character/body/BreathController.h"
#include "src/character/body/CharacterLookAtController.h"
#include "src/character/ManpuAnimationController.h"
#include "src/character/MotionManager.h"
#include "src/character/face/AutoBlink.h"
#include "src/character/face/BlendShapeAdjuster.h"
#include "src/character/face/VRMBlendShapeAnimator.h"
#include "src/character/hub/AttractiveItem.h"
#include "tests/src/character_hub/HubFixture.h"

using namespace quillora;

using namespace hub_test;
using engine::GameObject;

namespace {

// One step of the model's life and the display state it must leave.
struct DisplayStep {
  const char* what;
  // A plain function pointer, so the lambdas in the table capture nothing and reach the scene
  // through the fixture passed in.
  void (*act)(HubTest&);
  Display state;
  bool modelActive;
};

// The steps run in order on one scene, and each starts from the state the previous one left, so a
// row cannot be moved or removed without rechecking those after it.
TEST_F(HubTest, DisplayStateFollowsModelPlacementAndVisibility) {
  const DisplayStep steps[] = {
      {"start", [](HubTest&) {}, Display::CannotDisplay, false},
      {"model loads without placement", [](HubTest& t) { t.LoadModel(); }, Display::CannotDisplay, false},
      {"pointer finds the floor", [](HubTest& t) { t.SetPointerHit(true); }, Display::CanDisplay, false},
      {"call the character", [](HubTest& t) { t.hub->AppearCharacter(); }, Display::Displaying, true},
      // She still stands there: the menu must keep Call usable and her item "Displaying.".
      {"pointer loses the floor while she is shown", [](HubTest& t) { t.SetPointerHit(false); }, Display::Displaying,
       true},
      {"floor again", [](HubTest& t) { t.SetPointerHit(true); }, Display::Displaying, true},
      {"next load starts", [](HubTest& t) { t.hub->PreVrmLoad(nullptr); }, Display::CannotDisplay, true},
      {"it arrives with the pointer hit", [](HubTest& t) { t.LoadModel("Second"); }, Display::CanDisplay, false},
      {"pointer loses the floor, nobody shown", [](HubTest& t) { t.SetPointerHit(false); }, Display::CannotDisplay,
       false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(*this);
    EXPECT_EQ(hub->displayState(), s.state);
    // The first step has no model yet, so its modelActive value is not compared.
    if (hub->GetCharacterModel()) {
      EXPECT_EQ(hub->GetCharacterModel()->activeSelf(), s.modelActive);
    }
  }
  // Every real change was heard once, with the new value.
  const std::vector<Display> heard = {Display::CanDisplay, Display::Displaying, Display::CannotDisplay,
                                      Display::CanDisplay, Display::CannotDisplay};
  // Nine steps give five events: floor found, character called, next load started, model arrived,
  // floor lost. The other steps keep the state they had and must stay silent, including the second
  // PreVrmLoad that LoadModel makes when the next load has already been announced.
  EXPECT_EQ(states, heard);
}

TEST_F(HubTest, AppearAtThePointerStandsTheCharacterUnderTheAnchor) {
  SetPointerHit(true);
  GameObject* m = LoadModel();
  hub->AppearCharacter();
  EXPECT_EQ(m->transform()->parent(), anchor->transform());
  EXPECT_EQ(hub->currentCharacterMode(), CharacterMode::StandingMode);
  // The fixture puts the pointer at z = 2, so the anchor must have been moved there from where it
  // was created.
  EXPECT_NEAR(anchor->transform()->position().z, 2.0f, 1e-4f);
  // Again while shown: placed again, the mode event only on a real change.
  hub->AppearCharacter();
  EXPECT_EQ(modes, std::vector<CharacterMode>{CharacterMode::StandingMode});
  EXPECT_TRUE(m->activeSelf());
}

TEST_F(HubTest, ComposesTheModelOnceAndChainsTheFaceSteps) {
  GameObject* m = LoadModel();
  EXPECT_TRUE(m->GetComponent<VRMBlendShapeAnimator>());
  EXPECT_TRUE(m->GetComponent<MotionManager>());
  EXPECT_TRUE(m->GetComponent<engine::HumanPoseTransfer>());
  auto* blink = m->GetComponent<AutoBlink>();
  ASSERT_TRUE(blink);
  EXPECT_FLOAT_EQ(blink->continueTimeDic[AutoBlink::EyeState::OPENED], 6.8f);
  EXPECT_TRUE(m->GetComponent<BlendShapeAdjuster>());
  auto* ik = m->GetComponent<engine::FullBodyBipedIK>();
  ASSERT_TRUE(ik);
  EXPECT_TRUE(ik->references.isFilled());
  EXPECT_TRUE(m->GetComponent<ManpuAnimationController>());
  EXPECT_EQ(order->actionDic().count(ActionOrderManager::ActionList::Blink), 1u);
  EXPECT_EQ(order->actionDic().count(ActionOrderManager::ActionList::BlendShapeAdjuster), 1u);

  // Composing the same model again adds nothing and keeps the blink's state.
  blink->blinkInterval = 3;
  hub->OnVRMLoaded(m);
  EXPECT_EQ(m->GetComponents<AutoBlink>().size(), 1u);
  EXPECT_FLOAT_EQ(blink->blinkInterval, 3.0f);
}

// Checks the wiring first and its effect afterwards: which steps are registered with the order
// manager, how many listeners hang on each solver, and then that stepping frames really moves the
// gaze and the chest.
TEST_F(HubTest, AShownModelRunsItsStepsAroundBothSolves) {
  SetPointerHit(true);
  GameObject* m = LoadModel();
  hub->AppearCharacter();
  auto* gaze = m->GetComponent<CharacterLookAtController>();
  auto* lookAt = m->GetComponent<ConstraintLookAtIK>();
  auto* breath = m->GetComponent<Fornequil::BreathController::BreathController>();
  auto* fullBody = m->GetComponent<engine::FullBodyBipedIK>();
  ASSERT_TRUE(gaze && lookAt && breath && fullBody && m->GetComponent<BipedIKAnimation>());
  // Breathing has no update timing of its own. It runs as a listener after the full-body solve, so
  // the solver does not overwrite the bend it gives the chest.
  EXPECT_EQ(breath->updateTiming, Fornequil::BreathController::UpdateTiming::None);
  EXPECT_EQ(lookAt->solver.target.get(), camera->transform());
  for (auto slot : {ActionOrderManager::ActionList::UpdateIKTarget, ActionOrderManager::ActionList::OnSolveLookAt,
                    ActionOrderManager::ActionList::EyeLookAt, ActionOrderManager::ActionList::Breath})
    EXPECT_EQ(order->actionDic().count(slot), 1u);
  EXPECT_EQ(order->actionDic().count(ActionOrderManager::ActionList::OnSolveIK), 0u);
  EXPECT_EQ(lookAt->solver.OnPreUpdate.count(), 1u);
  EXPECT_EQ(fullBody->solver.OnPostUpdate.count(), 4u);  // eyes, blink, breath, expression mixing

  // Frames run the chained steps: the weighted gaze target heads for the camera, breathing bends the chest.
  engine::Transform* chest = m->GetComponent<engine::Animator>()->GetBoneTransform(engine::HumanBodyBones::Chest);
  ASSERT_TRUE(chest);
  engine::PlayerLoop::Step();
  // Moved only after one frame has run, so the gaze target starts from a settled place and has a
  // distance to cover.
  camera->transform()->setPosition({0.5f, 1.4f, 3});
  const engine::Vector3 targetBefore = gaze->weightedLookAtTarget()->position();
  const engine::Quaternion chestBefore = chest->localRotation();
  engine::PlayerLoop::Step(30);
  EXPECT_TRUE(breath->isSetUp());
  // The target follows with a delay, so the test asks only that it came more than 5 cm closer in
  // 30 frames, not that it arrived.
  EXPECT_LT(engine::Vector3::Distance(gaze->weightedLookAtTarget()->position(), camera->transform()->position()),
            engine::Vector3::Distance(targetBefore, camera->transform()->position()) - 0.05f);
  EXPECT_GT(engine::Quaternion::Angle(chest->localRotation(), chestBefore), 0.05f);

  // External animation without look-at switches the look-at solver off, and back on when it ends.
  hub->EnableExternalAnimationMode(engine::HumanPose(), false);
  EXPECT_FALSE(lookAt->enabled());
  hub->DisableExternalAnimationMode();
  EXPECT_TRUE(lookAt->enabled());
}

TEST_F(HubTest, CharacterMarker) {
  // A marker of another name changes nothing.
  hub->OnMarkerDetected(Marker("SomethingElse"));
  EXPECT_FALSE(placement->trackedImage);

  // Found before any model: nothing to show; the model then appears on it at once, sitting.
  auto marker = Marker();
  // The hub must remember this image: LoadModel below announces a load and delivers a model
  // without the marker being reported again.
  hub->OnMarkerDetected(marker);
  EXPECT_EQ(hub->displayState(), Display::CannotDisplay);
  GameObject* m = LoadModel();
  EXPECT_EQ(hub->displayState(), Display::Displaying);
  EXPECT_TRUE(m->activeSelf());
  EXPECT_EQ(hub->currentCharacterMode(), CharacterMode::SittingMode);

  // Another image going, even one of the marker's name, is not the seat she sits on.
  hub->OnMarkerRemoved(Marker());
  hub->OnMarkerRemoved(nullptr);
  EXPECT_EQ(hub->trackedImage(), marker);
  EXPECT_EQ(placement->trackedImage, marker);

  // Lost without a pointer hit: the character stays where it sat, still shown.
  hub->OnMarkerRemoved(marker);
  EXPECT_TRUE(m->activeSelf());
  EXPECT_FALSE(placement->trackedImage);
  EXPECT_EQ(hub->displayState(), Display::Displaying);

  // Lost while the pointer has a hit: hidden, attractions released.
  auto* attraction = GameObject::Create("Attraction")->AddComponent<CountingAttraction>();
  hub->RegisterAttractiveObject(attraction);
  SetPointerHit(true);
  // The same image is found again, this time with the floor available, which is the one difference
  // from the loss above.
  hub->OnMarkerDetected(marker);
  hub->OnMarkerRemoved(marker);
  EXPECT_FALSE(m->activeSelf());
  EXPECT_EQ(hub->displayState(), Display::CanDisplay);
  EXPECT_EQ(attraction->unsets, 1);
}

// Follows two attractions through registration, showing and unloading. One is registered before
// there is a model and destroyed later; the other is registered twice, which must count as once.
TEST_F(HubTest, AttractionsAreHeldByReferenceAndDroppedWhenDestroyed) {
  auto* a = GameObject::Create("A")->AddComponent<CountingAttraction>();
  auto* b = GameObject::Create("B")->AddComponent<CountingAttraction>();
  hub->RegisterAttractiveObject(a);
  EXPECT_EQ(a->sets, 0);  // no model yet
  LoadModel();
  hub->RegisterAttractiveObject(b);
  hub->RegisterAttractiveObject(b);
  EXPECT_EQ(b->sets, 1);

  // The pointer a is dead from here on, so only b and the hub's list are looked at below.
  engine::Object::DestroyImmediate(a->gameObject());
  SetPointerHit(true);
  hub->AppearCharacter();  // must not touch the destroyed one
  // Showing the character hands the target to each surviving attraction again: one call came from
  // registration and this is the second.
  EXPECT_EQ(b->sets, 2);
  EXPECT_EQ(hub->attractiveObjects().size(), 1u);
  hub->OnVRMUnloaded(nullptr);
  EXPECT_EQ(b->unsets, 1);
}

TEST_F(HubTest, GazeGoesToTheLastItemAndBackToTheInitialTargetWhenItIsGone) {
  LoadModel();
  auto* item1 = GameObject::Create("Item1")->AddComponent<AttractiveItem>();
  auto* item2 = GameObject::Create("Item2")->AddComponent<AttractiveItem>();
  item1->Init(hub);
  item2->Init(hub);
  EXPECT_EQ(hub->GetLookAtTarget(), item2->transform());
  hub->HideCharacter();
  EXPECT_EQ(hub->GetLookAtTarget(), item2->transform());  // hiding keeps the gaze on the item

  engine::Object::DestroyImmediate(item2->gameObject());
  // The gaze falls back to the target the fixture gave the hub, not to item1, although that item
  // is still there. It holds both at once and after a frame.
  EXPECT_EQ(hub->GetLookAtTarget(), camera->transform());
  engine::PlayerLoop::Step();
  EXPECT_EQ(hub->GetLookAtTarget(), camera->transform());
}

// With no model to pose, the mode is still stored and announced, and setting the same value again
// raises no second event.
TEST_F(HubTest, ModeChangeWithoutAModelOnlyRaisesTheEvent) {
  hub->setCurrentCharacterMode(CharacterMode::StandingMode);
  hub->setCurrentCharacterMode(CharacterMode::StandingMode);
  EXPECT_EQ(modes, std::vector<CharacterMode>{CharacterMode::StandingMode});
  EXPECT_EQ(hub->currentCharacterMode(), CharacterMode::StandingMode);
}

TEST_F(HubTest, ExternalAnimationModeIsRememberedAcrossModels) {
  auto* source = GameObject::Create("Source")->AddComponent<engine::HumanPoseTransfer>();
  // Set before any model exists. The hub keeps the source and the look-at flag and applies them to
  // each model that arrives, so the Animator and the full-body IK are already off when LoadModel
  // returns.
  hub->EnableExternalAnimationMode(source, true);
  EXPECT_TRUE(hub->IsExternalAnimationMode());

  GameObject* m = LoadModel();
  auto* transfer = m->GetComponent<engine::HumanPoseTransfer>();
  EXPECT_FALSE(m->GetComponent<engine::Animator>()->enabled());
  EXPECT_FALSE(m->GetComponent<engine::FullBodyBipedIK>()->enabled());
  EXPECT_EQ(transfer->sourceType, engine::HumanPoseTransfer::SourceType::HumanPoseTransfer);
  EXPECT_EQ(transfer->source.get(), source);

  GameObject* next = LoadModel("Next");
  EXPECT_FALSE(next->GetComponent<engine::Animator>()->enabled());
  EXPECT_EQ(next->GetComponent<engine::HumanPoseTransfer>()->source.get(), source);
  EXPECT_TRUE(hub->sourceTransferParams().lookAtEnabled);

  hub->DisableExternalAnimationMode();
  // Leaving the mode gives the pose back to the current model's own Animator and IK, and its
  // transfer no longer reads from a source.
  EXPECT_FALSE(hub->IsExternalAnimationMode());
  EXPECT_TRUE(next->GetComponent<engine::Animator>()->enabled());
  EXPECT_TRUE(next->GetComponent<engine::FullBodyBipedIK>()->enabled());
  EXPECT_EQ(next->GetComponent<engine::HumanPoseTransfer>()->sourceType, engine::HumanPoseTransfer::SourceType::None);
}

}  // namespace
