/*
 * Alters a finished avatar in place to give rigs with other bone names, rest poses, sizes or bone
 * sets. Bones hold world-space rest transforms and vertices refer to them by index, so each change
 * that moves or removes bones also updates the vertices to match.
 */
#include "tools/avatar-gen/RigVariants.h"

#include <string>
#include <vector>

namespace avatargen {

namespace {

// Counts a bone as below itself, and relies on parent links ending at -1.
bool Below(const Avatar& a, int bone, int ancestor) {
  for (int b = bone; b >= 0; b = a.bones[static_cast<size_t>(b)].parent)
    if (b == ancestor) return true;
  return false;
}

// A rigid turn about a point.
struct Rigid {
  // The defaults leave points unchanged, which is what bones outside the arms get.
  glm::quat r{1, 0, 0, 0};
  glm::vec3 pivot{0.0f};
  glm::vec3 Apply(const glm::vec3& p) const { return pivot + r * (p - pivot); }
};

template <class Fn>
void ForEachVertex(Avatar& a, Fn fn) {
  for (MeshPart& m : a.meshes)
    for (Primitive& p : m.primitives)
      for (Vertex& v : p.vertices) fn(v, p);
}

}  // namespace

// Turns "LeftHand" into "J_Bip_L_Hand" and "Hips" into "J_Bip_C_Hips". Run it once, as a second
// pass would add another prefix.
void RenameBones(Avatar& a) {
  for (Bone& b : a.bones) {
    std::string n = b.node, side = "C_";
    if (n.rfind("Left", 0) == 0) {
      side = "L_";
      n = n.substr(4);
    } else if (n.rfind("Right", 0) == 0) {
      side = "R_";
      n = n.substr(5);
    }
    b.node = "J_Bip_" + side + n;
  }
}

void PoseArmsDownWithTurnedAxes(Avatar& a, float degrees) {
  // glTF space: the left arm runs along -X; turning it about +Z lowers it.
  std::vector<Rigid> pose(a.bones.size());
  const int arms[2] = {a.boneIndex(13), a.boneIndex(14)};  // LeftUpperArm, RightUpperArm
  for (int side = 0; side < 2; ++side) {
    const int ua = arms[side];
    if (ua < 0) continue;
    Rigid turn;
    // At 90 degrees the left arm's direction (-1, 0, 0) becomes (0, -1, 0); the right arm needs
    // the opposite sign.
    turn.r = glm::angleAxis(glm::radians(side == 0 ? degrees : -degrees), glm::vec3(0, 0, 1));
    turn.pivot = a.bones[static_cast<size_t>(ua)].world;
    for (size_t i = 0; i < a.bones.size(); ++i)
      if (Below(a, static_cast<int>(i), ua)) pose[i] = turn;
  }
  ForEachVertex(a, [&](Vertex& v, Primitive& p) {
    glm::vec3 pos(0.0f), nrm(0.0f);
    std::vector<glm::vec3> morphed;
    for (int k = 0; k < 4; ++k) {
      const float w = v.weights[k];
      if (w == 0) continue;
      const Rigid& r = pose[v.joints[static_cast<size_t>(k)]];
      // Linear blend skinning, which expects the weights to add up to 1.
      pos += w * r.Apply(v.position);
      nrm += w * (r.r * v.normal);
    }
    const size_t vi = static_cast<size_t>(&v - p.vertices.data());
    const Rigid& main = pose[v.joints[0]];
    // Deltas are directions, so they are rotated without the pivot, using the joint in the first
    // slot. The size check passes over empty targets.
    for (auto& target : p.morphs)
      if (vi < target.size()) target[vi] = main.r * target[vi];
    v.position = pos;
    if (glm::length(nrm) > 1e-6f) v.normal = glm::normalize(nrm);
  });
  for (size_t i = 0; i < a.bones.size(); ++i) {
    Bone& b = a.bones[i];
    b.world = pose[i].Apply(b.world);
    // Rest axes turned a different way on every bone; the right side mirrors the left across the YZ plane.
    const float deg = 15.0f + static_cast<float>((i * 37) % 70);
    const glm::vec3 axis = glm::normalize(glm::vec3(0.3f, 0.8f, 0.5f + 0.02f * static_cast<float>(i % 5)));
    glm::quat turn = glm::angleAxis(glm::radians(deg), axis);
    const bool right = b.node.find("Right") != std::string::npos || b.node.find("R_") != std::string::npos;
    if (right) turn = glm::quat(turn.w, turn.x, -turn.y, -turn.z);
    // Only the bone's own axes take the extra turn; the vertices follow the pose alone.
    b.rotation = glm::normalize(pose[i].r * turn);
  }
}

// Normals and rotations are unaffected by a uniform positive scale.
void Scale(Avatar& a, float factor) {
  for (Bone& b : a.bones) b.world *= factor;
  ForEachVertex(a, [&](Vertex& v, Primitive&) { v.position *= factor; });
  for (MeshPart& m : a.meshes)
    for (Primitive& p : m.primitives)
      for (auto& target : p.morphs)
        for (auto& d : target) d *= factor;
}

// The mask is indexed by human bone number and needs 64 entries; bones without a number always
// stay. If bone 1 is dropped from the chain 0, 1, 2, its vertices move to bone 0, and old bone 2
// becomes bone 1 with parent 0.
void RemoveBonesByMask(Avatar& a, const bool* dropByHuman) {
  auto dropped = [&](int i) {
    const int h = a.bones[static_cast<size_t>(i)].human;
    return h >= 0 && h < 64 && dropByHuman[h];
  };
  // Each old bone's stand-in: itself, or its nearest kept ancestor.
  std::vector<int> keep(a.bones.size(), -1), newIndex(a.bones.size(), -1);
  std::vector<Bone> bones;
  for (size_t i = 0; i < a.bones.size(); ++i) {
    int k = static_cast<int>(i);
    while (k >= 0 && dropped(k)) k = a.bones[static_cast<size_t>(k)].parent;
    keep[i] = k;
    if (!dropped(static_cast<int>(i))) {
      newIndex[i] = static_cast<int>(bones.size());
      bones.push_back(a.bones[i]);
    }
  }
  for (Bone& b : bones) {
    // Parents are still old indices here, so the walk uses the old list, and newIndex must already
    // be complete in case a parent is stored after its child.
    int p = b.parent;
    while (p >= 0 && dropped(p)) p = a.bones[static_cast<size_t>(p)].parent;
    b.parent = p >= 0 ? newIndex[static_cast<size_t>(p)] : -1;
  }
  ForEachVertex(a, [&](Vertex& v, Primitive&) {
    for (auto& j : v.joints) {
      const int k = keep[j];
      // Vertices with no kept ancestor fall back to bone 0.
      j = static_cast<uint16_t>(k >= 0 ? newIndex[static_cast<size_t>(k)] : 0);
    }
  });
  // Replaced last, because dropped and the parent walks read the old list.
  a.bones = std::move(bones);
}

}  // namespace avatargen
