/*
 * Gives motion tests a humanoid model with a human avatar, a mode manager answering from plain
 * fields, and a random source that repeats one value. The model is assembled from a table of bone
 * paths and rest poses, and the same paths are handed to the avatar builder, so hierarchy and
 * avatar agree.
 */
#pragma once

#include <algorithm>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/Avatar.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "src/character/ICharacterModeManager.h"
#include "src/character/scenedata/HumanoidBonePaths.h"

using namespace quillora;

namespace motiontest {

// A humanoid laid out as the built-in avatar is after import: "<name>/Root/Hips/...", with a human animator.
inline engine::GameObject* MakeAvatar(const std::string& name = "Tessaline",
                                      const HumanoidBonePaths& paths = HumanoidBonePaths::BuiltInAvatar()) {
  engine::GameObject* model = engine::GameObject::Create(name);
  engine::GameObject::Create("Root", model->transform());
  std::map<engine::HumanBodyBones, std::string> names;
  // Parents first: by path depth.
  std::vector<int> order;
  for (int i = 0; i < engine::kHumanBoneCount; ++i)
    if (paths.bones[static_cast<size_t>(i)].present) order.push_back(i);
  auto depth = [&](int i) {
    return std::count(paths.bones[static_cast<size_t>(i)].path.begin(), paths.bones[static_cast<size_t>(i)].path.end(),
                      '/');
  };
  // A parent's path has one slash fewer than its child's, so sorting by slash count creates
  // "Root/Hips" before "Root/Hips/Spine". The parent lookup in the loop depends on this order.
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return depth(x) < depth(y); });
  for (int i : order) {
    const auto& b = paths.bones[static_cast<size_t>(i)];
    const auto slash = b.path.rfind('/');
    // The text before the last slash finds the parent and the text after it names the new object:
    // "Root/Hips" splits into "Root" and "Hips". Each path therefore needs at least one slash.
    engine::Transform* parent = engine::detail::FindBone(model->transform(), b.path.substr(0, slash));
    engine::GameObject* go = engine::GameObject::Create(b.path.substr(slash + 1), parent);
    go->transform()->setLocalPosition(b.restPosition);
    go->transform()->setLocalRotation(b.restRotation);
    names[static_cast<engine::HumanBodyBones>(i)] = b.path;
  }
  auto* animator = model->AddComponent<engine::Animator>();
  // Built last, because the builder is given the finished hierarchy and a map holding just the
  // bones created above.
  animator->setAvatar(engine::AvatarBuilder::BuildHumanAvatar(model, names));
  return model;
}

// The hub's mode view, for tests.
class FakeModeManager : public engine::Behaviour, public ICharacterModeManager {
 public:
  // Tests write these fields directly, and the overrides return the current value at the next
  // call.
  CharacterMode mode = CharacterMode::SittingMode;
  bool external = false;
  CharacterMode currentCharacterMode() const override { return mode; }
  bool IsExternalAnimationMode() const override { return external; }
};

// Every draw returns the same bits: Random::value() is then one fixed number.
class FixedRandom : public engine::IRandomSource {
 public:
  explicit FixedRandom(uint32_t bits) : bits_(bits) {}
  uint32_t NextUInt() override { return bits_; }
  // Ignored, so code that reseeds the source cannot change the fixed draw.
  void Seed(uint32_t) override {}

 private:
  uint32_t bits_;
};

}  // namespace motiontest
