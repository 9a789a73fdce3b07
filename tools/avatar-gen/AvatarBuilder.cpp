// Builds Tessaline: skeleton in T-pose, lofted limbs and torso, an ellipsoid head with a face made of thin
// parts (eyes, lids, lashes, brows, mouth, blush) whose expressions become morph targets, and a hair mass.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "engine/vrm/HumanBodyBones.h"
#include "tools/avatar-gen/AvatarModel.h"
#include "tools/avatar-gen/Textures.h"

namespace avatargen {
namespace {

using engine::HumanBodyBones;
constexpr float kPi = 3.14159265358979f;

// Turns the enum into the plain number stored in a bone entry and expected by boneIndex, so
// callers need no cast of their own.
int H(HumanBodyBones b) { return static_cast<int>(b); }

// Returns 0 at or below e0, 1 at or above e1 and an S-curve with flat ends between. e0 must differ
// from e1, since their difference is the divisor. SmoothStep(1.18, 1.30, 1.24) gives t = 0.5 and a
// result of 0.5.
float SmoothStep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

using Influences = std::vector<std::pair<int, float>>;

// Reduces a list of bone weights to the four slots of a vertex. The heaviest come first, and equal
// weights are ordered by lower bone index so the result doesn't depend on the input order. If
// nothing is above the threshold, the weights stay zero, so callers must pass at least one real
// influence.
void Assign(Vertex& v, Influences inf) {
  std::sort(inf.begin(), inf.end(),
            [](auto& a, auto& b) { return a.second > b.second || (a.second == b.second && a.first < b.first); });
  // Drops negative weights as well as tiny ones. BuildSimpleBody relies on this for the cap points
  // that lie beyond its 0 to 1.5 height range.
  inf.erase(std::remove_if(inf.begin(), inf.end(), [](auto& p) { return p.second <= 1e-4f; }), inf.end());
  if (inf.size() > 4) inf.resize(4);
  // The sum covers the surviving entries, so the stored weights add up to 1 again after entries
  // were dropped.
  float sum = 0;
  for (auto& p : inf) sum += p.second;
  v.joints = {0, 0, 0, 0};
  v.weights = glm::vec4(0);
  for (size_t i = 0; i < inf.size(); ++i) {
    v.joints[i] = static_cast<uint16_t>(inf[i].first);
    v.weights[static_cast<int>(i)] = inf[i].second / sum;
  }
}

// Weights from the position along a chain of bones: each bone owns the segment from its joint to the next;
// near a joint the weight crosses over smoothly within +-blend metres.
Influences ChainWeights(const Avatar& a, const std::vector<int>& chain, glm::vec3 p, float blend) {
  const size_t n = chain.size();
  if (n == 1) return {{chain[0], 1.0f}};
  // s[i] is the distance from the first joint to joint i, measured along the bones. For the torso
  // chain it is 0, 0.08, 0.18, 0.28, 0.42, 0.49.
  std::vector<float> s(n, 0.0f);
  for (size_t i = 1; i < n; ++i) s[i] = s[i - 1] + glm::length(a.bones[chain[i]].world - a.bones[chain[i - 1]].world);
  float bestD = 1e9f, bestS = 0.0f;
  for (size_t i = 0; i + 1 < n; ++i) {
    const glm::vec3 p0 = a.bones[chain[i]].world, p1 = a.bones[chain[i + 1]].world;
    const float len = glm::length(p1 - p0);
    // Projects p onto the bone line, with 0 at this joint and 1 at the next. Neighbouring joints
    // must not coincide, because the squared length is the divisor.
    float t = glm::dot(p - p0, p1 - p0) / (len * len);
    // Inner segments are clamped at both ends, but the first stays open below and the last stays
    // open above. Without the open end, a point past the last joint would stop at s[n - 1], where
    // the crossover is just 0.5, and the last bone could never take full weight. For the palm
    // chain (lower arm, hand), a point at x = 0.62 reaches 0.26, beyond the hand joint at 0.21
    // plus the blend of 0.02, so it belongs wholly to the hand.
    if (i > 0) t = std::max(t, 0.0f);
    if (i + 2 < n) t = std::min(t, 1.0f);
    const float d = glm::length(p - (p0 + (p1 - p0) * t));
    if (d < bestD) bestD = d, bestS = s[i] + t * len;
  }
  // f[j] is the share held by bone j and those after it. It starts at 1, has a 0 past the end and
  // never rises with j, so the differences taken below are non-negative and add up to 1. With the
  // torso chain and blend 0.035, a point at y = 0.90 has bestS = 0.08, f[1] = 0.5 and f[2] = 0, so
  // Hips and Spine get half each.
  std::vector<float> f(n + 1, 0.0f);
  f[0] = 1.0f;
  for (size_t j = 1; j < n; ++j) f[j] = SmoothStep(s[j] - blend, s[j] + blend, bestS);
  Influences out;
  for (size_t b = 0; b < n; ++b) out.push_back({chain[b], f[b] - f[b + 1]});
  return out;
}

// Adds one triangle and picks its winding so that the face normal points away from the given
// inside point. Callers can therefore mirror a shape to the other side of the body without
// reordering its corners. With inside at the origin, corners (0,0,-1), (1,0,-1), (0,1,-1) give a
// normal toward +Z, against the centroid, so b and c are swapped. A triangle without area gives a
// dot product of 0 and keeps the order it came in, which says nothing about its proper facing.
void AddTri(Primitive& prim, uint32_t a, uint32_t b, uint32_t c, glm::vec3 inside) {
  const glm::vec3 pa = prim.vertices[a].position, pb = prim.vertices[b].position, pc = prim.vertices[c].position;
  const glm::vec3 n = glm::cross(pb - pa, pc - pa);
  if (glm::dot(n, (pa + pb + pc) / 3.0f - inside) < 0.0f) std::swap(b, c);
  prim.indices.insert(prim.indices.end(), {a, b, c});
}

using Inside = std::function<glm::vec3(glm::vec3)>;
using Weigh = std::function<void(Vertex&)>;

// A (rows+1) x (cols+1) grid of vertices from f(r, c) -> position; uv from g.
void AddGrid(Primitive& prim, int rows, int cols, const std::function<glm::vec3(float, float)>& f,
             const std::function<glm::vec2(float, float)>& g, const Weigh& weigh, const Inside& inside) {
  // The primitive may already hold other parts, so the indices of this grid start after the
  // existing vertices.
  const uint32_t base = static_cast<uint32_t>(prim.vertices.size());
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      // Both fractions run from 0 to 1 inclusive, so rows and cols must be at least 1. On closed
      // shapes the last column repeats the positions of the first with another uv.
      const float fr = static_cast<float>(r) / rows, fc = static_cast<float>(c) / cols;
      Vertex v;
      v.position = f(fr, fc);
      v.uv = g(fr, fc);
      // Runs after the position is set, because several weighers derive the bones from v.position.
      weigh(v);
      prim.vertices.push_back(v);
    }
  // Row-major index with a stride of cols + 1: with cols = 2, vertex (1, 0) is base + 3.
  auto at = [&](int r, int c) { return base + static_cast<uint32_t>(r * (cols + 1) + c); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // The inside point is asked for per cell, so long shapes such as the hair sheet can answer
      // with a point at the same height instead of one fixed centre.
      const glm::vec3 mid = (prim.vertices[at(r, c)].position + prim.vertices[at(r + 1, c + 1)].position) * 0.5f;
      const glm::vec3 in = inside(mid);
      AddTri(prim, at(r, c), at(r + 1, c), at(r + 1, c + 1), in);
      AddTri(prim, at(r, c), at(r + 1, c + 1), at(r, c + 1), in);
    }
}

// One control ring of a loft: centre c, radius a along the e1 axis and radius b along the e2 axis
// of the LoftSpec.
struct RingKey {
  glm::vec3 c;
  float a, b;
};

// Settings shared by a whole loft. e1 and e2 span the ring plane and should be perpendicular unit
// vectors, or the radii no longer measure metres; the defaults suit a part that runs along Y.
// subdiv is the number of rings per key interval, so n keys give (n - 1) * subdiv + 1 rings. v0
// and v1 are the texture v of the first and last ring, and post may move a vertex before it is
// weighed.
struct LoftSpec {
  glm::vec3 e1{1, 0, 0}, e2{0, 0, 1};
  int segments = 16;
  int subdiv = 2;
  float v0 = 0.0f, v1 = 1.0f;
  bool capStart = false, capEnd = false;
  std::function<void(glm::vec3&)> post;
};

// Passes through p1 at t = 0 and p2 at t = 1, while p0 and p3 just shape the tangents. It is a
// template because AddLoft runs it on both the centres and the radii.
template <class T>
T CatmullRom(const T& p0, const T& p1, const T& p2, const T& p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// A generalised cylinder through the keys (Catmull-Rom between them), elliptic rings in the e1/e2 plane.
void AddLoft(Primitive& prim, const std::vector<RingKey>& keys, const LoftSpec& s, const Weigh& weigh) {
  std::vector<RingKey> rings;
  const int n = static_cast<int>(keys.size());
  for (int i = 0; i + 1 < n; ++i) {
    // At the ends the missing neighbour is replaced by the end key itself, so the curve needs no
    // extra keys beyond the part.
    const RingKey& k0 = keys[std::max(i - 1, 0)];
    const RingKey& k1 = keys[i];
    const RingKey& k2 = keys[i + 1];
    const RingKey& k3 = keys[std::min(i + 2, n - 1)];
    // t = 1 is left out because the next interval starts with that same ring; the final key is
    // pushed after the loop. Radii are held at 0.001 or more, since the spline can overshoot below
    // its keys and a negative radius would turn the ring inside out.
    for (int j = 0; j < s.subdiv; ++j) {
      const float t = static_cast<float>(j) / s.subdiv;
      rings.push_back({CatmullRom(k0.c, k1.c, k2.c, k3.c, t), std::max(CatmullRom(k0.a, k1.a, k2.a, k3.a, t), 0.001f),
                       std::max(CatmullRom(k0.b, k1.b, k2.b, k3.b, t), 0.001f)});
    }
  }
  rings.push_back(keys.back());
  // Distance along the centre line, used to spread v evenly over the length however unevenly the
  // keys are spaced. The total is a divisor below, so the keys need at least two different
  // centres. Halfway down the skirt, v is 0.5 + 0.485 * 0.5 = 0.7425.
  std::vector<float> arc(rings.size(), 0.0f);
  for (size_t i = 1; i < rings.size(); ++i) arc[i] = arc[i - 1] + glm::length(rings[i].c - rings[i - 1].c);
  const int seg = s.segments;
  const uint32_t base = static_cast<uint32_t>(prim.vertices.size());
  for (size_t r = 0; r < rings.size(); ++r) {
    // k runs up to seg inclusive, so the seam has two vertices at one place, one with u = 0 and
    // one with u = 1. A shared vertex would squeeze the whole texture backwards into the last
    // strip. ComputeNormals joins the two again for shading.
    for (int k = 0; k <= seg; ++k) {
      const float th = 2.0f * kPi * k / seg;
      Vertex v;
      v.position = rings[r].c + s.e1 * (rings[r].a * std::cos(th)) + s.e2 * (rings[r].b * std::sin(th));
      // Must come before weigh and before the triangles are built, so that both see the final
      // position.
      if (s.post) s.post(v.position);
      v.uv = {static_cast<float>(k) / seg, s.v0 + (s.v1 - s.v0) * arc[r] / arc.back()};
      weigh(v);
      prim.vertices.push_back(v);
    }
  }
  auto at = [&](size_t r, int k) { return base + static_cast<uint32_t>(r * (seg + 1) + k); };
  for (size_t r = 0; r + 1 < rings.size(); ++r) {
    // The midpoint between the two ring centres lies inside this band, which lets AddTri face the
    // band outwards even where the part bends.
    const glm::vec3 in = (rings[r].c + rings[r + 1].c) * 0.5f;
    for (int k = 0; k < seg; ++k) {
      AddTri(prim, at(r, k), at(r + 1, k), at(r + 1, k + 1), in);
      AddTri(prim, at(r, k), at(r + 1, k + 1), at(r, k + 1), in);
    }
  }
  // Closes one end with a fan around a new centre point, pushed outwards by 0.35 of the smaller
  // radius for a slight dome. The neighbour ring supplies the outward direction and also the
  // inside point for the winding, so its centre must differ from that of the end ring. The rim
  // vertices are reused, so shading runs smoothly over the edge.
  auto cap = [&](size_t r, size_t neighbour) {
    const glm::vec3 dir = glm::normalize(rings[r].c - rings[neighbour].c);
    Vertex v;
    v.position = rings[r].c + dir * (0.35f * std::min(rings[r].a, rings[r].b));
    if (s.post) s.post(v.position);
    v.uv = {0.5f, r == 0 ? s.v0 : s.v1};
    weigh(v);
    const uint32_t centre = static_cast<uint32_t>(prim.vertices.size());
    prim.vertices.push_back(v);
    for (int k = 0; k < seg; ++k) AddTri(prim, centre, at(r, k), at(r, k + 1), rings[neighbour].c);
  };
  if (s.capStart) cap(0, 1);
  if (s.capEnd) cap(rings.size() - 1, rings.size() - 2);
}

// Smooth normals, welded across uv seams and part borders at the same position.
void ComputeNormals(Primitive& prim, glm::vec3 fallbackCentre) {
  // Sums face normals by position rounded to 0.00001 m, so vertices split for uv reasons share one
  // normal. The map lives for one call, so primitives are not welded to each other.
  std::map<std::tuple<int, int, int>, glm::vec3> acc;
  auto key = [](glm::vec3 p) {
    return std::make_tuple(static_cast<int>(std::lround(p.x * 1e5f)), static_cast<int>(std::lround(p.y * 1e5f)),
                           static_cast<int>(std::lround(p.z * 1e5f)));
  };
  for (size_t i = 0; i + 2 < prim.indices.size(); i += 3) {
    const glm::vec3 a = prim.vertices[prim.indices[i]].position, b = prim.vertices[prim.indices[i + 1]].position,
                    c = prim.vertices[prim.indices[i + 2]].position;
    // The cross product is left unnormalised on purpose of the sum: its length is twice the
    // triangle's area, so large faces count for more and faces without area add nothing.
    const glm::vec3 n = glm::cross(b - a, c - a);
    for (int k = 0; k < 3; ++k) acc[key(prim.vertices[prim.indices[i + k]].position)] += n;
  }
  for (Vertex& v : prim.vertices) {
    glm::vec3 n = acc[key(v.position)];
    // Where the faces have no area or cancel out, the direction away from the centre is used, as
    // normalising a zero vector gives no valid normal. The centre passed in must therefore not
    // coincide with a vertex.
    if (glm::length(n) < 1e-12f) n = v.position - fallbackCentre;
    v.normal = glm::normalize(n);
  }
}

// ---------------------------------------------------------------- skeleton

void BuildSkeleton(Avatar& a) {
  // Appends a bone and returns its index for use as a parent. Since a parent's index is needed
  // first, parents stand before their children in the list. Positions are absolute, not offsets:
  // Head is given as 1.31, not as 0.07 above Neck.
  auto add = [&](const std::string& node, HumanBodyBones hb, int parent, glm::vec3 p) {
    a.bones.push_back({node, H(hb), parent, p});
    return static_cast<int>(a.bones.size() - 1);
  };
  // Parent -1 marks the root of the tree.
  const int hips = add("Hips", HumanBodyBones::Hips, -1, {0, 0.82f, 0});
  const int spine = add("Spine", HumanBodyBones::Spine, hips, {0, 0.90f, 0});
  const int chest = add("Chest", HumanBodyBones::Chest, spine, {0, 1.00f, 0});
  const int upper = add("UpperChest", HumanBodyBones::UpperChest, chest, {0, 1.10f, 0});
  const int neck = add("Neck", HumanBodyBones::Neck, upper, {0, 1.24f, 0});
  const int head = add("Head", HumanBodyBones::Head, neck, {0, 1.31f, 0});
  // These positions use the same 0.036 and 1.405 as kEyeX and kEyeY. Change them together, or the
  // eye discs will turn about a point off their centre.
  add("LeftEye", HumanBodyBones::LeftEye, head, {-0.036f, 1.405f, -0.055f});
  add("RightEye", HumanBodyBones::RightEye, head, {0.036f, 1.405f, -0.055f});
  const char* fingerNames[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
  const char* segNames[3] = {"Proximal", "Intermediate", "Distal"};
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;  // left at -X
    const std::string lr = side == 0 ? "Left" : "Right";
    auto hb = [&](HumanBodyBones left, HumanBodyBones right) { return side == 0 ? left : right; };
    const int sh = add(lr + "Shoulder", hb(HumanBodyBones::LeftShoulder, HumanBodyBones::RightShoulder), upper,
                       {s * 0.025f, 1.20f, 0});
    const int ua = add(lr + "UpperArm", hb(HumanBodyBones::LeftUpperArm, HumanBodyBones::RightUpperArm), sh,
                       {s * 0.13f, 1.20f, 0});
    const int la = add(lr + "LowerArm", hb(HumanBodyBones::LeftLowerArm, HumanBodyBones::RightLowerArm), ua,
                       {s * 0.36f, 1.20f, 0});
    const int hand =
        add(lr + "Hand", hb(HumanBodyBones::LeftHand, HumanBodyBones::RightHand), la, {s * 0.57f, 1.20f, 0});
    // First joints of the thumb to little finger, written for the +X side; multiplying by (s, 1,
    // 1) below mirrors them for the left hand.
    const glm::vec3 prox[5] = {{0.585f, 1.188f, -0.022f},
                               {0.655f, 1.200f, -0.022f},
                               {0.658f, 1.201f, -0.007f},
                               {0.654f, 1.200f, 0.008f},
                               {0.646f, 1.199f, 0.022f}};
    const glm::vec3 dir[5] = {
        glm::normalize(glm::vec3(0.027f, -0.006f, -0.018f)), {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    // Three joints need just two distances. The flesh beyond the distal joint is added by
    // BuildBody.
    const float len[5][2] = {{0.032f, 0.026f}, {0.036f, 0.025f}, {0.039f, 0.027f}, {0.035f, 0.025f}, {0.028f, 0.020f}};
    for (int f = 0; f < 5; ++f) {
      int parent = hand;
      glm::vec3 p = prox[f] * glm::vec3(s, 1, 1);
      const glm::vec3 d = dir[f] * glm::vec3(s, 1, 1);
      for (int g = 0; g < 3; ++g) {
        // Relies on the enum numbering the finger bones consecutively, thumb to little and
        // proximal to distal, from 24 on the left and 39 on the right. The right ring distal is 39
        // + 3 * 3 + 2 = 50. BuildBody repeats this formula to find the bones again.
        const int human = (side == 0 ? 24 : 39) + f * 3 + g;
        // The new bone becomes the parent of the next segment, which links the finger into a chain
        // from the hand.
        parent = add(lr + fingerNames[f] + segNames[g], static_cast<HumanBodyBones>(human), parent, p);
        if (g < 2) p += d * len[f][g];
      }
    }
    // Legs hang from the hips, not from the spine, so bending the torso leaves them in place.
    const int ul = add(lr + "UpperLeg", hb(HumanBodyBones::LeftUpperLeg, HumanBodyBones::RightUpperLeg), hips,
                       {s * 0.085f, 0.78f, 0});
    const int ll = add(lr + "LowerLeg", hb(HumanBodyBones::LeftLowerLeg, HumanBodyBones::RightLowerLeg), ul,
                       {s * 0.085f, 0.44f, 0.005f});
    const int ft =
        add(lr + "Foot", hb(HumanBodyBones::LeftFoot, HumanBodyBones::RightFoot), ll, {s * 0.085f, 0.075f, 0.02f});
    add(lr + "Toes", hb(HumanBodyBones::LeftToes, HumanBodyBones::RightToes), ft, {s * 0.085f, 0.02f, -0.09f});
  }
}

// ---------------------------------------------------------------- head and face

constexpr glm::vec3 kHeadC(0.0f, 1.425f, 0.0f);
// Half extents of the head ellipsoid around kHeadC, shared by the head mesh and by FaceZ.
constexpr float kHeadRx = 0.095f, kHeadRy = 0.12f, kHeadRz = 0.105f;

float Taper(float y) {
  const float k = (kHeadC.y - y) / kHeadRy;
  return k > 0.0f ? 1.0f - 0.24f * k * k : 1.0f;
}

// Front (-Z) surface of the head at (x, y), pushed out by offset.
float FaceZ(float x, float y, float offset) {
  // What remains of the ellipsoid equation for z once x and y are used up. Outside the outline q
  // is negative, and clamping it to 0 puts the point at z = -offset instead of taking the root of
  // a negative number. At x = 0, y = 1.425 with offset 0.0026 the result is -0.1076.
  const float q = 1.0f - std::pow(x / (kHeadRx * Taper(y)), 2.0f) - std::pow((y - kHeadC.y) / kHeadRy, 2.0f);
  return -kHeadRz * std::sqrt(std::max(q, 0.0f)) - offset;
}

// Parameters of one facial expression, lengths in metres. The default values are the rest face,
// from which the morph deltas are measured.
struct Expr {
  float lidL = 0, lidR = 0;            // closure 0..1
  float browInner = 0, browOuter = 0;  // vertical shift
  float browInnerX = 0;                // shift of the inner ends toward the centre
  float mouthW = 0.026f, mouthH = 0.0035f, mouthLift = 0.0025f;
};

// Starts from the rest face and overrides the fields that the named expression changes. The
// comparison is exact, and an unknown name returns the rest face, which would give a morph target
// that moves nothing.
Expr ExpressionFor(const std::string& name) {
  Expr e;
  // Neutral differs slightly from the default Expr, so it becomes a morph target with real
  // movement of its own.
  if (name == "Neutral") e.mouthW = 0.025f, e.mouthH = 0.003f, e.mouthLift = 0.0f, e.browInner = e.browOuter = -0.001f;
  if (name == "A") e.mouthW = 0.028f, e.mouthH = 0.026f, e.mouthLift = 0.0f;
  if (name == "I") e.mouthW = 0.034f, e.mouthH = 0.009f, e.mouthLift = 0.002f;
  if (name == "U") e.mouthW = 0.014f, e.mouthH = 0.012f, e.mouthLift = 0.0f;
  if (name == "E") e.mouthW = 0.030f, e.mouthH = 0.016f, e.mouthLift = 0.001f;
  if (name == "O") e.mouthW = 0.020f, e.mouthH = 0.024f, e.mouthLift = 0.0f;
  if (name == "Blink") e.lidL = e.lidR = 1.0f;
  // _L closes the lid at -X, the side where BuildSkeleton puts the left bones.
  if (name == "Blink_L") e.lidL = 1.0f;
  if (name == "Blink_R") e.lidR = 1.0f;
  if (name == "Joy")
    e.lidL = e.lidR = 0.6f, e.mouthW = 0.032f, e.mouthH = 0.014f, e.mouthLift = 0.008f,
    e.browInner = e.browOuter = 0.004f;
  if (name == "Angry")
    e.lidL = e.lidR = 0.25f, e.browInner = -0.006f, e.browOuter = 0.003f, e.browInnerX = 0.003f, e.mouthW = 0.022f,
    e.mouthH = 0.004f, e.mouthLift = -0.004f;
  if (name == "Sorrow")
    e.lidL = e.lidR = 0.35f, e.browInner = 0.006f, e.browOuter = -0.002f, e.mouthW = 0.022f, e.mouthH = 0.004f,
    e.mouthLift = -0.005f;
  if (name == "Fun")
    e.lidL = e.lidR = 0.45f, e.mouthW = 0.032f, e.mouthH = 0.006f, e.mouthLift = 0.007f,
    e.browInner = e.browOuter = 0.002f;
  if (name == "__reference") e.lidL = e.lidR = 1.0f, e.mouthH = 0.02f;  // non-degenerate shape that fixes the winding
  return e;
}

// Centre and half extents of an eye. BuildEyes uses them for the disc and BuildFaceParts for the
// lid and lashes around it, so they stay aligned.
constexpr float kEyeX = 0.036f, kEyeY = 1.405f, kEyeHw = 0.0155f, kEyeHh = 0.0195f;

// Lids go into the skin primitive, the rest into the face-parts primitive. Same topology for every expression.
void BuildFaceParts(const Expr& e, int detail, int headBone, Primitive& lids, Primitive& parts) {
  // The vertex count and order depend on detail alone, not on the expression. BuildTessaline needs
  // this, as it subtracts vertex i of one build from vertex i of another and borrows the indices
  // of a third.
  const glm::vec3 inside = kHeadC;
  auto in = [&](glm::vec3) { return inside; };
  auto weigh = [&](Vertex& v) { Assign(v, {{headBone, 1.0f}}); };
  // Gives a whole part one uv, so it shows a single colour of the face-parts texture. The inner
  // lambda copies i, because it is used after swatch has returned.
  auto swatch = [](int i) { return [i](float, float) { return FaceSwatch(i); }; };
  const int cols = 8 * detail;
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;
    const float ex = s * kEyeX;
    const float closure = side == 0 ? e.lidL : e.lidR;
    // The lid is 8% wider and 2% taller than the eye, so it covers the rim. Parts are layered by
    // their FaceZ offset: eye 0.0012, lid 0.0026, lashes 0.0032. Keep that order, or the eye would
    // show through a closed lid.
    const float hw = kEyeHw * 1.08f, hh = kEyeHh * 1.02f;
    auto top = [&](float dx) { return kEyeY + hh * std::sqrt(std::max(0.0f, 1.0f - dx * dx)); };
    // Reaches 5% lower than the upper arc rises, so a closed lid ends below the edge of the eye.
    // The max with 0 guards the root against rounding at the corners.
    auto bottom = [&](float dx) { return kEyeY - hh * 1.05f * std::sqrt(std::max(0.0f, 1.0f - dx * dx)); };
    // Lower lid edge, blended from the top arc (0) to the bottom arc (1). For Joy, with closure
    // 0.6, the middle of the edge lies at about 1.4249 - 0.6 * 0.0408 = 1.4004.
    auto lowEdge = [&](float dx) { return top(dx) + (bottom(dx) - top(dx)) * closure; };
    // Lid: from the top arc down to the current edge.
    AddGrid(
        lids, 2, cols,
        [&](float r, float c) {
          const float dx = c * 2.0f - 1.0f, x = ex + dx * hw;
          // With closure 0 the three rows fall on one line and the lid has no area, which is why
          // the rest face can't decide its own winding.
          const float y = top(dx) + (lowEdge(dx) - top(dx)) * r;
          return glm::vec3(x, y, FaceZ(x, y, 0.0026f));
        },
        [](float r, float c) { return glm::vec2(c, 0.3f + 0.02f * r); }, weigh, in);
    // Lash line along the lid edge, thicker at the outer corner.
    AddGrid(
        parts, 1, cols,
        [&](float r, float c) {
          const float dx = c * 2.0f - 1.0f, x = ex + dx * hw * 1.06f;
          // dx * s is positive toward the temple on both sides. The lash is 0.0030 thick on the
          // nose side and grows to 0.0052 at the outer corner.
          const float outer = std::max(0.0f, dx * s);
          // Built on lowEdge, so the lashes travel down with the lid.
          const float y = lowEdge(dx) + r * (0.0030f + 0.0022f * outer);
          return glm::vec3(x, y, FaceZ(x, y, 0.0032f));
        },
        swatch(0), weigh, in);
    // Brow.
    AddGrid(
        parts, 1, cols,
        [&](float r, float c) {
          // c runs from the inner end (0) to the outer end (1), mirrored by s. The inward shift
          // fades out along the brow: for Angry the inner end moves from 0.014 to 0.011 while the
          // outer end stays put.
          const float x = s * (0.014f + 0.048f * c) - s * e.browInnerX * (1.0f - c);
          // An arched base line, plus a height shift blended from the inner to the outer value,
          // plus a thickness that tapers from 0.0042 to 0.0018.
          const float y = 1.458f + 0.007f * std::sin(kPi * c * 0.9f) + e.browInner + (e.browOuter - e.browInner) * c +
                          r * (0.0042f - 0.0024f * c);
          return glm::vec3(x, y, FaceZ(x, y, 0.0020f));
        },
        swatch(2), weigh, in);
    // Blush.
    AddGrid(
        parts, 2, 12,
        [&](float r, float c) {
          // A disc in polar form: r is the share of the radius, c the turn. Row 0 collapses into
          // the centre point, so half the triangles of the first ring have no area.
          const float a = 2.0f * kPi * c, x = s * 0.056f + r * 0.013f * std::cos(a),
                      y = 1.374f + r * 0.0055f * std::sin(a);
          return glm::vec3(x, y, FaceZ(x, y, 0.0008f));
        },
        swatch(3), weigh, in);
  }
  // Mouth: an oval whose height opens it and whose corners lift for a smile.
  AddGrid(
      parts, 3, 16 * detail,
      [&](float r, float c) {
        const float a = 2.0f * kPi * c, cx = r * std::cos(a), cy = r * std::sin(a);
        const float x = cx * e.mouthW * 0.5f;
        // The lift is a parabola across the width: corners (cx = 1 or -1) get 0.65 of it and the
        // middle gets -0.35. For Joy's 0.008 the corners rise by 0.0052 and the middle drops by
        // 0.0028; a negative lift turns the curve into a frown.
        const float y = 1.342f + cy * e.mouthH * 0.5f + e.mouthLift * (cx * cx - 0.35f);
        return glm::vec3(x, y, FaceZ(x, y, 0.0014f));
      },
      swatch(1), weigh, in);
}

void BuildEyes(const Avatar& a, Primitive& prim, int detail) {
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;
    // Each disc is bound to its own eye bone, unlike the lids and lashes, so the gaze can move
    // without the face around it.
    const int bone = a.boneIndex(side == 0 ? H(HumanBodyBones::LeftEye) : H(HumanBodyBones::RightEye));
    const float ex = s * kEyeX;
    AddGrid(
        prim, 4 * detail, 16 * detail,
        [&](float r, float c) {
          // The disc follows the curve of the face through FaceZ and is not a ball, so turning the
          // eye bone slides a shallow shell under the lid.
          const float ang = 2.0f * kPi * c, x = ex + r * kEyeHw * std::cos(ang), y = kEyeY + r * kEyeHh * std::sin(ang);
          return glm::vec3(x, y, FaceZ(x, y, 0.0012f));
        },
        [&](float r, float c) {
          const float ang = 2.0f * kPi * c;
          // The viewer in front sees -X on the right: u grows toward the viewer's right.
          return glm::vec2(0.5f - 0.5f * r * std::cos(ang), 0.5f - 0.5f * r * std::sin(ang));
        },
        [&](Vertex& v) {
          Assign(v, {{bone, 1.0f}});
        },
        [](glm::vec3) { return kHeadC; });
  }
}

void BuildHead(Primitive& prim, int detail, int headBone) {
  AddGrid(
      prim, 22 * detail, 32 * detail,
      [](float r, float c) {
        // phi goes from the crown (0) to the chin (pi) and th once around. The points satisfy the
        // same equation that FaceZ solves for z, so a change to one formula needs the same change
        // in the other.
        const float phi = kPi * r, th = 2.0f * kPi * c;
        const float y = kHeadC.y + kHeadRy * std::cos(phi);
        return glm::vec3(kHeadRx * Taper(y) * std::sin(phi) * std::cos(th), y, kHeadRz * std::sin(phi) * std::sin(th));
      },
      [](float r, float c) { return glm::vec2(c, r); },
      [&](Vertex& v) {
        Assign(v, {{headBone, 1.0f}});
      },
      [](glm::vec3) { return kHeadC; });
}

void BuildHair(const Avatar& a, Primitive& prim, int detail) {
  const int head = a.boneIndex(H(HumanBodyBones::Head));
  const int upper = a.boneIndex(H(HumanBodyBones::UpperChest));
  // The hair ellipsoid sits slightly higher and further back than the head and has larger radii,
  // so the cap clears the scalp on all sides, for example 0.114 against 0.105 at the front.
  const glm::vec3 hc(0.0f, 1.433f, 0.004f);
  const float rx = 0.108f, ry = 0.130f, rz = 0.118f;
  auto toHead = [&](Vertex& v) { Assign(v, {{head, 1.0f}}); };
  auto fromHead = [&](glm::vec3) { return hc; };
  // Cap: each column runs from the crown down to a hairline that is high at the front and low at the back.
  AddGrid(
      prim, 14 * detail, 36 * detail,
      [&](float r, float c) {
        // The quarter turn puts c = 0, and with it the uv seam, at the front (-Z).
        const float th = 2.0f * kPi * c - kPi * 0.5f;
        const float back = (1.0f + std::sin(th)) * 0.5f;
        // back is 0 at the front and 1 at the rear, so a column ends at phi = 1.01 in front, about
        // y = 1.50, and at 2.58 behind, about y = 1.32.
        const float phi = r * (1.01f + 1.57f * std::pow(back, 0.8f));
        return hc + glm::vec3(rx * std::sin(phi) * std::cos(th), ry * std::cos(phi), rz * std::sin(phi) * std::sin(th));
      },
      [](float r, float c) { return glm::vec2(c, r * 0.5f); }, toHead, fromHead);
  // Fringe: pointed locks over the forehead.
  const float tips[9] = {1.468f, 1.452f, 1.443f, 1.450f, 1.438f, 1.450f, 1.443f, 1.452f, 1.468f};
  // Nine locks spaced 0.020 apart, one for each entry in tips, so the count and the array must
  // change together. They start at y = 1.516, above the front hairline, and so hide the edge of
  // the cap.
  for (int k = 0; k < 9; ++k) {
    const float xc = -0.080f + 0.020f * k;
    AddGrid(
        prim, 6 * detail, 2,
        [&](float r, float c) {
          const float y = 1.516f + (tips[k] - 1.516f) * r;
          // Locks are 0.028 wide at the root, more than their spacing, so no gaps show there, and
          // 0.002 at the tip.
          const float w = 0.026f * (1.0f - r) + 0.002f;
          const float x = xc * (1.0f + 0.18f * r) + (c - 0.5f) * w;
          // The same ellipsoid solution as in FaceZ but with the hair's own centre and radii,
          // again clamped to keep the root valid.
          const float q = 1.0f - std::pow(x / 0.106f, 2.0f) - std::pow((y - hc.y) / 0.128f, 2.0f);
          // The exact comparison works because this grid has two columns, so c is 0, 0.5 or 1. The
          // middle column stands forward and forms a ridge; an odd column count would lose it.
          const float bulge = c == 0.5f ? 0.003f : 0.0f;
          return glm::vec3(x, y, hc.z - 0.114f * std::sqrt(std::max(q, 0.0f)) - 0.002f - bulge);
        },
        [&](float r, float c) { return glm::vec2(0.1f * k + 0.05f * c, 0.5f + 0.4f * r); }, toHead, fromHead);
  }
  // Side locks in front of the ears.
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;
    AddGrid(
        prim, 8 * detail, 2,
        [&](float r, float c) {
          // The lock falls from y = 1.45 to 1.24 and narrows from 0.034 to 0.004.
          const float y = 1.45f - 0.21f * r, w = 0.030f * (1.0f - r) + 0.004f;
          return glm::vec3(s * (0.096f + 0.004f * r) + (c - 0.5f) * w * s, y, -0.028f - 0.012f * r);
        },
        [&](float r, float c) { return glm::vec2(0.3f + 0.1f * c, 0.5f + 0.45f * r); }, toHead,
        [&](glm::vec3 p) { return glm::vec3(0, p.y, 0); });
  }
  // Long back hair: a sheet behind the shoulders with pointed ends.
  const int cols = 28 * detail;
  struct RK {
    float y, rx, rz;
  };
  // Half widths and depths of the back hair by height. Keep the heights descending, since radii
  // looks for a pair of neighbours that encloses y. The widening between 1.26 and 1.18 carries the
  // sheet around the shoulders.
  const RK keys[] = {{1.44f, 0.103f, 0.114f}, {1.36f, 0.116f, 0.124f}, {1.26f, 0.120f, 0.118f},
                     {1.18f, 0.150f, 0.125f}, {1.05f, 0.155f, 0.125f}, {0.90f, 0.150f, 0.120f}};
  // Interpolates linearly between table rows: y = 1.22 lies halfway between 1.26 and 1.18 and
  // gives 0.135 and 0.1215. A height outside the table gets the last row.
  auto radii = [&](float y) {
    for (size_t i = 0; i + 1 < std::size(keys); ++i)
      if (y <= keys[i].y && y >= keys[i + 1].y) {
        const float t = (keys[i].y - y) / (keys[i].y - keys[i + 1].y);
        return glm::vec2(glm::mix(keys[i].rx, keys[i + 1].rx, t), glm::mix(keys[i].rz, keys[i + 1].rz, t));
      }
    return glm::vec2(keys[std::size(keys) - 1].rx, keys[std::size(keys) - 1].rz);
  };
  AddGrid(
      prim, 20 * detail, cols,
      [&](float r, float c) {
        // Recovers the whole column number from the fraction, so a column keeps one end height
        // from top to bottom. Dividing by detail below keeps the points of the hair in the same
        // places when there are more columns.
        const int col = static_cast<int>(std::lround(c * cols));
        const float yEnd = 0.97f + 0.045f * std::abs(std::sin(col * 5.0f / detail));
        const float y = 1.44f + (yEnd - 1.44f) * r;
        // The sheet covers th from tha to pi - tha around the back. At the top it reaches 0.15 rad
        // past the sides toward the face; from r = 0.35 down it has drawn back to 0.5 rad behind
        // them.
        const float tha = -0.15f + 0.65f * SmoothStep(0.0f, 0.35f, r);
        const float th = tha + (kPi - 2.0f * tha) * c;
        const glm::vec2 rr = radii(y);
        return glm::vec3(rr.x * std::cos(th), y, rr.y * std::sin(th) + 0.004f);
      },
      [](float r, float c) { return glm::vec2(c, 0.5f + 0.5f * r); },
      [&](Vertex& v) {
        // Above y = 1.30 the hair follows the head and below 1.18 the upper chest, with an even
        // split at 1.24. Turning the head therefore doesn't swing the long ends through the body.
        const float t = SmoothStep(1.18f, 1.30f, v.position.y);
        Assign(v, {{head, t}, {upper, 1.0f - t}});
      },
      [](glm::vec3 p) { return glm::vec3(0, p.y, 0); });
}

// ---------------------------------------------------------------- body

void BuildBody(const Avatar& a, Primitive& skin, Primitive& clothes, int detail) {
  auto B = [&](HumanBodyBones b) { return a.boneIndex(H(b)); };
  const int d = detail;
  // Builds a weigher for one bone chain. The chain is copied because the returned lambda outlives
  // this call, while the avatar is held by reference and must already have its skeleton.
  auto chainWeigh = [&](std::vector<int> chain, float blend) {
    return [&a, chain, blend](Vertex& v) { Assign(v, ChainWeights(a, chain, v.position, blend)); };
  };
  const std::vector<int> torsoChain = {B(HumanBodyBones::Hips),  B(HumanBodyBones::Spine),
                                       B(HumanBodyBones::Chest), B(HumanBodyBones::UpperChest),
                                       B(HumanBodyBones::Neck),  B(HumanBodyBones::Head)};
  // Bodice, bottom to top; v runs from .40 (waist) to 0 (collar).
  {
    // The blend of 0.035 used here is half the shortest gap in the torso chain, Neck to Head at
    // 0.07. The crossover zones therefore meet but don't overlap, and a vertex is shared by at
    // most two bones.
    LoftSpec s;
    s.segments = 24 * d, s.subdiv = 2 * d, s.v0 = 0.40f, s.v1 = 0.0f, s.capStart = true, s.capEnd = true;
    AddLoft(clothes,
            {{{0, 0.78f, 0}, 0.125f, 0.090f},
             {{0, 0.86f, 0}, 0.118f, 0.082f},
             {{0, 0.92f, 0}, 0.100f, 0.072f},
             {{0, 1.00f, -0.003f}, 0.108f, 0.078f},
             {{0, 1.07f, -0.012f}, 0.122f, 0.094f},
             {{0, 1.13f, -0.006f}, 0.128f, 0.084f},
             {{0, 1.185f, 0}, 0.120f, 0.070f},
             {{0, 1.215f, 0}, 0.080f, 0.052f},
             {{0, 1.235f, 0}, 0.046f, 0.040f}},
            s, chainWeigh(torsoChain, 0.035f));
  }
  // Skirt, flaring out from the waist; its lower part follows the thighs a little.
  {
    // Left open at both ends. Its top ring at y = 0.88 is wider than the bodice there, so the two
    // overlap at the waist.
    LoftSpec s;
    s.segments = 32 * d, s.subdiv = 2 * d, s.v0 = 0.5f, s.v1 = 0.985f;
    const int hips = B(HumanBodyBones::Hips), ll = B(HumanBodyBones::LeftUpperLeg),
              rl = B(HumanBodyBones::RightUpperLeg);
    AddLoft(clothes,
            {{{0, 0.88f, 0}, 0.122f, 0.086f},
             {{0, 0.82f, 0}, 0.150f, 0.112f},
             {{0, 0.74f, 0}, 0.190f, 0.150f},
             {{0, 0.64f, 0}, 0.220f, 0.182f},
             {{0, 0.56f, 0}, 0.236f, 0.198f},
             {{0, 0.52f, 0}, 0.240f, 0.202f}},
            s, [=](Vertex& v) {
              // 0 at y = 0.82 and above, 1 at the hem, y = 0.52.
              const float t = std::clamp((0.82f - v.position.y) / 0.30f, 0.0f, 1.0f);
              // The thigh share is at most 0.45 and fades to 0 toward x = 0. Without that fade,
              // neighbouring vertices left and right of the middle would follow different legs and
              // tear the cloth apart. At y = 0.67 and x = 0.075 the share is 0.45 * 0.5 * 0.5 =
              // 0.1125.
              const float w = 0.45f * t * std::min(1.0f, std::abs(v.position.x) / 0.15f);
              Assign(v, {{hips, 1.0f - w}, {v.position.x < 0 ? ll : rl, w}});
            });
  }
  // Neck.
  {
    // No caps are needed: the lower end lies inside the bodice and the upper end inside the head.
    LoftSpec s;
    s.e1 = {1, 0, 0}, s.e2 = {0, 0, 1}, s.segments = 16 * d, s.subdiv = 2 * d;
    AddLoft(skin,
            {{{0, 1.17f, 0}, 0.036f, 0.036f},
             {{0, 1.25f, 0}, 0.033f, 0.033f},
             {{0, 1.30f, 0.002f}, 0.032f, 0.032f},
             {{0, 1.35f, 0.004f}, 0.030f, 0.030f}},
            s, chainWeigh({B(HumanBodyBones::UpperChest), B(HumanBodyBones::Neck), B(HumanBodyBones::Head)}, 0.03f));
  }
  for (int side = 0; side < 2; ++side) {
    const float sx = side == 0 ? -1.0f : 1.0f;
    auto pick = [&](HumanBodyBones l, HumanBodyBones r) { return B(side == 0 ? l : r); };
    const int sh = pick(HumanBodyBones::LeftShoulder, HumanBodyBones::RightShoulder);
    const int ua = pick(HumanBodyBones::LeftUpperArm, HumanBodyBones::RightUpperArm);
    const int la = pick(HumanBodyBones::LeftLowerArm, HumanBodyBones::RightLowerArm);
    const int hand = pick(HumanBodyBones::LeftHand, HumanBodyBones::RightHand);
    const std::vector<int> armChain = {sh, ua, la, hand};
    // Mirrors a point for the current side. AddTri sorts out the winding, so left and right share
    // one set of keys.
    auto X = [&](float x, float y, float z) { return glm::vec3(sx * x, y, z); };
    {  // arm
      LoftSpec s;
      // In the T-pose the arm runs along X, so its rings must lie in the YZ plane; the default
      // axes would flatten it.
      s.e1 = {0, 1, 0}, s.e2 = {0, 0, 1}, s.segments = 16 * d, s.subdiv = 2 * d;
      AddLoft(skin,
              {{X(0.10f, 1.20f, 0), 0.043f, 0.043f},
               {X(0.14f, 1.20f, 0), 0.041f, 0.041f},
               {X(0.25f, 1.20f, 0), 0.035f, 0.035f},
               {X(0.36f, 1.20f, 0), 0.030f, 0.030f},
               {X(0.46f, 1.20f, 0), 0.027f, 0.027f},
               {X(0.555f, 1.20f, 0), 0.021f, 0.022f},
               {X(0.575f, 1.20f, 0), 0.019f, 0.020f}},
              s, chainWeigh(armChain, 0.03f));
    }
    {  // puff sleeve
      // Wider than the arm at the same places, and weighted with the same chain and blend, so
      // cloth and skin bend together.
      LoftSpec s;
      s.e1 = {0, 1, 0}, s.e2 = {0, 0, 1}, s.segments = 20 * d, s.subdiv = 2 * d, s.v0 = 0.12f, s.v1 = 0.35f;
      AddLoft(clothes,
              {{X(0.09f, 1.20f, 0), 0.056f, 0.056f},
               {X(0.15f, 1.20f, 0), 0.061f, 0.060f},
               {X(0.20f, 1.20f, 0), 0.052f, 0.052f},
               {X(0.225f, 1.20f, 0), 0.041f, 0.041f}},
              s, chainWeigh(armChain, 0.03f));
    }
    {  // palm
      LoftSpec s;
      // a now measures the palm from front to back and b its thickness, hence 0.037 against 0.014
      // at the widest key.
      s.e1 = {0, 0, 1}, s.e2 = {0, 1, 0}, s.segments = 12 * d, s.subdiv = 2 * d, s.capEnd = true;
      AddLoft(skin,
              {{X(0.555f, 1.20f, 0), 0.022f, 0.020f},
               {X(0.575f, 1.20f, 0), 0.030f, 0.014f},
               {X(0.62f, 1.20f, 0), 0.037f, 0.014f},
               {X(0.652f, 1.20f, 0), 0.036f, 0.012f},
               {X(0.664f, 1.20f, 0), 0.030f, 0.010f}},
              s, chainWeigh({la, hand}, 0.02f));
    }
    // Fingers: three bones each, a rounded tip beyond the distal joint.
    for (int f = 0; f < 5; ++f) {
      const int base = (side == 0 ? 24 : 39) + f * 3;
      const int p0 = a.boneIndex(base), p1 = a.boneIndex(base + 1), p2 = a.boneIndex(base + 2);
      // Joints are read back from the skeleton, so the finger meshes follow changes to the lengths
      // in BuildSkeleton.
      const glm::vec3 j0 = a.bones[p0].world, j1 = a.bones[p1].world, j2 = a.bones[p2].world;
      const glm::vec3 dir = glm::normalize(j2 - j1);
      const float r = f == 0 ? 0.0095f : (f == 4 ? 0.0072f : 0.0082f);
      // Starts 0.012 behind the first joint so that the finger is rooted in the palm and its open
      // end stays hidden.
      const glm::vec3 start = j0 - glm::normalize(j1 - j0) * 0.012f;
      const glm::vec3 tip = j2 + dir * (f == 4 ? 0.016f : 0.020f);
      // e1 must be at right angles to the finger. For the four straight fingers this gives the
      // vertical axis; the thumb uses the Y axis in the product instead, which gives a horizontal
      // one.
      glm::vec3 e1 = glm::normalize(glm::cross(dir, glm::vec3(0, 0, 1)));
      if (f == 0) e1 = glm::normalize(glm::cross(dir, glm::vec3(0, 1, 0)));
      LoftSpec s;
      s.e1 = e1, s.e2 = glm::normalize(glm::cross(dir, e1)), s.segments = 8 * d, s.subdiv = d, s.capEnd = true;
      AddLoft(skin,
              {{start, r, r * 0.9f},
               {j0, r, r * 0.9f},
               {j1, r * 0.95f, r * 0.86f},
               {j2, r * 0.9f, r * 0.8f},
               {tip, r * 0.8f, r * 0.72f}},
              s, chainWeigh({hand, p0, p1, p2}, 0.006f));
    }
    const int ul = pick(HumanBodyBones::LeftUpperLeg, HumanBodyBones::RightUpperLeg);
    const int ll = pick(HumanBodyBones::LeftLowerLeg, HumanBodyBones::RightLowerLeg);
    const int ft = pick(HumanBodyBones::LeftFoot, HumanBodyBones::RightFoot);
    const int toes = pick(HumanBodyBones::LeftToes, HumanBodyBones::RightToes);
    {  // leg
      LoftSpec s;
      // The top ring sits under the skirt and the bottom ring inside the shoe, so both ends stay
      // open.
      s.segments = 16 * d, s.subdiv = 2 * d;
      AddLoft(skin,
              {{X(0.080f, 0.83f, 0), 0.066f, 0.068f},
               {X(0.085f, 0.76f, 0), 0.070f, 0.072f},
               {X(0.085f, 0.62f, 0.002f), 0.060f, 0.062f},
               {X(0.085f, 0.45f, 0.004f), 0.046f, 0.048f},
               {X(0.085f, 0.35f, 0.008f), 0.047f, 0.050f},
               {X(0.085f, 0.20f, 0.012f), 0.036f, 0.038f},
               {X(0.085f, 0.10f, 0.016f), 0.031f, 0.032f},
               {X(0.085f, 0.07f, 0.018f), 0.030f, 0.031f}},
              s, chainWeigh({ul, ll, ft}, 0.04f));
    }
    {  // knee socks
      // Uses the leg's centre line, chain and blend with radii 0.003 to 0.0035 larger at the
      // shared heights, so the sock keeps its distance from the skin when the knee bends.
      LoftSpec s;
      s.segments = 16 * d, s.subdiv = 2 * d, s.v0 = 0.405f, s.v1 = 0.445f;
      AddLoft(clothes,
              {{X(0.085f, 0.40f, 0.006f), 0.0495f, 0.0515f},
               {X(0.085f, 0.35f, 0.008f), 0.0505f, 0.0525f},
               {X(0.085f, 0.20f, 0.012f), 0.0390f, 0.0410f},
               {X(0.085f, 0.10f, 0.016f), 0.0340f, 0.0350f},
               {X(0.085f, 0.06f, 0.018f), 0.0330f, 0.0340f}},
              s, chainWeigh({ul, ll, ft}, 0.04f));
    }
    {  // shoe, flat sole
      LoftSpec s;
      // The shoe runs along Z from the heel to the toe at -Z, so its rings stand upright in the XY
      // plane.
      s.e1 = {1, 0, 0}, s.e2 = {0, 1, 0}, s.segments = 16 * d, s.subdiv = 2 * d, s.v0 = 0.455f, s.v1 = 0.495f,
      s.capStart = true, s.capEnd = true;
      // Presses anything below the floor up to y = 0. Several keys have a radius equal to their
      // centre height and just touch the floor, but the spline between them can dip under it.
      s.post = [](glm::vec3& p) { p.y = std::max(p.y, 0.0f); };
      AddLoft(clothes,
              {{X(0.085f, 0.045f, 0.055f), 0.036f, 0.038f},
               {X(0.085f, 0.050f, 0.030f), 0.044f, 0.050f},
               {X(0.085f, 0.042f, -0.030f), 0.048f, 0.042f},
               {X(0.085f, 0.032f, -0.080f), 0.047f, 0.032f},
               {X(0.085f, 0.025f, -0.120f), 0.040f, 0.025f},
               {X(0.085f, 0.020f, -0.148f), 0.022f, 0.016f}},
              s, chainWeigh({ft, toes}, 0.03f));
    }
  }
}

}  // namespace

Avatar BuildTessaline(float detail, int textureSize, bool textureNoise) {
  Avatar a;
  // Comes first because the builders below look up bones and read joint positions.
  BuildSkeleton(a);
  // Detail is rounded to a whole multiplier of at least 1: 0.3 becomes 1 and 1.5 becomes 2.
  const int d = std::max(1, static_cast<int>(std::lround(detail)));
  a.images = {MakeSkinTexture(textureSize, textureNoise), MakeClothesTexture(textureSize, textureNoise),
              MakeHairTexture(textureSize, textureNoise), MakeEyeTexture(textureSize, textureNoise),
              MakeFacePartsTexture()};
  // The second value of a material is its position in a.images, and primitives refer to materials
  // by position here, so reordering either list means renumbering its users.
  a.materials = {{"Skin", 0, {1, 1, 1, 1}, {0.96f, 0.78f, 0.76f, 1}, false},
                 {"Clothes", 1, {1, 1, 1, 1}, {0.70f, 0.72f, 0.85f, 1}, true},
                 {"Hair", 2, {1, 1, 1, 1}, {0.72f, 0.62f, 0.70f, 1}, true},
                 {"Eye", 3, {1, 1, 1, 1}, {0.90f, 0.90f, 0.95f, 1}, false},
                 {"FaceParts", 4, {1, 1, 1, 1}, {0.85f, 0.80f, 0.80f, 1}, false}};
  const int head = a.boneIndex(H(HumanBodyBones::Head));

  MeshPart body{"Body", {}, {}};
  body.primitives.resize(2);
  body.primitives[0].material = 0;
  body.primitives[1].material = 1;
  BuildBody(a, body.primitives[0], body.primitives[1], d);

  MeshPart face{"Face", {}, {}};
  face.primitives.resize(3);
  face.primitives[0].material = 0;
  face.primitives[1].material = 3;
  face.primitives[2].material = 4;
  BuildHead(face.primitives[0], d, head);
  BuildEyes(a, face.primitives[1], d);
  // Taken before the lids are appended: it marks where they start in the skin primitive and is
  // needed for the indices, the morph deltas and the normals below.
  const size_t headVerts = face.primitives[0].vertices.size();
  {
    // Winding from a shape without degenerate parts; positions from the rest expression.
    Primitive refLids, refParts, restLids, restParts;
    BuildFaceParts(ExpressionFor("__reference"), d, head, refLids, refParts);
    BuildFaceParts(Expr{}, d, head, restLids, restParts);
    Primitive& skin = face.primitives[0];
    // The lid indices count from 0 in their own primitive, so they are shifted past the head's
    // vertices.
    for (uint32_t i : refLids.indices) skin.indices.push_back(static_cast<uint32_t>(headVerts) + i);
    skin.vertices.insert(skin.vertices.end(), restLids.vertices.begin(), restLids.vertices.end());
    face.primitives[2].vertices = restParts.vertices;
    face.primitives[2].indices = refParts.indices;
    // Each pass adds one morph to each of the three primitives and one name, which keeps target
    // number i the same expression everywhere.
    for (const char* name : kExpressionNames) {
      Primitive lids, parts;
      BuildFaceParts(ExpressionFor(name), d, head, lids, parts);
      // Covers the whole skin primitive, with zeros for the head. For Blink, the middle of the
      // lid's lower edge gets a y delta of about -0.0408.
      std::vector<glm::vec3> skinDelta(skin.vertices.size(), glm::vec3(0));
      for (size_t i = 0; i < lids.vertices.size(); ++i)
        skinDelta[headVerts + i] = lids.vertices[i].position - restLids.vertices[i].position;
      std::vector<glm::vec3> partDelta(parts.vertices.size());
      for (size_t i = 0; i < parts.vertices.size(); ++i)
        partDelta[i] = parts.vertices[i].position - restParts.vertices[i].position;
      skin.morphs.push_back(std::move(skinDelta));
      face.primitives[1].morphs.emplace_back();  // eyes do not move with expressions
      face.primitives[2].morphs.push_back(std::move(partDelta));
      face.targetNames.push_back(name);
    }
  }

  MeshPart hair{"Hair", {}, {}};
  hair.primitives.resize(1);
  hair.primitives[0].material = 2;
  BuildHair(a, hair.primitives[0], d);

  // Runs after the geometry is complete, since a normal depends on every triangle that meets at
  // its position. The normals belong to the rest face; no normal deltas are stored for the morphs.
  for (Primitive& p : body.primitives) ComputeNormals(p, glm::vec3(0, 0.8f, 0));
  for (Primitive& p : face.primitives) ComputeNormals(p, kHeadC);
  ComputeNormals(hair.primitives[0], kHeadC);
  // Lid normals at rest are degenerate; face them forward like the skin under them.
  for (size_t i = headVerts; i < face.primitives[0].vertices.size(); ++i)
    face.primitives[0].vertices[i].normal = glm::normalize(face.primitives[0].vertices[i].position - kHeadC);

  a.meshes = {std::move(body), std::move(face), std::move(hair)};
  // Position of the face in the list above; keep the two in step.
  a.faceMesh = 1;
  return a;
}

// Builds a small avatar with the full skeleton but a single four-sided column as its mesh, one
// flat image and no morph targets.
Avatar BuildSimpleBody() {
  Avatar a;
  BuildSkeleton(a);
  Image tiny;
  tiny.name = "plain";
  tiny.width = tiny.height = 4;
  // 4 * 4 pixels with 4 channels each; alpha is 200 too.
  tiny.rgba.assign(4 * 4 * 4, 200);
  a.images = {tiny};
  a.materials = {{"Plain", 0, {0.8f, 0.8f, 0.9f, 1}, {0.6f, 0.6f, 0.7f, 1}, false}};
  MeshPart box{"Box", {}, {}};
  box.primitives.resize(1);
  LoftSpec s;
  s.segments = 4, s.subdiv = 1, s.capStart = true, s.capEnd = true;
  const int hips = a.boneIndex(H(HumanBodyBones::Hips)), head = a.boneIndex(H(HumanBodyBones::Head));
  // Weights go linearly from the hips at y = 0 to the head at y = 1.5. The caps reach 0.035
  // beyond, where one weight is negative: at y = -0.035 the hips get 1.023 and the head -0.023,
  // which Assign drops before scaling the hips back to 1.
  AddLoft(box.primitives[0], {{{0, 0.0f, 0}, 0.15f, 0.1f}, {{0, 1.5f, 0}, 0.15f, 0.1f}}, s, [&](Vertex& v) {
    Assign(v, {{hips, 1.0f - v.position.y / 1.5f}, {head, v.position.y / 1.5f}});
  });
  ComputeNormals(box.primitives[0], glm::vec3(0, 0.75f, 0));
  a.meshes = {std::move(box)};
  return a;
}

}  // namespace avatargen
