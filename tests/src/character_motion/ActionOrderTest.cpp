/*
 * Checks how ActionOrderManager spreads registered actions over three hooks. Each test registers
 * steps that log their names, calls ApplyAction to fill pre, post and ik, then invokes one hook at
 * a time through Run and compares the log. Registering alone changes no hook until the next
 * ApplyAction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "src/character/ActionOrderManager.h"

using namespace quillora;

namespace {

using AL = ActionOrderManager::ActionList;

struct ActionOrderFixture : ::testing::Test {
  void SetUp() override {
    engine::PlayerLoop::Reset();
    manager = engine::GameObject::Create("ActionOrder")->AddComponent<ActionOrderManager>();
  }
  // The closure copies the name but points at the fixture, so it must not be invoked after the
  // fixture is gone.
  ActionOrderManager::Action Step(std::string name) {
    return [this, name] { calls.push_back(name); };
  }
  // Clearing first keeps the calls of an earlier hook out of the result.
  std::vector<std::string> Run(const ActionOrderManager::Hook& h) {
    calls.clear();
    h.Invoke();
    return calls;
  }
  ActionOrderManager* manager = nullptr;
  ActionOrderManager::Hook pre, post, ik;
  std::vector<std::string> calls;
};

// The hub's six registrations land in the hooks around the two solves in this order.
TEST_F(ActionOrderFixture, HubRegistrationsGiveTheFrameOrderTable) {
  // Registration runs against the expected order: Adjust comes in first yet runs last in ik, so
  // the slot decides, not the call order.
  manager->RegisterAction(Step("Adjust"), AL::BlendShapeAdjuster);
  manager->RegisterAction(Step("Breath"), AL::Breath);
  manager->RegisterAction(Step("UpdateIKTarget"), AL::UpdateIKTarget);
  manager->RegisterAction(Step("Blink"), AL::Blink);
  manager->RegisterAction(Step("PostLookAt"), AL::OnSolveLookAt);
  manager->RegisterAction(Step("UpdateEyeLootAt"), AL::EyeLookAt);
  manager->ApplyAction(pre, post, ik);

  struct Row {
    const ActionOrderManager::Hook* hook;
    std::vector<std::string> steps;
  };
  const Row table[] = {
      {&pre, {"UpdateIKTarget"}},
      {&post, {"PostLookAt"}},
      {&ik, {"UpdateEyeLootAt", "Blink", "Breath", "Adjust"}},
  };
  for (const Row& r : table) EXPECT_EQ(Run(*r.hook), r.steps);
}

TEST_F(ActionOrderFixture, MarkerSlotsNeverRunAndLaterRegistrationsWaitForApply) {
  manager->RegisterAction(Step("onMarkerLookAt"), AL::SolveLookAt);
  manager->RegisterAction(Step("onMarkerIK"), AL::SolveIK);
  manager->RegisterAction(Step("first"), AL::Blink);
  manager->RegisterAction(Step("second"), AL::Blink);  // replaces the first
  manager->ApplyAction(pre, post, ik);
  EXPECT_TRUE(Run(pre).empty());
  EXPECT_TRUE(Run(post).empty());
  EXPECT_EQ(Run(ik), std::vector<std::string>{"second"});

  manager->RegisterAction(Step("onSolveIK"), AL::OnSolveIK);
  EXPECT_EQ(Run(ik), std::vector<std::string>{"second"});
  manager->ApplyAction(pre, post, ik);
  // The second apply empties ik before filling it, so "second" appears once, and OnSolveIK comes
  // before Blink though it was registered later.
  EXPECT_EQ(Run(ik), (std::vector<std::string>{"onSolveIK", "second"}));
}

// Applying empties the pre-look-at and full-body hooks but appends to the post-look-at hook.
TEST_F(ActionOrderFixture, ApplyClearsTwoHooksAndAppendsToTheThird) {
  pre.Add(Step("oldPre"));
  post.Add(Step("oldPost"));
  ik.Add(Step("oldIK"));
  manager->RegisterAction(Step("target"), AL::UpdateIKTarget);
  manager->RegisterAction(Step("gesture"), AL::OnSolveLookAt);
  manager->ApplyAction(pre, post, ik);
  EXPECT_EQ(Run(pre), std::vector<std::string>{"target"});
  EXPECT_EQ(Run(post), (std::vector<std::string>{"oldPost", "gesture"}));
  // No action was registered for ik, yet its old step is gone: clearing does not depend on new
  // content.
  EXPECT_TRUE(Run(ik).empty());
}

}  // namespace
