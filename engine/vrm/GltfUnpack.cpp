/*
 * Turns a glTF document's accessors into plain arrays for meshes, skins and node transforms. The
 * unpack functions check their index, throwing VrmFormatException when it is out of range. Float
 * data then flows through ReadAs or ReadAccessorFloats into ReadAccessorFloatsInto, which writes
 * the dense values first and the sparse replacements over them. Vertex indices take a separate
 * integer path. Results stay in glTF space until ToEngineSpace mirrors them in place; a second
 * call on the same object would undo the first, so convert each object once.
 */
#include "engine/vrm/GltfUnpack.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace engine::vrm {
namespace {

// An unknown type counts as 0 components, so ReadAccessorFloats and ReadAs return empty lists for
// it instead of failing.
int Components(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4:
    case TINYGLTF_TYPE_MAT2: return 4;
    case TINYGLTF_TYPE_MAT3: return 9;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
  }
}

// Multi-byte values are copied out with memcpy because p may have any alignment. An unknown
// component type reads as 0.
float ReadComponent(const uint8_t* p, int componentType, bool normalized) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0f : p[0];
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const auto v = static_cast<int8_t>(p[0]);
      // The signed range is lopsided: -128 / 127 is about -1.008, so the clamp makes -128 and -127
      // both read as -1. The short case does the same for -32768.
      return normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? v / 65535.0f : v;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return static_cast<float>(v);
    }
    default: return 0.0f;
  }
}

// The returned reference points into the document's model, so it must not outlive the document.
const tinygltf::Accessor& AccessorAt(const GltfDocument& doc, int accessor) {
  if (accessor < 0 || static_cast<size_t>(accessor) >= doc.model().accessors.size())
    throw VrmFormatException(fmt::format("accessor {} does not exist", accessor));
  return doc.model().accessors[static_cast<size_t>(accessor)];
}

// Reads count elements of comps components from a validated view into out (row-major, comps per element).
void ReadStrided(const GltfDocument& doc, int view, size_t offset, size_t count, int componentType, int comps,
                 bool normalized, float* out, const std::vector<size_t>* targetRows = nullptr) {
  const auto bytes = doc.BufferViewBytes(view);
  const size_t csize = AccessorElementSize(componentType, TINYGLTF_TYPE_SCALAR);
  // A byteStride of 0 means the elements are tightly packed, so the step is the element's own
  // size: 12 bytes for a float VEC3. In an interleaved view the stride is larger and skips the
  // other attributes.
  const size_t stride = doc.model().bufferViews[static_cast<size_t>(view)].byteStride
                            ? doc.model().bufferViews[static_cast<size_t>(view)].byteStride
                            : csize * static_cast<size_t>(comps);
  const uint8_t* base = bytes.data() + offset;
  if (componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && stride == csize * static_cast<size_t>(comps) && !targetRows) {
    std::memcpy(out, base, count * stride);  // tightly packed floats: one copy
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    // With targetRows, source row i lands on row targetRows[i]: for a VEC3 and rows {5, 9}, the
    // first value goes to out + 15 and the second to out + 27. Rows not listed keep what they
    // held.
    float* dst = out + (targetRows ? (*targetRows)[i] : i) * static_cast<size_t>(comps);
    for (int c = 0; c < comps; ++c)
      dst[c] = ReadComponent(base + i * stride + static_cast<size_t>(c) * csize, componentType, normalized);
  }
}

// Components of every element as floats into `out` (count times the type's components, zeroed).
void ReadAccessorFloatsInto(const GltfDocument& doc, int accessor, float* out);

// Reads an accessor as vectors of V even when its component count differs from comps. Missing
// components stay 0 and surplus ones are dropped: a VEC3 read as vec4 gives (x, y, z, 0), a VEC4
// read as vec3 loses w.
template <class V>
std::vector<V> ReadAs(const GltfDocument& doc, int accessor, int comps) {
  const auto& a = AccessorAt(doc, accessor);
  const int have = Components(a.type);
  if (have == comps && sizeof(V) == sizeof(float) * static_cast<size_t>(comps)) {
    // The zero fill matters: an accessor without a buffer view writes only its sparse rows, and
    // the others must read as 0.
    std::vector<V> out(a.count, V(0));  // read in place: no float list in between
    ReadAccessorFloatsInto(doc, accessor, reinterpret_cast<float*>(out.data()));
    return out;
  }
  const std::vector<float> f = ReadAccessorFloats(doc, accessor);
  const size_t n = have ? f.size() / static_cast<size_t>(have) : 0;
  std::vector<V> out(n, V(0));
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < std::min(comps, have); ++c)
      out[i][c] = f[i * static_cast<size_t>(have) + static_cast<size_t>(c)];
  return out;
}

// Gives exactly count names, filling gaps by position: with count 3, the list {"A", ""} becomes
// {"A", "target1", "target2"}.
std::vector<std::string> TargetNames(const tinygltf::Mesh& mesh, size_t count) {
  std::vector<std::string> names;
  auto from = [&](const tinygltf::Value& extras) {
    if (!extras.IsObject() || !extras.Has("targetNames")) return false;
    const auto& list = extras.Get("targetNames");
    if (!list.IsArray()) return false;
    // An entry that is not a string still takes its place as an empty name, so later names keep
    // matching their target's index.
    for (size_t i = 0; i < list.ArrayLen(); ++i)
      names.push_back(list.Get(static_cast<int>(i)).IsString() ? list.Get(static_cast<int>(i)).Get<std::string>()
                                                               : std::string());
    return true;
  };
  // The first primitive's extras are a fallback for when the mesh has no targetNames array. An
  // empty array on the mesh counts as found.
  if (!from(mesh.extras) && !mesh.primitives.empty()) from(mesh.primitives[0].extras);
  names.resize(std::max(names.size(), count));
  names.resize(count);
  for (size_t i = 0; i < count; ++i)
    if (names[i].empty()) names[i] = fmt::format("target{}", i);
  return names;
}

glm::vec3 FlipZ(glm::vec3 v) { return {v.x, v.y, -v.z}; }
// Mirrors on both sides, so the result takes mirrored input to mirrored output. The mirror is its
// own inverse, hence the same s twice: a translation (1, 2, 3) becomes (1, 2, -3), while a pure
// scale is unchanged.
glm::mat4 FlipZ(const glm::mat4& m) {
  const glm::mat4 s = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));
  return s * m * s;
}

}  // namespace

std::vector<float> ReadAccessorFloats(const GltfDocument& doc, int accessor) {
  const auto& a = AccessorAt(doc, accessor);
  std::vector<float> out(a.count * static_cast<size_t>(Components(a.type)), 0.0f);
  ReadAccessorFloatsInto(doc, accessor, out.data());
  return out;
}

namespace {

// Expects out to be zeroed and sized for the whole accessor. The dense pass must run before the
// sparse one, which overwrites single elements; without a buffer view the zeros are the base the
// sparse values replace.
void ReadAccessorFloatsInto(const GltfDocument& doc, int accessor, float* out) {
  const auto& a = AccessorAt(doc, accessor);
  const int comps = Components(a.type);
  if (a.bufferView >= 0 && a.count)
    ReadStrided(doc, a.bufferView, a.byteOffset, a.count, a.componentType, comps, a.normalized, out);
  if (a.sparse.isSparse && a.sparse.count > 0) {
    const auto& s = a.sparse;
    std::vector<size_t> rows(static_cast<size_t>(s.count));
    const auto ib = doc.BufferViewBytes(s.indices.bufferView).subspan(static_cast<size_t>(s.indices.byteOffset));
    const size_t isz = AccessorElementSize(s.indices.componentType, TINYGLTF_TYPE_SCALAR);
    for (size_t k = 0; k < rows.size(); ++k) {
      // Only the low isz bytes are filled, so v must start at 0. This relies on a little-endian
      // host: a one-byte index 7 then reads as 7.
      uint32_t v = 0;
      std::memcpy(&v, ib.data() + k * isz, isz);
      rows[k] = v;
    }
    // Sparse values share the accessor's own component type and normalisation, so they are decoded
    // just like the dense rows.
    ReadStrided(doc, s.values.bufferView, static_cast<size_t>(s.values.byteOffset), rows.size(), a.componentType, comps,
                a.normalized, out, &rows);
  }
}

}  // namespace

// Stays in integers because a float holds whole numbers exactly only up to 2^24: index 16777217
// would come back as 16777216.
std::vector<uint32_t> ReadAccessorIndices(const GltfDocument& doc, int accessor) {
  const auto& a = AccessorAt(doc, accessor);
  std::vector<uint32_t> out(a.count);
  // Without a buffer view the result is count zeros, not an empty list.
  if (a.bufferView < 0) return out;
  const auto bytes = doc.BufferViewBytes(a.bufferView);
  const size_t csize = AccessorElementSize(a.componentType, TINYGLTF_TYPE_SCALAR);
  const size_t stride = doc.model().bufferViews[static_cast<size_t>(a.bufferView)].byteStride
                            ? doc.model().bufferViews[static_cast<size_t>(a.bufferView)].byteStride
                            : csize;
  const uint8_t* p = bytes.data() + a.byteOffset;
  // One loop per index size: a copy of a size known only at run time is a call per index.
  auto read = [&]<class T>(T) {
    for (size_t i = 0; i < a.count; ++i) {
      T v;
      std::memcpy(&v, p + i * stride, sizeof(T));  // little-endian host
      out[i] = v;
    }
  };
  // The argument serves only to pick T; its value is not used.
  if (csize == 1)
    read(uint8_t{});
  else if (csize == 2)
    read(uint16_t{});
  else
    read(uint32_t{});
  return out;
}

// Copies the attributes named below and ignores others. A missing attribute leaves its vector
// empty, so test for empty before indexing it by vertex.
MeshData UnpackMesh(const GltfDocument& doc, int meshIndex) {
  const auto& model = doc.model();
  if (meshIndex < 0 || static_cast<size_t>(meshIndex) >= model.meshes.size())
    throw VrmFormatException(fmt::format("mesh {} does not exist", meshIndex));
  const auto& mesh = model.meshes[static_cast<size_t>(meshIndex)];
  MeshData out;
  out.name = mesh.name;
  // The name count comes from the first primitive. Should a later one have more targets, the loop
  // below names the extra ones target{t}.
  out.targetNames = TargetNames(mesh, mesh.primitives.empty() ? 0 : mesh.primitives[0].targets.size());
  for (const auto& p : mesh.primitives) {
    PrimitiveData d;
    d.mode = p.mode;
    d.material = p.material;
    for (const auto& [name, acc] : p.attributes) {
      if (name == "POSITION")
        d.positions = ReadAs<glm::vec3>(doc, acc, 3);
      else if (name == "NORMAL")
        d.normals = ReadAs<glm::vec3>(doc, acc, 3);
      else if (name == "TANGENT")
        d.tangents = ReadAs<glm::vec4>(doc, acc, 4);
      else if (name == "TEXCOORD_0")
        d.uv0 = ReadAs<glm::vec2>(doc, acc, 2);
      else if (name == "TEXCOORD_1")
        d.uv1 = ReadAs<glm::vec2>(doc, acc, 2);
      else if (name == "COLOR_0") {
        d.colors = ReadAs<glm::vec4>(doc, acc, 4);
        // ReadAs left alpha at 0 for a VEC3 colour, which would make it fully transparent. It has
        // also checked acc already, so the direct indexing is in range.
        if (model.accessors[static_cast<size_t>(acc)].type == TINYGLTF_TYPE_VEC3)
          for (auto& c : d.colors) c.a = 1.0f;
      } else if (name == "JOINTS_0") {
        // Going through float loses nothing for byte and short joints: their largest value, 65535,
        // is far below 2^24.
        const auto idx = ReadAccessorFloats(doc, acc);
        d.joints.resize(idx.size() / 4);
        for (size_t i = 0; i < d.joints.size(); ++i)
          d.joints[i] = glm::u16vec4(idx[i * 4], idx[i * 4 + 1], idx[i * 4 + 2], idx[i * 4 + 3]);
      } else if (name == "WEIGHTS_0") {
        d.weights = ReadAs<glm::vec4>(doc, acc, 4);
      }
    }
    if (p.indices >= 0) {
      d.indices = ReadAccessorIndices(doc, p.indices);
    } else {
      // Must follow the attribute loop, since it needs the position count. With explicit indices
      // everywhere, ToEngineSpace can reverse the winding by swapping indices and leave the
      // vertices in place.
      d.indices.resize(d.positions.size());
      for (size_t i = 0; i < d.indices.size(); ++i) d.indices[i] = static_cast<uint32_t>(i);
    }
    for (size_t t = 0; t < p.targets.size(); ++t) {
      MorphTargetData m;
      m.name = t < out.targetNames.size() ? out.targetNames[t] : fmt::format("target{}", t);
      for (const auto& [name, acc] : p.targets[t]) {
        if (name == "POSITION")
          m.positions = ReadAs<glm::vec3>(doc, acc, 3);
        else if (name == "NORMAL")
          m.normals = ReadAs<glm::vec3>(doc, acc, 3);
        else if (name == "TANGENT")
          m.tangents = ReadAs<glm::vec3>(doc, acc, 3);
      }
      d.targets.push_back(std::move(m));
    }
    out.primitives.push_back(std::move(d));
  }
  return out;
}

SkinData UnpackSkin(const GltfDocument& doc, int skinIndex) {
  const auto& model = doc.model();
  if (skinIndex < 0 || static_cast<size_t>(skinIndex) >= model.skins.size())
    throw VrmFormatException(fmt::format("skin {} does not exist", skinIndex));
  const auto& s = model.skins[static_cast<size_t>(skinIndex)];
  SkinData out;
  out.name = s.name;
  out.joints = s.joints;
  out.skeleton = s.skeleton;
  out.inverseBindMatrices.assign(s.joints.size(), glm::mat4(1.0f));
  if (s.inverseBindMatrices >= 0) {
    const auto f = ReadAccessorFloats(doc, s.inverseBindMatrices);
    // glTF and glm both store matrices by column, so 16 floats are copied without a transpose;
    // joint 2 starts at float 32.
    for (size_t j = 0; j < s.joints.size(); ++j) out.inverseBindMatrices[j] = glm::make_mat4(&f[j * 16]);
  }
  return out;
}

// Parts the node does not give are empty lists in tinygltf, so the size checks leave
// NodeTransform's defaults in place.
NodeTransform UnpackNodeTransform(const GltfDocument& doc, int nodeIndex) {
  const auto& model = doc.model();
  if (nodeIndex < 0 || static_cast<size_t>(nodeIndex) >= model.nodes.size())
    throw VrmFormatException(fmt::format("node {} does not exist", nodeIndex));
  const auto& n = model.nodes[static_cast<size_t>(nodeIndex)];
  NodeTransform t;
  if (n.translation.size() == 3) t.translation = glm::vec3(n.translation[0], n.translation[1], n.translation[2]);
  // glTF stores x, y, z, w but this constructor takes w first: {0, 0, 0, 1} becomes quat(1, 0, 0,
  // 0), the identity.
  if (n.rotation.size() == 4)
    t.rotation = glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                           static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]));
  if (n.scale.size() == 3) t.scale = glm::vec3(n.scale[0], n.scale[1], n.scale[2]);
  // The matrix is kept as it is, not split into translation, rotation and scale; hasMatrix tells
  // the reader it is there.
  if (n.matrix.size() == 16) {
    t.hasMatrix = true;
    float m[16];
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
    t.matrix = glm::make_mat4(m);
  }
  return t;
}

void ToEngineSpace(MeshData& mesh) {
  for (auto& p : mesh.primitives) {
    for (auto& v : p.positions) v = FlipZ(v);
    for (auto& v : p.normals) v = FlipZ(v);
    for (auto& v : p.tangents) v = glm::vec4(v.x, v.y, -v.z, -v.w);  // a mirror flips the bitangent
    for (auto& t : p.targets) {
      for (auto& v : t.positions) v = FlipZ(v);
      for (auto& v : t.normals) v = FlipZ(v);
      for (auto& v : t.tangents) v = FlipZ(v);
    }
    // Mirroring turns triangles inside out, so (0, 1, 2) becomes (0, 2, 1). The i + 2 bound leaves
    // an incomplete last triangle alone.
    if (p.mode == TINYGLTF_MODE_TRIANGLES)
      for (size_t i = 0; i + 2 < p.indices.size(); i += 3) std::swap(p.indices[i + 1], p.indices[i + 2]);
  }
}

// Bind matrices need the same mirror as the nodes and vertices, or skinning would mix two spaces.
// Mirroring an inverse gives the inverse of the mirrored matrix, so no inversion is needed.
void ToEngineSpace(SkinData& skin) {
  for (auto& m : skin.inverseBindMatrices) m = FlipZ(m);
}

void ToEngineSpace(NodeTransform& t) {
  t.translation = FlipZ(t.translation);
  // Under a Z mirror, turns about Z keep their sense while those about X and Y reverse: 90 degrees
  // about Y becomes -90. Scale has no direction and stays as it is.
  t.rotation = glm::quat(t.rotation.w, -t.rotation.x, -t.rotation.y, t.rotation.z);
  if (t.hasMatrix) t.matrix = FlipZ(t.matrix);
}

}  // namespace engine::vrm
