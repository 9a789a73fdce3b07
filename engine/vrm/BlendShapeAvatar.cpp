/*
 * Maps expression presets to names and back, builds the keys that identify clips, and finds a clip
 * by its key. Both directions use one table indexed by the enum's numeric value, so its order must
 * follow the enum.
 */
#include "engine/vrm/BlendShapeAvatar.h"

#include <array>

namespace engine::vrm {
namespace {
constexpr std::array<std::string_view, 18> kPresetNames = {
    "Unknown", "Neutral", "A",   "I",      "U",        "E",        "O",         "Blink",   "Joy",
    "Angry",   "Sorrow",  "Fun", "LookUp", "LookDown", "LookLeft", "LookRight", "Blink_L", "Blink_R"};
}

std::string_view BlendShapePresetName(BlendShapePreset preset) {
  const auto i = static_cast<size_t>(preset);
  return i < kPresetNames.size() ? kPresetNames[i] : kPresetNames[0];
}

// The match is exact, case included. "Unknown" is itself an entry and so parses with true; on
// false, preset keeps its old value.
bool TryParseBlendShapePreset(std::string_view name, BlendShapePreset& preset) {
  for (size_t i = 0; i < kPresetNames.size(); ++i)
    if (kPresetNames[i] == name) {
      preset = static_cast<BlendShapePreset>(i);
      return true;
    }
  return false;
}

BlendShapeKey BlendShapeKey::CreateFromPreset(BlendShapePreset preset) {
  BlendShapeKey k;
  k.preset = preset;
  k.name = std::string(BlendShapePresetName(preset));
  return k;
}

BlendShapeKey BlendShapeKey::CreateUnknown(std::string name) {
  BlendShapeKey k;
  k.name = std::move(name);
  return k;
}

BlendShapeKey BlendShapeKey::CreateFromClip(const BlendShapeClip& clip) {
  return clip.Preset != BlendShapePreset::Unknown ? CreateFromPreset(clip.Preset) : CreateUnknown(clip.BlendShapeName);
}

// Linear search: the first clip with an equal key wins. The pointer aims into Clips.
const BlendShapeClip* BlendShapeAvatar::GetClip(const BlendShapeKey& key) const {
  for (const auto& c : Clips)
    if (c.Key() == key) return &c;
  return nullptr;
}

}  // namespace engine::vrm
