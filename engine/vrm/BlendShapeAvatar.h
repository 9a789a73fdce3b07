#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector4.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/vrm/VrmExtension.h"

namespace engine::vrm {

// The name a preset is known by ("Blink_L"); "Unknown" for Unknown.
std::string_view BlendShapePresetName(BlendShapePreset preset);
// The reverse, by that exact name; false when the name is no preset.
bool TryParseBlendShapePreset(std::string_view name, BlendShapePreset& preset);

struct BlendShapeClip;

// Identifies an expression: a preset, or a custom clip by its name. Two preset keys are equal when their presets
// are; two Unknown keys when their names are.
struct BlendShapeKey {
  std::string name;
  BlendShapePreset preset = BlendShapePreset::Unknown;

  BlendShapeKey() = default;
  static BlendShapeKey CreateFromPreset(BlendShapePreset preset);
  static BlendShapeKey CreateUnknown(std::string name);
  static BlendShapeKey CreateFromClip(const BlendShapeClip& clip);

  bool operator==(const BlendShapeKey& o) const {
    return preset == o.preset && (preset != BlendShapePreset::Unknown || name == o.name);
  }
  size_t Hash() const {
    return preset != BlendShapePreset::Unknown ? std::hash<int>()(static_cast<int>(preset))
                                               : std::hash<std::string>()(name);
  }
};

struct BlendShapeBinding {
  std::string RelativePath;  // the renderer's object, below the model's root
  Ref<SkinnedMeshRenderer> renderer;
  int Index = -1;         // blend shape of the renderer's mesh
  float Weight = 100.0f;  // weight at value 1 (0..100)
};

struct MaterialValueBinding {
  std::string MaterialName;
  std::string ValueName;  // a vector or colour property, e.g. "_Color"
  Vector4 TargetValue;
  Vector4 BaseValue;  // the material's value when imported
};

// One expression of a model.
struct BlendShapeClip {
  std::string BlendShapeName;
  BlendShapePreset Preset = BlendShapePreset::Unknown;
  std::vector<BlendShapeBinding> Values;
  std::vector<MaterialValueBinding> MaterialValues;
  bool IsBinary = false;
  BlendShapeKey Key() const { return BlendShapeKey::CreateFromClip(*this); }
};

// The expressions of a model, in the file's order.
struct BlendShapeAvatar {
  std::vector<BlendShapeClip> Clips;
  // Null when the model has no clip of that key.
  const BlendShapeClip* GetClip(const BlendShapeKey& key) const;
};

}  // namespace engine::vrm

template <>
struct std::hash<engine::vrm::BlendShapeKey> {
  size_t operator()(const engine::vrm::BlendShapeKey& k) const { return k.Hash(); }
};
