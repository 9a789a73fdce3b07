/*
 * Gives the face tests a small avatar, short access to its expression values and a clean engine
 * with predictable random numbers. MakeFace puts a proxy over a list of clips, Value and Set read
 * and write presets on it, and FaceTest resets the player loop and fixes the random source around
 * each test.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/vrm/VRMBlendShapeProxy.h"

namespace face_test {

using engine::vrm::BlendShapeClip;
using engine::vrm::BlendShapeKey;
using engine::vrm::BlendShapePreset;

// Every draw of Random::value() returns the same number (0.5 makes the blink noise zero).
class FixedRandom final : public engine::IRandomSource {
 public:
  // Scales a value from 0 to 1 onto the 32-bit range: 1 gives 4294967295, and 0.5 is cut to
  // 2147483647. A value outside 0 to 1 would not fit the cast.
  explicit FixedRandom(double value) : bits_(static_cast<uint32_t>(value * 4294967295.0)) {}
  uint32_t NextUInt() override { return bits_; }
  // Does nothing, so reseeding cannot change the fixed draw.
  void Seed(uint32_t) override {}

 private:
  uint32_t bits_;
};

inline BlendShapeClip Clip(std::string name, BlendShapePreset preset) {
  BlendShapeClip c;
  c.BlendShapeName = std::move(name);
  c.Preset = preset;
  return c;
}

// The eleven presets the face uses, named as VRM exporters name them.
inline std::vector<BlendShapeClip> StandardClips() {
  return {Clip("Neutral", BlendShapePreset::Neutral),
          Clip("A", BlendShapePreset::A),
          Clip("I", BlendShapePreset::I),
          Clip("U", BlendShapePreset::U),
          Clip("E", BlendShapePreset::E),
          Clip("O", BlendShapePreset::O),
          Clip("Blink", BlendShapePreset::Blink),
          Clip("Joy", BlendShapePreset::Joy),
          Clip("Angry", BlendShapePreset::Angry),
          Clip("Sorrow", BlendShapePreset::Sorrow),
          Clip("Fun", BlendShapePreset::Fun)};
}

// An avatar root holding only an expression proxy over the given clips.
inline engine::GameObject* MakeFace(std::vector<BlendShapeClip> clips = StandardClips()) {
  // Each call makes another root of the same name, so tests hold on to the pointer and do not look
  // it up by name.
  auto* root = engine::GameObject::Create("Avatar");
  auto* proxy = root->AddComponent<engine::vrm::VRMBlendShapeProxy>();
  proxy->BlendShapeAvatar = std::make_shared<engine::vrm::BlendShapeAvatar>();
  proxy->BlendShapeAvatar->Clips = std::move(clips);
  return root;
}

inline float Value(engine::GameObject* root, BlendShapePreset p) {
  // The root must carry a proxy, as the result of GetComponent is used unchecked; the same goes
  // for Set.
  return root->GetComponent<engine::vrm::VRMBlendShapeProxy>()->GetValue(BlendShapeKey::CreateFromPreset(p));
}
inline void Set(engine::GameObject* root, BlendShapePreset p, float v) {
  root->GetComponent<engine::vrm::VRMBlendShapeProxy>()->ImmediatelySetValue(p, v);
}

class FaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerLoop::Reset();
    engine::Random::SetSource(std::make_shared<FixedRandom>(0.5));
  }
  void TearDown() override {
    // Drops the fixed source, so that later tests do not inherit its constant draws.
    engine::Random::SetSource(nullptr);
    engine::PlayerLoop::Reset();
  }
};

}  // namespace face_test
