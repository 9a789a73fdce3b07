#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/Material.h"
#include "engine/vrm/BlendShapeAvatar.h"

namespace engine::vrm {

// Sets a model's expressions by key: each clip's value (0..1) drives its bound blend-shape weights and material
// values. ImmediatelySetValue writes at once; AccumulateValue gathers values that Apply then writes as one sum
// per blend shape, so several clips on one shape add up.
class VRMBlendShapeProxy : public Behaviour {
 public:
  std::shared_ptr<::engine::vrm::BlendShapeAvatar> BlendShapeAvatar;

  // The model's materials, which material bindings find by name (the importer sets them).
  void SetMaterials(const std::vector<std::shared_ptr<Material>>& materials);

  // The last value set for the key; 0 for keys never set or not in the avatar.
  float GetValue(const BlendShapeKey& key) const;
  std::vector<std::pair<BlendShapeKey, float>> GetValues() const;
  void ImmediatelySetValue(const BlendShapeKey& key, float value);
  void ImmediatelySetValue(BlendShapePreset preset, float value) {
    ImmediatelySetValue(BlendShapeKey::CreateFromPreset(preset), value);
  }
  void AccumulateValue(const BlendShapeKey& key, float value);
  void AccumulateValue(BlendShapePreset preset, float value) {
    AccumulateValue(BlendShapeKey::CreateFromPreset(preset), value);
  }
  // Writes the accumulated sums and clears them.
  void Apply();
  // AccumulateValue for each pair, then Apply.
  void SetValues(const std::vector<std::pair<BlendShapeKey, float>>& values);

 private:
  const BlendShapeClip* Clip(const BlendShapeKey& key) const;
  static float Effective(const BlendShapeClip& clip, float value) {
    return clip.IsBinary ? (value > 0.5f ? 1.0f : 0.0f) : value;
  }
  std::shared_ptr<Material> FindMaterial(const std::string& name) const;

  std::unordered_map<BlendShapeKey, float> values_;
  std::map<std::pair<const SkinnedMeshRenderer*, int>, std::pair<Ref<SkinnedMeshRenderer>, float>> shapeSums_;
  std::map<std::pair<std::string, std::string>, std::pair<Vector4, Vector4>> materialSums_;  // base, sum of deltas
  std::vector<std::weak_ptr<Material>> materials_;
};

}  // namespace engine::vrm
