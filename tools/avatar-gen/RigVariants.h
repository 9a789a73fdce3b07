#pragma once

// Variants of the avatar's rig as other modelling tools export them: the same body with bone nodes renamed, an
// A-pose rest with turned bone axes, other sizes, and fewer optional bones. Each is still a valid VRM 0.x humanoid.

#include "tools/avatar-gen/AvatarModel.h"

namespace avatargen {

// Bone nodes named in the "J_Bip_L_UpperArm" style (a prefix, then the side).
void RenameBones(Avatar& a);
// Arms lowered `degrees` from the T-pose (the mesh skinned along), and every bone's rest axes turned away from the
// world's: left and right sides mirrored, as exporters that keep a bone's Y along it do.
void PoseArmsDownWithTurnedAxes(Avatar& a, float degrees);
// Everything scaled about the ground point under the root.
void Scale(Avatar& a, float factor);
// Removes the humanoid bones for which drop(human) holds; their vertices and children go to the nearest kept parent.
template <class Drop>
void RemoveBones(Avatar& a, Drop drop);
void RemoveBonesByMask(Avatar& a, const bool* dropByHuman);

template <class Drop>
void RemoveBones(Avatar& a, Drop drop) {
  bool mask[64] = {};
  for (int h = 0; h < 64; ++h) mask[h] = drop(h);
  RemoveBonesByMask(a, mask);
}

}  // namespace avatargen
