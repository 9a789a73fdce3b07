#pragma once

#include <cstdint>
#include <vector>

namespace avatargen {

// A small plain glTF prop (no VRM extension) as GLB bytes, the kind of model a QR code names: a textured crate
// with a lit material, and on it a skinned pennant with an unlit textured material and one morph target.
//
// Nodes: "Prop" (root) > "Crate" (mesh), "Pole" > "PoleTip" (the pennant's joints), "Pennant" (skinned mesh).
// Images "wood" and "stripes". glTF space: Y up, the crate stands on y = 0 and is kPropCrateSize wide.
std::vector<uint8_t> WritePropGlb();

inline constexpr float kPropCrateSize = 0.08f;

}  // namespace avatargen
