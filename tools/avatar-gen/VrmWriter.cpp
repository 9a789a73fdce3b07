/*
 * Turns an avatar held in memory into the bytes of a VRM 0.x file, and takes GLB files apart and
 * puts them together again. WriteVrm fills a glTF model in a fixed order (images, materials,
 * nodes, skin, meshes, then the VRM extension) while Builder gathers all binary data in one
 * buffer. The parts refer to each other by index, so that order is part of the format: image i is
 * also texture i, and bone i is node i + 1. SplitGlb and JoinGlb work on finished bytes and do not
 * need the avatar.
 */
#include "tools/avatar-gen/VrmWriter.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <tiny_gltf.h>

#include "engine/vrm/HumanBodyBones.h"

namespace avatargen {
namespace {

// Converts recursively to the value type that tinygltf stores for extensions. Integers must be
// tested before general numbers, since is_number also holds for them and indices would become
// doubles. Integers are narrowed to int, and null becomes an empty value.
tinygltf::Value ToValue(const nlohmann::json& j) {
  if (j.is_object()) {
    tinygltf::Value::Object o;
    for (auto it = j.begin(); it != j.end(); ++it) o[it.key()] = ToValue(it.value());
    return tinygltf::Value(std::move(o));
  }
  if (j.is_array()) {
    tinygltf::Value::Array a;
    for (const auto& e : j) a.push_back(ToValue(e));
    return tinygltf::Value(std::move(a));
  }
  if (j.is_boolean()) return tinygltf::Value(j.get<bool>());
  if (j.is_number_integer()) return tinygltf::Value(j.get<int>());
  if (j.is_number()) return tinygltf::Value(j.get<double>());
  if (j.is_string()) return tinygltf::Value(j.get<std::string>());
  return tinygltf::Value();
}

// Collects the model and its single binary buffer side by side. The methods return the index of
// what they added, and callers store that index in the model; entries are not removed or
// reordered, so it stays valid.
class Builder {
 public:
  tinygltf::Model model;
  std::vector<uint8_t> bin;

  // Pads before appending, so that each view starts on a multiple of 4, as float and 32-bit index
  // accessors need. With 10 bytes in the buffer, two zeros are added and the view starts at 12.
  // The padding is not counted in any view's length. A target of 0 means none, for data that is
  // not vertices or indices.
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

  // The accessor starts at the beginning of its view, as no offset is set. A view of -1 makes an
  // accessor without data, which glTF reads as all zeros.
  int Accessor(int view, int componentType, size_t count, int type, bool normalized = false) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = componentType;
    a.count = count;
    a.type = type;
    a.normalized = normalized;
    model.accessors.push_back(a);
    return static_cast<int>(model.accessors.size() - 1);
  }

  // Also records the smallest and largest component values, which glTF requires for POSITION. With
  // allZero, v supplies just the element count; its contents are not looked at and no bytes are
  // written.
  int Vec3(const std::vector<glm::vec3>& v, bool allZero = false) {
    const int view = allZero ? -1 : View(v.data(), v.size() * sizeof(glm::vec3), TINYGLTF_TARGET_ARRAY_BUFFER);
    const int acc = Accessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, v.size(), TINYGLTF_TYPE_VEC3);
    glm::vec3 lo(allZero ? 0.0f : 1e30f), hi(allZero ? 0.0f : -1e30f);
    if (!allZero)
      for (const auto& p : v) lo = glm::min(lo, p), hi = glm::max(hi, p);
    model.accessors[acc].minValues = {lo.x, lo.y, lo.z};
    model.accessors[acc].maxValues = {hi.x, hi.y, hi.z};
    return acc;
  }
};

// Builds the VRM 0.x material entry that accompanies the plain glTF material of the same index. A
// negative texture index leaves the texture properties empty; otherwise the lit and the shaded
// side use the same picture and differ by their colours.
nlohmann::json MToon(const MaterialDef& m, int texture) {
  using nlohmann::json;
  const bool cullOff = m.doubleSided;
  json f = {{"_Cutoff", 0.5},
            {"_BumpScale", 1.0},
            {"_ReceiveShadowRate", 1.0},
            {"_ShadingGradeRate", 1.0},
            {"_ShadeShift", -0.1},
            {"_ShadeToony", 0.9},
            {"_LightColorAttenuation", 0.0},
            {"_IndirectLightIntensity", 0.1},
            {"_RimLightingMix", 0.0},
            {"_RimFresnelPower", 1.0},
            {"_RimLift", 0.0},
            {"_OutlineWidth", 0.08},
            {"_OutlineScaledMaxDistance", 1.0},
            {"_OutlineLightingMix", 1.0},
            {"_DebugMode", 0},
            {"_BlendMode", 0},
            {"_OutlineWidthMode", 1},
            {"_OutlineColorMode", 0},
            {"_CullMode", cullOff ? 0 : 2},
            {"_OutlineCullMode", 1},
            {"_SrcBlend", 1},
            {"_DstBlend", 0},
            {"_ZWrite", 1},
            {"_MToonVersion", 38}};
  json v = {{"_Color", {m.color.r, m.color.g, m.color.b, m.color.a}},
            {"_ShadeColor", {m.shade.r, m.shade.g, m.shade.b, m.shade.a}},
            {"_MainTex", {0, 0, 1, 1}},
            {"_ShadeTexture", {0, 0, 1, 1}},
            {"_EmissionColor", {0, 0, 0, 1}},
            {"_RimColor", {0, 0, 0, 1}},
            {"_OutlineColor", {0.25, 0.18, 0.2, 1}}};
  json t = json::object();
  if (texture >= 0) t = {{"_MainTex", texture}, {"_ShadeTexture", texture}};
  return {{"name", m.name},
          {"shader", "VRM/MToon"},
          {"renderQueue", 2000},
          {"floatProperties", f},
          {"vectorProperties", v},
          {"textureProperties", t},
          {"keywordMap", json::object()},
          {"tagMap", {{"RenderType", "Opaque"}}}};
}

}  // namespace

// pngs must hold at least as many entries as the avatar has images, in the same order. Throws
// std::runtime_error if tinygltf cannot write the model.
std::vector<uint8_t> WriteVrm(const Avatar& a, const MetaDef& meta, const std::vector<std::vector<uint8_t>>& pngs) {
  using nlohmann::json;
  Builder b;
  tinygltf::Model& m = b.model;
  m.asset.version = "2.0";
  m.asset.generator = "Quillora avatar-gen";
  m.extensionsUsed = {"VRM", "KHR_materials_unlit"};

  // Images, one texture each, one shared sampler.
  tinygltf::Sampler sampler;
  sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
  sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
  sampler.wrapS = sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
  m.samplers.push_back(sampler);
  for (size_t i = 0; i < a.images.size(); ++i) {
    tinygltf::Image img;
    img.name = a.images[i].name;
    img.mimeType = "image/png";
    // Image bytes are neither vertices nor indices, so the view gets no target.
    img.bufferView = b.View(pngs[i].data(), pngs[i].size(), 0);
    m.bufferViews.back().target = 0;
    m.images.push_back(img);
    tinygltf::Texture tex;
    tex.source = static_cast<int>(i);
    tex.sampler = 0;
    m.textures.push_back(tex);
  }
  json materialProperties = json::array();
  for (const MaterialDef& md : a.materials) {
    tinygltf::Material mat;
    mat.name = md.name;
    mat.pbrMetallicRoughness.baseColorFactor = {md.color.r, md.color.g, md.color.b, md.color.a};
    // An image index serves as a texture index here, which holds because the loop above adds
    // exactly one texture per image. The thumbnail entry in the VRM meta relies on the same rule.
    mat.pbrMetallicRoughness.baseColorTexture.index = md.image;
    mat.pbrMetallicRoughness.metallicFactor = 0.0;
    mat.pbrMetallicRoughness.roughnessFactor = 1.0;
    mat.doubleSided = md.doubleSided;
    mat.alphaMode = "OPAQUE";
    // The extension has no settings of its own; its presence alone marks the material as unlit, so
    // the object stays empty.
    mat.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object());
    m.materials.push_back(mat);
    materialProperties.push_back(MToon(md, md.image));
  }

  // Nodes: 0 is the root, bones follow in skeleton order, then one node per mesh.
  tinygltf::Node root;
  root.name = "Root";
  // The vector keeps a copy, so children are added later through m.nodes[0] and not through this
  // local.
  m.nodes.push_back(root);
  for (size_t i = 0; i < a.bones.size(); ++i) {
    const Bone& bone = a.bones[i];
    tinygltf::Node n;
    n.name = bone.node;
    const glm::vec3 parentWorld = bone.parent >= 0 ? a.bones[bone.parent].world : glm::vec3(0);
    const glm::quat parentRot = bone.parent >= 0 ? a.bones[bone.parent].rotation : glm::quat(1, 0, 0, 0);
    // Bones store world positions and rotations, while glTF wants them relative to the parent. The
    // offset is therefore turned into the parent's axes: with an unturned parent at (0, 1, 0), a
    // bone at (0, 1.5, 0) gets the translation (0, 0.5, 0).
    const glm::vec3 t = glm::inverse(parentRot) * (bone.world - parentWorld);
    n.translation = {t.x, t.y, t.z};
    const glm::quat r = glm::normalize(glm::inverse(parentRot) * bone.rotation);
    // A node without a rotation has the identity, so near-identity ones are left out. The absolute
    // value is used because q and -q are the same rotation.
    if (std::fabs(r.w) < 1.0f - 1e-7f) n.rotation = {r.x, r.y, r.z, r.w};
    m.nodes.push_back(n);
    // The parent's node must already exist, so in a.bones a parent has to come before its
    // children. Bones without a parent hang under the root.
    m.nodes[bone.parent >= 0 ? bone.parent + 1 : 0].children.push_back(static_cast<int>(i + 1));
  }
  std::vector<float> ibm;
  tinygltf::Skin skin;
  skin.name = "Skin";
  for (size_t i = 0; i < a.bones.size(); ++i) {
    // Joint numbers in the vertices are positions in this list. Adding all bones in skeleton order
    // makes joint k the same as bone k.
    skin.joints.push_back(static_cast<int>(i + 1));
    const glm::vec3 w = a.bones[i].world;
    // The inverse of the rest world matrix (column-major, as glTF stores it).
    const glm::mat3 rt = glm::transpose(glm::mat3_cast(a.bones[i].rotation));
    // For a rotation R and position w, the inverse is R transposed with the translation -(R
    // transposed * w). An unturned bone at (0, 1, 0) gives (0, -1, 0). This holds for bones
    // without scale, which is all that the nodes above carry.
    const glm::vec3 tr = -(rt * w);
    const float mat[16] = {rt[0][0], rt[0][1], rt[0][2], 0, rt[1][0], rt[1][1], rt[1][2], 0,
                           rt[2][0], rt[2][1], rt[2][2], 0, tr.x,     tr.y,     tr.z,     1};
    ibm.insert(ibm.end(), mat, mat + 16);
  }
  // Node 1 is the first bone. glTF expects a common root of the joints here, so bone 0 has to be
  // the ancestor of all the others.
  skin.skeleton = 1;
  // The count is in matrices, not floats: 16 floats or 64 bytes per bone.
  skin.inverseBindMatrices = b.Accessor(b.View(ibm.data(), ibm.size() * 4, 0), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                        a.bones.size(), TINYGLTF_TYPE_MAT4);
  m.skins.push_back(skin);

  for (size_t mi = 0; mi < a.meshes.size(); ++mi) {
    const MeshPart& part = a.meshes[mi];
    tinygltf::Mesh mesh;
    mesh.name = part.name;
    for (const Primitive& p : part.primitives) {
      tinygltf::Primitive prim;
      prim.mode = TINYGLTF_MODE_TRIANGLES;
      prim.material = p.material;
      const size_t n = p.vertices.size();
      // glTF reads these as separate tightly packed arrays, so the vertex struct is taken apart.
      // The byte sizes below follow from the element types: 12 for a vec3, 8 for a vec2 or four
      // 16-bit joints, 16 for the weights.
      std::vector<glm::vec3> pos(n), nrm(n);
      std::vector<glm::vec2> uv(n);
      std::vector<uint16_t> joints(n * 4);
      std::vector<glm::vec4> weights(n);
      for (size_t i = 0; i < n; ++i) {
        pos[i] = p.vertices[i].position;
        nrm[i] = p.vertices[i].normal;
        uv[i] = p.vertices[i].uv;
        for (int k = 0; k < 4; ++k) joints[i * 4 + k] = p.vertices[i].joints[k];
        weights[i] = p.vertices[i].weights;
      }
      prim.attributes["POSITION"] = b.Vec3(pos);
      prim.attributes["NORMAL"] = b.Accessor(b.View(nrm.data(), n * 12, TINYGLTF_TARGET_ARRAY_BUFFER),
                                             TINYGLTF_COMPONENT_TYPE_FLOAT, n, TINYGLTF_TYPE_VEC3);
      prim.attributes["TEXCOORD_0"] = b.Accessor(b.View(uv.data(), n * 8, TINYGLTF_TARGET_ARRAY_BUFFER),
                                                 TINYGLTF_COMPONENT_TYPE_FLOAT, n, TINYGLTF_TYPE_VEC2);
      prim.attributes["JOINTS_0"] = b.Accessor(b.View(joints.data(), n * 8, TINYGLTF_TARGET_ARRAY_BUFFER),
                                               TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, n, TINYGLTF_TYPE_VEC4);
      prim.attributes["WEIGHTS_0"] = b.Accessor(b.View(weights.data(), n * 16, TINYGLTF_TARGET_ARRAY_BUFFER),
                                                TINYGLTF_COMPONENT_TYPE_FLOAT, n, TINYGLTF_TYPE_VEC4);
      // With 65535 vertices the highest index is 65534. The value 65535 itself is barred by glTF
      // for 16-bit indices, as it can mean a primitive restart, so one vertex more switches to 32
      // bits.
      if (n <= 65535) {
        std::vector<uint16_t> idx(p.indices.begin(), p.indices.end());
        prim.indices = b.Accessor(b.View(idx.data(), idx.size() * 2, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                                  TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, idx.size(), TINYGLTF_TYPE_SCALAR);
      } else {
        prim.indices = b.Accessor(b.View(p.indices.data(), p.indices.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                                  TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, p.indices.size(), TINYGLTF_TYPE_SCALAR);
      }
      for (const auto& deltas : p.morphs) {
        // A target that moves nothing is an accessor without buffer view: all zeros, no bytes.
        const bool zero = deltas.empty();
        std::map<std::string, int> target;
        // A non-empty list needs one delta per vertex, because its own length becomes the
        // accessor's count and glTF wants that equal to the base mesh's. The order of the targets
        // must match targetNames, since the expressions below refer to them by position.
        target["POSITION"] = zero ? b.Vec3(std::vector<glm::vec3>(n), true) : b.Vec3(deltas);
        prim.targets.push_back(target);
      }
      mesh.primitives.push_back(prim);
    }
    // glTF itself has no names for morph targets; by common convention importers look for them in
    // the mesh's extras.
    if (!part.targetNames.empty()) {
      tinygltf::Value::Array names;
      for (const auto& t : part.targetNames) names.emplace_back(t);
      tinygltf::Value::Object extras;
      extras["targetNames"] = tinygltf::Value(std::move(names));
      mesh.extras = tinygltf::Value(std::move(extras));
    }
    m.meshes.push_back(mesh);
    tinygltf::Node node;
    node.name = part.name;
    node.mesh = static_cast<int>(mi);
    node.skin = 0;
    m.nodes.push_back(node);
    // Mesh nodes hang under the root beside the skeleton, not under a bone. The skin places their
    // vertices.
    m.nodes[0].children.push_back(static_cast<int>(m.nodes.size() - 1));
  }
  tinygltf::Scene scene;
  scene.name = "Scene";
  scene.nodes = {0};
  m.scenes.push_back(scene);
  m.defaultScene = 0;

  // The VRM 0.x extension.
  json humanBones = json::array();
  // Bones with a negative human value are plain nodes to the humanoid: they stay in the skin but
  // get no entry here.
  for (size_t i = 0; i < a.bones.size(); ++i)
    if (a.bones[i].human >= 0)
      humanBones.push_back(
          {{"bone", std::string(engine::VrmHumanBoneName(static_cast<engine::HumanBodyBones>(a.bones[i].human)))},
           {"node", static_cast<int>(i + 1)},
           {"useDefaultValues", true}});
  const int headNode = a.boneIndex(static_cast<int>(engine::HumanBodyBones::Head)) + 1;
  json groups = json::array();
  if (a.faceMesh >= 0) {
    const MeshPart& face = a.meshes[a.faceMesh];
    for (size_t t = 0; t < face.targetNames.size(); ++t) {
      // The preset name is the target's name in lower case, so "Joy" gives "joy". Target names
      // therefore have to be spelled like the VRM presets.
      std::string preset = face.targetNames[t];
      for (char& c : preset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // One expression per target, driving that target alone. VRM 0.x gives bind weights in
      // percent, so 100 is the full morph, and "mesh" is an index into the meshes, not the nodes.
      groups.push_back(
          {{"name", face.targetNames[t]},
           {"presetName", preset},
           {"binds", json::array({{{"mesh", a.faceMesh}, {"index", static_cast<int>(t)}, {"weight", 100}}})},
           {"materialValues", json::array()},
           {"isBinary", false}});
    }
  }
  json meshAnnotations = json::array();
  for (size_t mi = 0; mi < a.meshes.size(); ++mi)
    meshAnnotations.push_back({{"mesh", static_cast<int>(mi)}, {"firstPersonFlag", "Auto"}});
  // Two keys of time, value and in and out slope, which form a straight line from (0, 0) to (1,
  // 1). The eyes turn by yRange when the target is 90 degrees away, so with 8 a target at 45
  // degrees turns them by 4.
  auto curve = [](double yRange) {
    return json{{"curve", {0, 0, 0, 1, 1, 1, 1, 0}}, {"xRange", 90}, {"yRange", yRange}};
  };
  // The key names must stay exactly as they are, "Ussage" included, because VRM 0.x spells them
  // so.
  json vrm = {{"exporterVersion", "Quillora avatar-gen 1.0"},
              {"specVersion", "0.0"},
              {"meta",
               {{"title", meta.title},
                {"version", meta.version},
                {"author", meta.author},
                {"contactInformation", meta.contactInformation},
                {"reference", meta.reference},
                {"texture", a.thumbnailImage},
                {"allowedUserName", meta.allowedUserName},
                {"violentUssageName", meta.violentUssageName},
                {"sexualUssageName", meta.sexualUssageName},
                {"commercialUssageName", meta.commercialUssageName},
                {"otherPermissionUrl", meta.otherPermissionUrl},
                {"licenseName", meta.licenseName},
                {"otherLicenseUrl", meta.otherLicenseUrl}}},
              {"humanoid",
               {{"humanBones", humanBones},
                {"armStretch", 0.05},
                {"legStretch", 0.05},
                {"upperArmTwist", 0.5},
                {"lowerArmTwist", 0.5},
                {"upperLegTwist", 0.5},
                {"lowerLegTwist", 0.5},
                {"feetSpacing", 0},
                {"hasTranslationDoF", false}}},
              {"firstPerson",
               {{"firstPersonBone", headNode},
                {"firstPersonBoneOffset", {{"x", 0}, {"y", 0.06}, {"z", 0}}},
                {"meshAnnotations", meshAnnotations},
                {"lookAtTypeName", "Bone"},
                {"lookAtHorizontalInner", curve(8)},
                {"lookAtHorizontalOuter", curve(12)},
                {"lookAtVerticalDown", curve(10)},
                {"lookAtVerticalUp", curve(10)}}},
              {"blendShapeMaster", {{"blendShapeGroups", groups}}},
              {"secondaryAnimation", {{"boneGroups", json::array()}, {"colliderGroups", json::array()}}},
              {"materialProperties", materialProperties}};
  m.extensions["VRM"] = ToValue(vrm);

  tinygltf::Buffer buffer;
  // Moves the collected bytes out, so it has to come after the last call to View; the offsets
  // stored in the views stay valid.
  buffer.data = std::move(b.bin);
  while (buffer.data.size() % 4) buffer.data.push_back(0);
  m.buffers.push_back(std::move(buffer));

  tinygltf::TinyGLTF writer;
  std::ostringstream os;
  // The last two arguments turn pretty printing off and the binary GLB form on.
  if (!writer.WriteGltfSceneToStream(&m, os, false, true))
    throw std::runtime_error("tinygltf could not write the model");
  const std::string s = os.str();
  return std::vector<uint8_t>(s.begin(), s.end());
}

namespace {
// Copies with memcpy because the offset need not be aligned. The bytes are taken in the machine's
// own order, which matches GLB on little-endian machines. The four bytes at the offset must exist.
uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
// Writes the lowest byte first on any machine, as GLB requires.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

// Expects a well-formed GLB whose first chunk is the JSON. The file header takes 12 bytes and a
// chunk header 8, so the JSON starts at byte 20. With 1000 bytes of JSON, the second length is at
// 1020 and its data at 1028. Without a second chunk the binary part stays empty.
Glb SplitGlb(const std::vector<uint8_t>& bytes) {
  Glb g;
  const uint32_t jsonLen = Read32(bytes, 12);
  g.json = nlohmann::json::parse(bytes.begin() + 20, bytes.begin() + 20 + jsonLen);
  const size_t binAt = 20 + jsonLen;
  if (binAt + 8 <= bytes.size()) {
    const uint32_t binLen = Read32(bytes, binAt);
    g.bin.assign(bytes.begin() + binAt + 8, bytes.begin() + binAt + 8 + binLen);
  }
  return g;
}

// Recomputes the chunk lengths and the total but writes the JSON's contents as given, so a caller
// who resizes the binary part has to adjust the buffer's byteLength as well.
std::vector<uint8_t> JoinGlb(const Glb& g) {
  // Chunks must end on a multiple of 4. JSON is filled with spaces, which parsers skip, and binary
  // data with zeros.
  std::string json = g.json.dump();
  while (json.size() % 4) json.push_back(' ');
  std::vector<uint8_t> bin = g.bin;
  while (bin.size() % 4) bin.push_back(0);
  std::vector<uint8_t> out;
  Put32(out, 0x46546C67u);
  Put32(out, 2);
  // The total covers the file header and both chunk headers: 100 bytes of JSON and 40 of binary
  // give 12 + 8 + 100 + 8 + 40 = 168. An empty binary part gets no chunk.
  Put32(out, static_cast<uint32_t>(12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size())));
  Put32(out, static_cast<uint32_t>(json.size()));
  Put32(out, 0x4E4F534Au);
  out.insert(out.end(), json.begin(), json.end());
  if (!bin.empty()) {
    Put32(out, static_cast<uint32_t>(bin.size()));
    Put32(out, 0x004E4942u);
    out.insert(out.end(), bin.begin(), bin.end());
  }
  return out;
}

}  // namespace avatargen
