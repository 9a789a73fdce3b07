/*
 * Builds a small animated-style prop as a tinygltf model and serialises it to GLB bytes in memory.
 * GlbBuilder appends raw data to one byte array and returns the index of each view, accessor,
 * texture or node it adds, and those indices are how the parts refer to each other. WritePropGlb
 * adds the textures and materials first, then the two meshes, the nodes and the skin, and finally
 * hands the byte array to the model as its only buffer. Several references are literal indices, so
 * the order in which things are added matters.
 */
#include "tools/avatar-gen/PropWriter.h"

#include <array>
#include <sstream>
#include <stdexcept>
#include <string>

#include <glm/glm.hpp>
#include <tiny_gltf.h>

#include "tools/avatar-gen/AvatarModel.h"
#include "tools/avatar-gen/Textures.h"

namespace avatargen {
namespace {

// Collects the model and its binary data side by side. Every view points into bin, which has to
// become buffer 0 of the model before writing.
struct GlbBuilder {
  tinygltf::Model model;
  std::vector<uint8_t> bin;

  // Appends bytes to bin and records where they went. Padding comes first, so each view starts on
  // a multiple of 4, which satisfies glTF's alignment for floats: after 6 bytes of data the next
  // view begins at 8. A target of 0 is passed for data that is neither vertices nor indices.
  int View(const void* data, size_t bytes, int target) {
    while (bin.size() % 4) bin.push_back(0);
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = bin.size();
    v.byteLength = bytes;
    v.target = target;
    bin.insert(bin.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    model.bufferViews.push_back(v);
    return static_cast<int>(model.bufferViews.size() - 1);
  }

  template <class T>
  int Accessor(const std::vector<T>& data, int componentType, int type, int target) {
    tinygltf::Accessor a;
    a.bufferView = View(data.data(), data.size() * sizeof(T), target);
    a.componentType = componentType;
    a.count = data.size();
    a.type = type;
    model.accessors.push_back(a);
    return static_cast<int>(model.accessors.size() - 1);
  }

  // glTF requires min and max on position accessors, so these are filled in after the accessor is
  // added. The list must not be empty, or the starting values of 1e30 and -1e30 would be written
  // as the bounds.
  int Positions(const std::vector<glm::vec3>& v) {
    const int acc = Accessor(v, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const auto& p : v) lo = glm::min(lo, p), hi = glm::max(hi, p);
    model.accessors[static_cast<size_t>(acc)].minValues = {lo.x, lo.y, lo.z};
    model.accessors[static_cast<size_t>(acc)].maxValues = {hi.x, hi.y, hi.z};
    return acc;
  }

  // Embeds the encoded picture in the binary data and wraps it in a texture. The result is a
  // texture index, which is what materials refer to, and each texture uses sampler 0, so the model
  // must have one.
  int Png(const Image& image) {
    const std::vector<uint8_t> png = EncodePng(image);
    tinygltf::Image img;
    img.name = image.name;
    img.mimeType = "image/png";
    img.bufferView = View(png.data(), png.size(), 0);
    model.images.push_back(img);
    tinygltf::Texture tex;
    tex.source = static_cast<int>(model.images.size() - 1);
    tex.sampler = 0;
    model.textures.push_back(tex);
    return static_cast<int>(model.textures.size() - 1);
  }

  // Returns an index rather than a reference because adding another node may reallocate the list.
  // A zero translation is left out, as that is glTF's default.
  int Node(const std::string& name, glm::vec3 translation = glm::vec3(0.0f)) {
    tinygltf::Node n;
    n.name = name;
    if (translation != glm::vec3(0.0f)) n.translation = {translation.x, translation.y, translation.z};
    model.nodes.push_back(n);
    return static_cast<int>(model.nodes.size() - 1);
  }
};

Image Wood() {
  Image img;
  img.name = "wood";
  img.width = img.height = 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Planks are 4 rows high, and the upright joint moves 5 texels left, wrapping round, with
      // each plank: x = 0, 11, 6, then 1.
      const bool seam = y % 4 == 0 || (x + (y / 4) * 5) % 16 == 0;
      // Grain runs from 0 to 4, so red stays within 170 to 186 and green within 118 to 130.
      const int grain = (x * 7 + y * 3) % 5;
      if (seam)
        img.rgba.insert(img.rgba.end(), {92, 58, 30, 255});
      else
        img.rgba.insert(img.rgba.end(),
                        {static_cast<uint8_t>(170 + grain * 4), static_cast<uint8_t>(118 + grain * 3), 64, 255});
    }
  return img;
}

Image Stripes() {
  Image img;
  img.name = "stripes";
  img.width = img.height = 8;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Bands are two rows high: rows 0, 1, 4 and 5 are red, the others cream.
      if ((y / 2) % 2 == 0)
        img.rgba.insert(img.rgba.end(), {220, 40, 48, 255});
      else
        img.rgba.insert(img.rgba.end(), {250, 246, 236, 255});
    }
  return img;
}

// A box standing on y = 0: four vertices a face so each face keeps its own normal and uv square.
void Crate(GlbBuilder& b, int material) {
  struct Face {
    glm::vec3 n, u, v;  // u x v = n, so the corners below run counter-clockwise seen from outside
  };
  const std::array<Face, 6> faces = {{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                      {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
                                      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                      {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}}};
  // Half the edge serves as both the height of the centre and the reach of each face, which puts
  // the bottom at y = 0 and the top at kPropCrateSize.
  const float h = kPropCrateSize / 2;
  const glm::vec3 centre(0, h, 0);
  std::vector<glm::vec3> pos, nrm;
  std::vector<glm::vec2> uv;
  std::vector<uint16_t> idx;
  for (const Face& f : faces) {
    const auto base = static_cast<uint16_t>(pos.size());
    const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      pos.push_back(centre + (f.n + c.x * f.u + c.y * f.v) * h);
      nrm.push_back(f.n);
      uv.emplace_back((c.x + 1) / 2, (1 - c.y) / 2);  // glTF's v runs down the picture
    }
    // Two triangles share the corner at base and the one diagonally opposite; the second face,
    // with base 4, gives 4, 5, 6 and 4, 6, 7.
    idx.insert(idx.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                           static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
  }
  tinygltf::Primitive p;
  p.mode = TINYGLTF_MODE_TRIANGLES;
  p.material = material;
  p.attributes["POSITION"] = b.Positions(pos);
  p.attributes["NORMAL"] =
      b.Accessor(nrm, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
  p.attributes["TEXCOORD_0"] =
      b.Accessor(uv, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
  p.indices = b.Accessor(idx, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR,
                         TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
  tinygltf::Mesh mesh;
  mesh.name = "CrateMesh";
  mesh.primitives.push_back(p);
  b.model.meshes.push_back(mesh);
}

// A flag of 3 x 2 vertices beside the pole, weighted from the pole's base joint to its tip, with one morph target
// ("Wave") that ripples its free edge.
void Pennant(GlbBuilder& b, int material, float poleBase, float poleTop) {
  std::vector<glm::vec3> pos, nrm, wave;
  std::vector<glm::vec2> uv;
  std::vector<std::array<uint8_t, 4>> joints;
  std::vector<glm::vec4> weights;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) {
      // With the pole from 0.08 to 0.14, the rows lie at 0.09, 0.115 and 0.14.
      const float y = poleBase + 0.01f + r * 0.025f;
      pos.emplace_back(0.005f + c * 0.045f, y, 0.0f);
      nrm.emplace_back(0, 0, 1);
      uv.emplace_back(static_cast<float>(c), 1.0f - r * 0.5f);
      // These are positions in the skin's joint list, not node indices: 0 is the pole, 1 its tip.
      // The last two slots carry zero weight.
      joints.push_back({0, 1, 0, 0});
      // The tip's share grows with height, about 0.17, 0.58 and 1 for the three rows, and the pole
      // takes the rest, so the weights add up to 1.
      const float t = (y - poleBase) / (poleTop - poleBase);
      weights.emplace_back(1 - t, t, 0, 0);
      // Morph targets hold offsets, not positions. The edge by the pole stays still while the free
      // edge moves by 0.01, -0.01 and 0.01 from bottom to top.
      wave.emplace_back(0, 0, c == 1 ? (r % 2 == 0 ? 0.01f : -0.01f) : 0.0f);
    }
  std::vector<uint16_t> idx;
  for (uint16_t r = 0; r < 2; ++r) {
    // Vertices are stored two to a row, so the first quad gives 0, 1, 3 and 0, 3, 2,
    // counter-clockwise seen from +Z to agree with the normals.
    const uint16_t a = r * 2, bb = a + 1, c = a + 3, d = a + 2;
    idx.insert(idx.end(), {a, bb, c, a, c, d});
  }
  tinygltf::Primitive p;
  p.mode = TINYGLTF_MODE_TRIANGLES;
  p.material = material;
  p.attributes["POSITION"] = b.Positions(pos);
  p.attributes["NORMAL"] =
      b.Accessor(nrm, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
  p.attributes["TEXCOORD_0"] =
      b.Accessor(uv, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
  p.attributes["JOINTS_0"] =
      b.Accessor(joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
  p.attributes["WEIGHTS_0"] =
      b.Accessor(weights, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
  p.indices = b.Accessor(idx, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR,
                         TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
  p.targets.push_back({{"POSITION", b.Positions(wave)}});
  tinygltf::Mesh mesh;
  mesh.name = "PennantMesh";
  mesh.primitives.push_back(p);
  tinygltf::Value::Object extras;
  // Core glTF has no field for morph target names; by common convention they go in the mesh's
  // extras, in the order of the targets.
  extras["targetNames"] = tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(std::string("Wave"))});
  mesh.extras = tinygltf::Value(std::move(extras));
  b.model.meshes.push_back(mesh);
}

}  // namespace

std::vector<uint8_t> WritePropGlb() {
  GlbBuilder b;
  tinygltf::Model& m = b.model;
  m.asset.version = "2.0";
  m.asset.generator = "Quillora avatar-gen";
  m.extensionsUsed = {"KHR_materials_unlit"};

  tinygltf::Sampler sampler;
  sampler.magFilter = TINYGLTF_TEXTURE_FILTER_NEAREST;
  sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
  sampler.wrapS = sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
  // Must be the first sampler, because Png refers to index 0.
  m.samplers.push_back(sampler);
  const int wood = b.Png(Wood());
  const int stripes = b.Png(Stripes());

  tinygltf::Material crate;
  crate.name = "CrateWood";
  crate.pbrMetallicRoughness.baseColorFactor = {1, 1, 1, 1};
  crate.pbrMetallicRoughness.baseColorTexture.index = wood;
  crate.pbrMetallicRoughness.metallicFactor = 0.0;
  crate.pbrMetallicRoughness.roughnessFactor = 0.8;
  crate.alphaMode = "OPAQUE";
  m.materials.push_back(crate);
  tinygltf::Material cloth;
  cloth.name = "PennantCloth";
  cloth.pbrMetallicRoughness.baseColorFactor = {1, 0.95, 0.95, 1};
  cloth.pbrMetallicRoughness.baseColorTexture.index = stripes;
  cloth.doubleSided = true;
  cloth.alphaMode = "OPAQUE";
  // An empty object is enough to turn the extension on; the base colour and texture above still
  // apply.
  cloth.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object());
  m.materials.push_back(cloth);

  const float poleBase = kPropCrateSize, poleTop = kPropCrateSize + 0.06f;
  // The numbers are material indices from the order above. The calls also fix the mesh indices the
  // nodes use below: crate 0, pennant 1.
  Crate(b, 0);
  Pennant(b, 1, poleBase, poleTop);

  const int root = b.Node("Prop");
  const int crateNode = b.Node("Crate");
  m.nodes[static_cast<size_t>(crateNode)].mesh = 0;
  const int pole = b.Node("Pole", {0, poleBase, 0});
  // A child's translation is relative to its parent, so 0.06 here puts the tip at 0.14 in the
  // scene.
  const int tip = b.Node("PoleTip", {0, poleTop - poleBase, 0});
  const int pennant = b.Node("Pennant");
  m.nodes[static_cast<size_t>(pennant)].mesh = 1;
  m.nodes[static_cast<size_t>(pennant)].skin = 0;
  m.nodes[static_cast<size_t>(pole)].children = {tip};
  m.nodes[static_cast<size_t>(root)].children = {crateNode, pole, pennant};

  tinygltf::Skin skin;
  skin.name = "PennantSkin";
  skin.joints = {pole, tip};
  skin.skeleton = pole;
  std::vector<float> ibm;
  for (float y : {poleBase, poleTop}) {
    // Column-major, so the translation is in the last row as written. Each matrix undoes its
    // joint's rest position, -0.08 for the pole and -0.14 for the tip, which leaves the pennant
    // where it was modelled until a joint moves. The order must follow skin.joints.
    const float mat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -y, 0, 1};
    ibm.insert(ibm.end(), mat, mat + 16);
  }
  tinygltf::Accessor ibmAcc;
  ibmAcc.bufferView = b.View(ibm.data(), ibm.size() * sizeof(float), 0);
  ibmAcc.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
  ibmAcc.count = 2;
  ibmAcc.type = TINYGLTF_TYPE_MAT4;
  m.accessors.push_back(ibmAcc);
  skin.inverseBindMatrices = static_cast<int>(m.accessors.size() - 1);
  m.skins.push_back(skin);

  tinygltf::Scene scene;
  scene.name = "Scene";
  scene.nodes = {root};
  m.scenes.push_back(scene);
  m.defaultScene = 0;

  tinygltf::Buffer buffer;
  // This empties b.bin, so every View call has to come before it.
  buffer.data = std::move(b.bin);
  while (buffer.data.size() % 4) buffer.data.push_back(0);
  m.buffers.push_back(std::move(buffer));

  tinygltf::TinyGLTF writer;
  std::ostringstream os;
  // The last two arguments turn off pretty printing and select binary GLB output.
  if (!writer.WriteGltfSceneToStream(&m, os, false, true))
    throw std::runtime_error("tinygltf could not write the prop");
  const std::string s = os.str();
  return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace avatargen
