/*
 * Rebalances the values already in the expression proxy: Adjust writes Neutral from the sum of
 * blendTarget, then reads Blink back, damps it and tells AutoBlink what was stored. Blink is
 * rewritten from its own current value, so a second call on the same values would damp it twice.
 */
#include "src/character/face/BlendShapeAdjuster.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "src/character/face/AutoBlink.h"

namespace quillora {

using engine::vrm::BlendShapeKey;
using engine::vrm::BlendShapePreset;

BlendShapeAdjuster::BlendShapeAdjuster() {
  for (BlendShapePreset p :
       {BlendShapePreset::Angry, BlendShapePreset::Fun, BlendShapePreset::Joy, BlendShapePreset::Sorrow,
        BlendShapePreset::A, BlendShapePreset::I, BlendShapePreset::U, BlendShapePreset::E, BlendShapePreset::O})
    blendTarget.push_back(BlendShapeKey::CreateFromPreset(p));
  blinkInfluence.emplace_back(BlendShapeKey::CreateFromPreset(BlendShapePreset::Joy), 1.0f);
}

void BlendShapeAdjuster::Awake() { vrmBlendShapeProxy = GetComponent<engine::vrm::VRMBlendShapeProxy>(); }

void BlendShapeAdjuster::Adjust() {
  if (!vrmBlendShapeProxy) return;
  float sum = 0;
  for (const auto& key : blendTarget) sum += vrmBlendShapeProxy->GetValue(key);
  // Joy 0.3 and A 0.5 leave Neutral at 0.2; a sum of 1.4 is clamped to 0 instead of giving -0.4.
  vrmBlendShapeProxy->ImmediatelySetValue(BlendShapePreset::Neutral, std::max(0.0f, 1 - sum));

  float damp = 0;
  for (const auto& [key, factor] : blinkInfluence) damp += vrmBlendShapeProxy->GetValue(key) * factor;
  const BlendShapeKey blinkKey = BlendShapeKey::CreateFromPreset(BlendShapePreset::Blink);
  // With Joy at 0.6 and factor 1, a full blink of 1 becomes 0.4.
  const float blink = (1 - damp) * vrmBlendShapeProxy->GetValue(blinkKey);
  vrmBlendShapeProxy->ImmediatelySetValue(blinkKey, blink);
  // Looked up here until found, so AutoBlink may be added after this component.
  if (!blink_) blink_ = GetComponent<AutoBlink>();
  if (blink_) blink_->NoteBlinkRewritten(vrmBlendShapeProxy->GetValue(blinkKey));
}

}  // namespace quillora
