/*
 * Builds a character scene from the fixture's anchor, placement and camera, then runs it as a live
 * hub. The built manager replaces the fixture's hub before the model loads, and AppearCharacter
 * must leave the reactions initialized and two effects on the model.
 */
#include <gtest/gtest.h>

#include "src/character/ManpuAnimationController.h"
#include "src/character/hub/AttractiveCamera.h"
#include "app/CharacterSceneBuilder.h"
#include "tests/src/character_hub/HubFixture.h"

using namespace quillora;

using namespace hub_test;
namespace {

TEST_F(HubTest, BuiltSceneShowsAComposedModelWithItsReactions) {
  CharacterManager* built = CharacterSceneBuilder::Build({anchor->transform(), placement, nullptr, camera});
  ASSERT_TRUE(built);
  auto* reactions = camera->GetComponent<AttractiveCamera>();
  ASSERT_TRUE(reactions);
  EXPECT_EQ(built->attractiveObjects().size(), 1u);
  EXPECT_EQ(reactions->clipGrpups[CharacterMode::StandingMode].size(), reactions->clipsForStanding.size());

  SetPointerHit(true);
  hub = built;
  engine::GameObject* m = LoadModel();
  built->AppearCharacter();
  EXPECT_EQ(built->displayState(), Display::Displaying);
  EXPECT_TRUE(reactions->isInitialized);
  EXPECT_EQ(m->GetComponent<ManpuAnimationController>()->manpuDic().size(), 2u);
  // Further frames must not hide the model again.
  engine::PlayerLoop::Step(30);
  EXPECT_TRUE(m->activeSelf());
}

}  // namespace
