/*
 * Applies expression values to blend shapes and materials. Both setters look up the key's clip,
 * remember the raw value and scale the clip's bindings by its effective value; one writes at once,
 * the other adds to sums that Apply writes and clears. Keys without a clip are ignored and not
 * remembered.
 */
#include "engine/vrm/VRMBlendShapeProxy.h"

namespace engine::vrm {

void VRMBlendShapeProxy::SetMaterials(const std::vector<std::shared_ptr<Material>>& materials) {
  // Held as weak pointers, so the proxy does not keep materials alive.
  materials_.assign(materials.begin(), materials.end());
}

const BlendShapeClip* VRMBlendShapeProxy::Clip(const BlendShapeKey& key) const {
  return BlendShapeAvatar ? BlendShapeAvatar->GetClip(key) : nullptr;
}

// Skips materials already released; the first live one with the name wins.
std::shared_ptr<Material> VRMBlendShapeProxy::FindMaterial(const std::string& name) const {
  for (const auto& w : materials_)
    if (auto m = w.lock(); m && m->name == name) return m;
  return nullptr;
}

float VRMBlendShapeProxy::GetValue(const BlendShapeKey& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0.0f : it->second;
}

std::vector<std::pair<BlendShapeKey, float>> VRMBlendShapeProxy::GetValues() const {
  std::vector<std::pair<BlendShapeKey, float>> out;
  if (!BlendShapeAvatar) return out;
  for (const auto& c : BlendShapeAvatar->Clips) out.emplace_back(c.Key(), GetValue(c.Key()));
  return out;
}

void VRMBlendShapeProxy::ImmediatelySetValue(const BlendShapeKey& key, float value) {
  const BlendShapeClip* clip = Clip(key);
  if (!clip) return;
  values_[key] = value;
  const float v = Effective(*clip, value);
  for (const auto& b : clip->Values)
    if (b.renderer) b.renderer->SetBlendShapeWeight(b.Index, v * b.Weight);
  for (const auto& mv : clip->MaterialValues)
    if (auto m = FindMaterial(mv.MaterialName))
      m->SetVector(mv.ValueName, mv.BaseValue + (mv.TargetValue - mv.BaseValue) * v);
}

void VRMBlendShapeProxy::AccumulateValue(const BlendShapeKey& key, float value) {
  const BlendShapeClip* clip = Clip(key);
  if (!clip) return;
  values_[key] = value;
  const float v = Effective(*clip, value);
  for (const auto& b : clip->Values) {
    if (!b.renderer) continue;
    auto& e = shapeSums_[{b.renderer.get(), b.Index}];
    // The map key is a raw pointer; this Ref lets Apply skip a renderer destroyed in the meantime.
    e.first = b.renderer;
    e.second += v * b.Weight;
  }
  for (const auto& mv : clip->MaterialValues) {
    // The first clip to touch a value sets its base, and later ones add only their deltas: base 1
    // with targets 0.5 and 0.8, both at full value, gives 0.3.
    auto [it, added] = materialSums_.try_emplace({mv.MaterialName, mv.ValueName}, mv.BaseValue, Vector4());
    it->second.second = it->second.second + (mv.TargetValue - mv.BaseValue) * v;
  }
}

void VRMBlendShapeProxy::Apply() {
  for (auto& [k, e] : shapeSums_)
    if (e.first) e.first->SetBlendShapeWeight(k.second, e.second);
  for (auto& [k, e] : materialSums_)
    if (auto m = FindMaterial(k.first)) m->SetVector(k.second, e.first + e.second);
  shapeSums_.clear();
  materialSums_.clear();
}

void VRMBlendShapeProxy::SetValues(const std::vector<std::pair<BlendShapeKey, float>>& values) {
  for (const auto& [k, v] : values) AccumulateValue(k, v);
  Apply();
}

}  // namespace engine::vrm
