/*
 * Builds two simple meshes and lays out a person's body as coloured boxes for one moment in time.
 * PersonBoxes gets the posed joints and the root pose from PersonJoints, carries the joints into
 * world space and stretches a box between pairs of them, with FromTo supplying the turn. Its
 * matrices assume a cube of side 1 centred on the origin, which is what MakeUnitCubeMesh builds.
 */
#include "engine/ar/sim/WorldMeshes.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/ar/HumanSkeleton.h"
#include "engine/ar/sim/PersonMotion.h"
#include "engine/render/Mesh.h"

namespace engine::sim {
namespace {

// Shortest turn taking unit vector a onto unit vector b.
glm::quat FromTo(glm::vec3 a, glm::vec3 b) {
  float d = glm::dot(a, b);
  // Nearly opposite vectors leave both 1 + d and the cross product close to zero, too little to
  // normalise, so this makes a half turn about a perpendicular axis. If a lies along X, the first
  // cross product vanishes and Z is used.
  if (d < -0.9999f) {
    glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), a);
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 0, 1), a);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  glm::vec3 c = glm::cross(a, b);
  // (1 + cos, sin * axis) is the half-angle quaternion up to its length: at 90 degrees it is (1,
  // axis), normalised to (0.707, 0.707 * axis).
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

}  // namespace

std::shared_ptr<Mesh> MakeRectangleMesh(glm::vec2 size, const std::string& name) {
  auto m = Mesh::Create(name);
  float x = size.x * 0.5f, z = size.y * 0.5f;
  m->SetVertices({{-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}});
  m->SetNormals({{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
  m->SetUVs(0, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  // Clockwise seen from +Y (the front, left-handed), then the back.
  m->SetTriangles({0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});
  return m;
}

std::shared_ptr<Mesh> MakeUnitCubeMesh() {
  auto m = Mesh::Create("unit cube");
  std::vector<Vector3> v;
  std::vector<Vector3> n;
  std::vector<int> t;
  const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float s : {-1.0f, 1.0f}) {
      // Faces share no corners, so each keeps its flat normal. u and w do not flip with s, which
      // reverses the winding on negative faces; emitting both windings below makes that harmless.
      glm::vec3 nn = axes[a] * s, u = axes[(a + 1) % 3], w = axes[(a + 2) % 3];
      int b = static_cast<int>(v.size());
      for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(-1, 1), glm::vec2(1, 1), glm::vec2(1, -1)}) {
        glm::vec3 p = 0.5f * (nn + u * c.x + w * c.y);
        v.push_back({p.x, p.y, p.z});
        n.push_back({nn.x, nn.y, nn.z});
      }
      for (int i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}) t.push_back(b + i);
    }
  m->SetVertices(std::move(v));
  m->SetNormals(std::move(n));
  m->SetTriangles(std::move(t));
  return m;
}

std::vector<PersonBox> PersonBoxes(const WorldPerson& person, float t) {
  WorldPose root;
  std::vector<HumanJointPose> joints = PersonJoints(person, t, &root);
  auto world = [&](int j) { return root.position + root.rotation * joints[static_cast<size_t>(j)].bodyPosition; };
  // Scales thickness only; a segment's length comes from the distance between its joints.
  const float k = person.height / 1.7f;
  const glm::vec3 shirt(0.22f, 0.34f, 0.58f), skin(0.86f, 0.68f, 0.56f), trousers(0.18f, 0.18f, 0.24f),
      shoes(0.1f, 0.08f, 0.07f);
  std::vector<PersonBox> out;
  auto segment = [&](int a, int b, float width, float depth, glm::vec3 colour) {
    glm::vec3 pa = world(a), pb = world(b), d = pb - pa;
    float len = glm::length(d);
    if (len < 1e-5f) return;
    glm::vec3 up = root.rotation * glm::vec3(0, 1, 0);
    // Starting from the root's rotation keeps width and depth turned with the body, while local Y
    // ends up along the bone.
    glm::quat r = FromTo(up, d / len) * root.rotation;
    glm::mat4 m = glm::translate(glm::mat4(1.0f), (pa + pb) * 0.5f) * glm::mat4_cast(r) *
                  glm::scale(glm::mat4(1.0f), glm::vec3(width * k, len, depth * k));
    out.push_back({m, colour});
  };
  segment(1, 18, 0.32f, 0.20f, shirt);    // torso
  segment(2, 7, 0.30f, 0.20f, trousers);  // pelvis
  segment(18, 51, 0.11f, 0.11f, skin);    // neck
  for (int side = 0; side < 2; ++side) {
    // The highest index read is 66 + 10, so PersonJoints must return at least 77 joints.
    int arm = side == 0 ? 20 : 64, hand = side == 0 ? 22 : 66, leg = side == 0 ? 2 : 7;
    segment(arm - 1, arm, 0.10f, 0.10f, shirt);
    segment(arm, arm + 1, 0.10f, 0.10f, shirt);
    segment(arm + 1, hand, 0.08f, 0.08f, skin);
    segment(hand, hand + 10, 0.08f, 0.035f, skin);  // to the middle finger's end
    segment(leg, leg + 1, 0.14f, 0.14f, trousers);
    segment(leg + 1, leg + 2, 0.11f, 0.11f, trousers);
    segment(leg + 2, leg + 4, 0.09f, 0.07f, shoes);
  }
  // Head: a box from the head joint up to the crown.
  glm::vec3 head = world(51);
  // The head joint's own rotation lets the box nod and turn, which a segment between two points
  // could not show.
  glm::quat hr = root.rotation * joints[51].bodyRotation;
  glm::mat4 m = glm::translate(glm::mat4(1.0f), head + hr * glm::vec3(0, 0.05f * k, 0.01f * k)) * glm::mat4_cast(hr) *
                glm::scale(glm::mat4(1.0f), glm::vec3(0.17f, 0.23f, 0.2f) * k);
  out.push_back({m, skin});
  return out;
}

}  // namespace engine::sim
