/*
 * Tests the saved IK pose, the list that holds four such poses, and the screenshot tool.
 * SaveIKTransform reads a transform's local pose and works out which humanoid bone is its parent,
 * with LastBone standing for none; BipedIKTransformList pairs poses with bones in a fixed order.
 * The screenshot tests check file naming through WritePng directly and the key handling through
 * simulated frames.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Input.h"
#include "src/character/BipedIKTransformList.h"
#include "src/character/SaveIKTransform.h"
#include "src/character/motionviewer/ScreecShotCamera.h"
#include "tests/src/character_motion/MotionTestSupport.h"

using namespace quillora;

namespace {

using engine::HumanBodyBones;

struct CaptureFixture : ::testing::Test {
  void SetUp() override { engine::PlayerLoop::Reset(); }
};

TEST_F(CaptureFixture, SetValueFindsTheHumanoidParentOrNone) {
  engine::GameObject* model = motiontest::MakeAvatar();
  auto* animator = model->GetComponent<engine::Animator>();
  engine::GameObject* target =
      engine::GameObject::Create("target", animator->GetBoneTransform(HumanBodyBones::LeftHand));
  target->transform()->setLocalPosition({0.1f, 0.2f, 0.3f});
  target->transform()->setLocalRotation(engine::Quaternion::Euler({10, 20, 30}));
  SaveIKTransform saved;
  saved.SetValue(target->transform());
  EXPECT_EQ(saved.parentBone(), HumanBodyBones::LeftHand);
  EXPECT_EQ(saved.localPosition(), target->transform()->localPosition());

  // Rebuilt elsewhere from the saved pose.
  engine::GameObject* copy = engine::GameObject::Create("copy");
  // Only local position and rotation are compared, as copy has no parent.
  saved.GetValue(copy->transform());
  EXPECT_EQ(copy->transform()->localPosition(), target->transform()->localPosition());
  EXPECT_EQ(copy->transform()->localRotation(), target->transform()->localRotation());

  // A parent that is no humanoid bone, and a hierarchy without an animator, give none.
  engine::GameObject* plain = engine::GameObject::Create("plain", model->transform());
  // Passing false keeps the local pose and changes just the parent. The saved object still holds
  // LeftHand, so SetValue must overwrite it with LastBone.
  target->transform()->SetParent(plain->transform(), false);
  saved.SetValue(target->transform());
  EXPECT_EQ(saved.parentBone(), HumanBodyBones::LastBone);
  engine::GameObject* loose =
      engine::GameObject::Create("loose", engine::GameObject::Create("noAnimator")->transform());
  saved.SetValue(loose->transform());
  EXPECT_EQ(saved.parentBone(), HumanBodyBones::LastBone);
}

// The avatar's root has no parent and the avatar lacks some bones: a missing bone must not match it.
TEST_F(CaptureFixture, MissingBonesNeverMatchAsParent) {
  HumanoidBonePaths few;
  for (auto b : {HumanBodyBones::Hips, HumanBodyBones::Spine})
    few.bones[static_cast<size_t>(b)] = HumanoidBonePaths::BuiltInAvatar()[b];
  engine::GameObject* model = motiontest::MakeAvatar("Few", few);
  SaveIKTransform saved;
  // The model's null parent would equal the null of an absent bone in a plain comparison, and that
  // bone would be reported.
  saved.SetValue(model->transform());
  EXPECT_EQ(saved.parentBone(), HumanBodyBones::LastBone);
}

TEST_F(CaptureFixture, ListOffersItsFourPosesInOrderAndRebuildsOnEdit) {
  auto hand = std::make_shared<SaveIKTransform>();
  BipedIKTransformList list(hand, nullptr, nullptr, nullptr);
  // Null poses keep their entries, so the size is four with just one pose given, and index 2 is
  // the right hand whatever the others hold.
  const auto& map = list.IKTransformDictionary();
  ASSERT_EQ(map.size(), 4u);
  EXPECT_EQ(map[0].first, HumanBodyBones::LeftHand);
  EXPECT_EQ(map[1].first, HumanBodyBones::LeftLowerArm);
  EXPECT_EQ(map[2].first, HumanBodyBones::RightHand);
  EXPECT_EQ(map[3].first, HumanBodyBones::RightLowerArm);
  EXPECT_EQ(list.Find(HumanBodyBones::LeftHand), hand);
  EXPECT_EQ(list.Find(HumanBodyBones::RightHand), nullptr);
  auto right = std::make_shared<SaveIKTransform>();
  list.setRightHandTrans(right);
  // The dictionary is fetched again instead of read through map, because the edit rebuilds it.
  EXPECT_EQ(list.IKTransformDictionary()[2].second, right);
}

TEST_F(CaptureFixture, ScreenShotNamesAreUniqueAndTheFolderIsMade) {
  const std::string folder = ScreecShotCamera::ScreenShotFolder() + "test";
  // A file left by an earlier run would take the plain name, and the check below for a name
  // without a suffix would fail.
  std::filesystem::remove_all(folder);
  // Both files get the same second, which forces the name clash that the second call must resolve.
  const std::time_t when = 1700000000;
  const std::vector<uint8_t> png{1, 2, 3};
  const std::string first = ScreecShotCamera::WritePng(folder, when, png);
  const std::string second = ScreecShotCamera::WritePng(folder, when, png);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(second));
  // The stamp is in local time, so the expected name is computed here and holds in any time zone.
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  EXPECT_EQ(std::filesystem::path(first).filename().string(), std::string(stamp) + ".png");
}

void KeyFrame() {
  engine::Input::BeginFrame();  // the app's loop reads input before each frame
  engine::PlayerLoop::Step(1);
}

// S must go down while Shift is already held.
TEST_F(CaptureFixture, ScreenShotKeyNeedsShiftFirst) {
  auto* tool = engine::GameObject::Create("Camera")->AddComponent<ScreecShotCamera>();
  KeyFrame();
  engine::Input::FeedKey(engine::KeyCode::S, true);
  KeyFrame();
  engine::Input::FeedKey(engine::KeyCode::LeftShift, true);
  KeyFrame();
  KeyFrame();
  EXPECT_EQ(tool->captureCount(), 0);
  engine::Input::FeedKey(engine::KeyCode::S, false);
  // The release gets a frame of its own so that the next press counts as a new one.
  KeyFrame();
  engine::Input::FeedKey(engine::KeyCode::S, true);
  engine::LogCapture log;
  KeyFrame();
  // The count rises even though the capture finds no render texture.
  EXPECT_EQ(tool->captureCount(), 1);
  EXPECT_EQ(tool->pendingCaptures(), 0);
  EXPECT_TRUE(log.Contains("renders into no render texture"));  // the capture ran at the frame's end
  // Key state lives outside the fixture, and SetUp resets only the PlayerLoop, so held keys could
  // reach later tests.
  engine::Input::FeedKey(engine::KeyCode::S, false);
  engine::Input::FeedKey(engine::KeyCode::LeftShift, false);
  KeyFrame();
}

}  // namespace
