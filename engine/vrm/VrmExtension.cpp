/*
 * Reads the VRM 0.x extension from glTF JSON into plain structs and throws VrmFormatException at
 * the first value it refuses. Small typed getters handle absent and mistyped values, the section
 * readers build on them, and ReadVrm runs the sections in turn. Node, mesh, morph target and
 * texture indices are checked against the model while reading, so users of the result need not
 * repeat that, though -1 still stands for none in optional fields. ReadVrmMeta reads the meta
 * section alone.
 */
#include "engine/vrm/VrmExtension.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/platform/JsonReader.h"

namespace engine::vrm {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& message) { throw VrmFormatException(message); }

// Gives null for an absent key, for a JSON null and for a parent that is not an object, so the
// getters below treat all three as not set. The pointer refers into o and lives no longer than it.
const json* Child(const json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it == o.end() || it->is_null() ? nullptr : &*it;
}

// Absent gives an empty string, but a value of another type is an error; where names the place in
// the message.
std::string String(const json& o, const char* key, const std::string& where) {
  const json* v = Child(o, key);
  if (!v) return {};
  if (!v->is_string()) Fail(fmt::format("{}: {} is not a string", where, key));
  return v->get<std::string>();
}

double Number(const json& o, const char* key, double fallback, const std::string& where) {
  const json* v = Child(o, key);
  if (!v) return fallback;
  if (!v->is_number()) Fail(fmt::format("{}: {} is not a number", where, key));
  return v->get<double>();
}

// Returns -1 for an absent key as well as for an explicit -1, so a caller that needs a real index
// must test for it. A value such as 3.0 is a float to the parser and fails. The range is tested at
// 64 bits before narrowing, so 4294967296 fails instead of turning into 0.
int Index(const json& o, const char* key, const std::string& where) {
  const json* v = Child(o, key);
  if (!v) return -1;
  if (!v->is_number_integer() || v->get<int64_t>() < -1 || v->get<int64_t>() > INT32_MAX)
    Fail(fmt::format("{}: {} is not an index", where, key));
  return v->get<int>();
}

bool Bool(const json& o, const char* key, bool fallback, const std::string& where) {
  const json* v = Child(o, key);
  if (!v) return fallback;
  if (!v->is_boolean()) Fail(fmt::format("{}: {} is not a boolean", where, key));
  return v->get<bool>();
}

// The shared empty array lets callers loop without a null test. Otherwise the reference points
// into the document, which must outlive it.
const json& Array(const json& o, const char* key, const std::string& where) {
  static const json empty = json::array();
  const json* v = Child(o, key);
  if (!v) return empty;
  if (!v->is_array()) Fail(fmt::format("{}: {} is not an array", where, key));
  return *v;
}

const json& Object(const json& o, const char* key, const std::string& where) {
  static const json empty = json::object();
  const json* v = Child(o, key);
  if (!v) return empty;
  if (!v->is_object()) Fail(fmt::format("{}: {} is not an object", where, key));
  return *v;
}

// A file carrying both extensions is read as 0.x; the 1.0 message appears only when VRM itself is
// absent or null.
const json& VrmRoot(const json& doc) {
  const json* ext = Child(doc, "extensions");
  const json* vrm = ext ? Child(*ext, "VRM") : nullptr;
  if (!vrm && ext && Child(*ext, "VRMC_vrm")) Fail("VRM 1.0 is not supported");
  if (!vrm) Fail("not a VRM 0.x model: extensions.VRM is missing");
  if (!vrm->is_object()) Fail("VRM: extensions.VRM is not an object");
  return *vrm;
}

// textureCount is passed in rather than a model, so that the meta can be read from bare JSON too.
// Unrecognised allowedUserName and licenseName values are not errors: the fields keep the defaults
// of the struct.
VRMMetaObject ReadMeta(const json& vrm, size_t textureCount) {
  const std::string where = "VRM meta";
  const json& m = Object(vrm, "meta", "VRM");
  VRMMetaObject meta;
  meta.title = String(m, "title", where);
  meta.version = String(m, "version", where);
  meta.author = String(m, "author", where);
  meta.contactInformation = String(m, "contactInformation", where);
  meta.reference = String(m, "reference", where);
  meta.texture = Index(m, "texture", where);
  // With 3 textures, 0 to 2 are valid and -1 means no thumbnail.
  if (meta.texture >= 0 && static_cast<size_t>(meta.texture) >= textureCount)
    Fail(fmt::format("{}: thumbnail texture {} does not exist", where, meta.texture));
  const std::string allowed = String(m, "allowedUserName", where);
  if (allowed == "Everyone")
    meta.allowedUser = AllowedUser::Everyone;
  else if (allowed == "ExplicitlyLicensedPerson")
    meta.allowedUser = AllowedUser::ExplicitlyLicensedPerson;
  // Permission is given only by the exact word Allow; an absent or misspelt value counts as
  // Disallow. The double s in the keys below is the format's own spelling and must stay.
  auto usage = [&](const char* key) {
    return String(m, key, where) == "Allow" ? UssageLicense::Allow : UssageLicense::Disallow;
  };
  meta.violentUssage = usage("violentUssageName");
  meta.sexualUssage = usage("sexualUssageName");
  meta.commercialUssage = usage("commercialUssageName");
  meta.otherPermissionUrl = String(m, "otherPermissionUrl", where);
  static const char* kLicenses[] = {"Redistribution_Prohibited",
                                    "CC0",
                                    "CC_BY",
                                    "CC_BY_NC",
                                    "CC_BY_SA",
                                    "CC_BY_NC_SA",
                                    "CC_BY_ND",
                                    "CC_BY_NC_ND",
                                    "Other"};
  const std::string licence = String(m, "licenseName", where);
  // The position in the table is the enum value, so CC_BY becomes 2; the table and LicenseType
  // must keep the same order.
  for (int i = 0; i < 9; ++i)
    if (licence == kLicenses[i]) meta.licenseType = static_cast<LicenseType>(i);
  meta.otherLicenseUrl = String(m, "otherLicenseUrl", where);
  return meta;
}

// Stands in for the model's texture count when only the JSON was parsed. Anything but an array
// counts as 0, which makes every thumbnail index out of range.
size_t JsonArraySize(const json& doc, const char* key) {
  const json* v = Child(doc, key);
  return v && v->is_array() ? v->size() : 0;
}

// Unlike the other sections this one must be present. The result maps each bone to at most one
// node and each node to at most one bone.
VrmHumanoid ReadHumanoid(const json& vrm, size_t nodeCount) {
  const json* h = Child(vrm, "humanoid");
  if (!h) Fail("VRM humanoid is missing");
  if (!h->is_object()) Fail("VRM humanoid is not an object");
  const std::string where = "VRM humanoid";
  VrmHumanoid out;
  // The reverse map, node to bone, with -1 for a node not taken yet. If hips and spine both name
  // node 4, the second finds it taken and the error can name both bones.
  std::vector<int> owner(nodeCount, -1);
  const json& bones = Array(*h, "humanBones", where);
  for (size_t i = 0; i < bones.size(); ++i) {
    const std::string w = fmt::format("{} bone {}", where, i);
    if (!bones[i].is_object()) Fail(fmt::format("{}: not an object", w));
    const std::string name = String(bones[i], "bone", w);
    const int node = Index(bones[i], "node", w);
    // An unknown name is skipped before its node is range checked, so an extra bone does not
    // refuse the model.
    const auto bone = HumanBoneFromVrmName(name);
    if (!bone) {
      Debug::LogWarning(fmt::format("{}: unknown bone name \"{}\" ignored", where, name));
      continue;
    }
    if (node < 0 || static_cast<size_t>(node) >= nodeCount)
      Fail(fmt::format("{}: bone {} refers to node {}, which does not exist", where, name, node));
    auto& slot = out.boneNodes[static_cast<size_t>(*bone)];
    if (slot != -1) Fail(fmt::format("{}: bone {} is listed twice", where, name));
    if (owner[static_cast<size_t>(node)] != -1)
      Fail(fmt::format("{}: node {} is both {} and {}", where, node,
                       kVrmHumanBoneNames[static_cast<size_t>(owner[static_cast<size_t>(node)])], name));
    slot = node;
    owner[static_cast<size_t>(node)] = static_cast<int>(*bone);
  }
  // The bones every humanoid avatar needs.
  static const HumanBodyBones kRequired[] = {
      HumanBodyBones::Hips,          HumanBodyBones::Spine,         HumanBodyBones::Head,
      HumanBodyBones::LeftUpperLeg,  HumanBodyBones::LeftLowerLeg,  HumanBodyBones::LeftFoot,
      HumanBodyBones::RightUpperLeg, HumanBodyBones::RightLowerLeg, HumanBodyBones::RightFoot,
      HumanBodyBones::LeftUpperArm,  HumanBodyBones::LeftLowerArm,  HumanBodyBones::LeftHand,
      HumanBodyBones::RightUpperArm, HumanBodyBones::RightLowerArm, HumanBodyBones::RightHand};
  // Checked after the loop because the file may list bones in any order.
  for (HumanBodyBones b : kRequired)
    if (out.NodeOf(b) < 0) Fail(fmt::format("{}: required bone {} is missing", where, VrmHumanBoneName(b)));
  // The struct's own value is passed as the fallback, so an absent setting keeps its default.
  out.armStretch = static_cast<float>(Number(*h, "armStretch", out.armStretch, where));
  out.legStretch = static_cast<float>(Number(*h, "legStretch", out.legStretch, where));
  out.upperArmTwist = static_cast<float>(Number(*h, "upperArmTwist", out.upperArmTwist, where));
  out.lowerArmTwist = static_cast<float>(Number(*h, "lowerArmTwist", out.lowerArmTwist, where));
  out.upperLegTwist = static_cast<float>(Number(*h, "upperLegTwist", out.upperLegTwist, where));
  out.lowerLegTwist = static_cast<float>(Number(*h, "lowerLegTwist", out.lowerLegTwist, where));
  out.feetSpacing = static_cast<float>(Number(*h, "feetSpacing", out.feetSpacing, where));
  out.hasTranslationDoF = Bool(*h, "hasTranslationDoF", false, where);
  return out;
}

// Keeps the file's order and sets no length; an empty array gives an empty vector.
std::vector<float> Floats(const json& a, const std::string& where) {
  std::vector<float> out;
  for (const auto& v : a) {
    if (!v.is_number()) Fail(fmt::format("{}: a value is not a number", where));
    out.push_back(v.get<float>());
  }
  return out;
}

// Both indices of each bind are checked here, as a wrong one would reach past the model's meshes
// or a mesh's morph targets.
std::vector<VrmBlendShapeGroup> ReadBlendShapes(const json& vrm, const tinygltf::Model& model) {
  std::vector<VrmBlendShapeGroup> out;
  const json& master = Object(vrm, "blendShapeMaster", "VRM");
  const json& groups = Array(master, "blendShapeGroups", "VRM blendShapeMaster");
  for (size_t i = 0; i < groups.size(); ++i) {
    const std::string where = fmt::format("VRM blend shape group {}", i);
    if (!groups[i].is_object()) Fail(fmt::format("{}: not an object", where));
    VrmBlendShapeGroup g;
    g.name = String(groups[i], "name", where);
    g.presetName = String(groups[i], "presetName", where);
    // An unrecognised preset becomes Unknown, while presetName keeps the text from the file.
    g.preset = BlendShapePresetFromName(g.presetName);
    g.isBinary = Bool(groups[i], "isBinary", false, where);
    const json& binds = Array(groups[i], "binds", where);
    for (size_t k = 0; k < binds.size(); ++k) {
      const std::string w = fmt::format("{} ({}) bind {}", where, g.name, k);
      VrmBlendShapeBind b;
      b.mesh = Index(binds[k], "mesh", w);
      b.index = Index(binds[k], "index", w);
      // Weights in this format run from 0 to 100, so an absent one means the full shape.
      b.weight = static_cast<float>(Number(binds[k], "weight", 100.0, w));
      if (b.mesh < 0 || static_cast<size_t>(b.mesh) >= model.meshes.size())
        Fail(fmt::format("{}: mesh {} does not exist", w, b.mesh));
      const auto& prims = model.meshes[static_cast<size_t>(b.mesh)].primitives;
      // glTF requires all primitives of a mesh to have the same number of morph targets, so the
      // first one speaks for the mesh. With 3 targets, index 2 is the last valid one.
      const size_t targets = prims.empty() ? 0 : prims[0].targets.size();
      if (b.index < 0 || static_cast<size_t>(b.index) >= targets)
        Fail(fmt::format("{}: morph target {} exceeds the {} targets of mesh {}", w, b.index, targets, b.mesh));
      g.binds.push_back(b);
    }
    const json& values = Array(groups[i], "materialValues", where);
    // The names are not matched against the model's materials here, so whoever applies these
    // values has to expect a name that finds nothing.
    for (size_t k = 0; k < values.size(); ++k) {
      const std::string w = fmt::format("{} ({}) material value {}", where, g.name, k);
      VrmMaterialValueBind mv;
      mv.materialName = String(values[k], "materialName", w);
      mv.propertyName = String(values[k], "propertyName", w);
      mv.targetValue = Floats(Array(values[k], "targetValue", w), w);
      g.materialValues.push_back(std::move(mv));
    }
    out.push_back(std::move(g));
  }
  return out;
}

// An absent curve section is read as an empty object and yields the default ranges with no points,
// which CurveMapper treats as a straight line.
VrmCurveMapper ReadCurve(const json& fp, const char* key) {
  const std::string where = fmt::format("VRM firstPerson {}", key);
  const json& c = Object(fp, key, "VRM firstPerson");
  VrmCurveMapper m;
  m.curve = Floats(Array(c, "curve", where), where);
  m.xRange = static_cast<float>(Number(c, "xRange", m.xRange, where));
  m.yRange = static_cast<float>(Number(c, "yRange", m.yRange, where));
  return m;
}

VrmFirstPerson ReadFirstPerson(const json& vrm, const tinygltf::Model& model) {
  const std::string where = "VRM firstPerson";
  const json& fp = Object(vrm, "firstPerson", "VRM");
  VrmFirstPerson out;
  // May stay -1, since the first person bone is optional; only an index past the node list fails.
  out.firstPersonBone = Index(fp, "firstPersonBone", where);
  if (out.firstPersonBone >= 0 && static_cast<size_t>(out.firstPersonBone) >= model.nodes.size())
    Fail(fmt::format("{}: firstPersonBone {} does not exist", where, out.firstPersonBone));
  const json& off = Object(fp, "firstPersonBoneOffset", where);
  out.firstPersonBoneOffset = {Number(off, "x", 0, where), Number(off, "y", 0, where), Number(off, "z", 0, where)};
  const json& ann = Array(fp, "meshAnnotations", where);
  for (const auto& a : ann) {
    VrmMeshAnnotation m{Index(a, "mesh", where), String(a, "firstPersonFlag", where)};
    // Index lets -1 through, but an annotation without a mesh has no meaning, so here it fails as
    // well.
    if (m.mesh < 0 || static_cast<size_t>(m.mesh) >= model.meshes.size())
      Fail(fmt::format("{}: annotated mesh {} does not exist", where, m.mesh));
    out.meshAnnotations.push_back(std::move(m));
  }
  // Any text other than BlendShape, or none, selects bones.
  out.lookAtType = String(fp, "lookAtTypeName", where) == "BlendShape" ? LookAtType::BlendShape : LookAtType::Bone;
  out.lookAtHorizontalInner = ReadCurve(fp, "lookAtHorizontalInner");
  out.lookAtHorizontalOuter = ReadCurve(fp, "lookAtHorizontalOuter");
  out.lookAtVerticalDown = ReadCurve(fp, "lookAtVerticalDown");
  out.lookAtVerticalUp = ReadCurve(fp, "lookAtVerticalUp");
  return out;
}

std::vector<VrmMaterialProperty> ReadMaterialProperties(const json& vrm, const tinygltf::Model& model) {
  std::vector<VrmMaterialProperty> out;
  const json& list = Array(vrm, "materialProperties", "VRM");
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string where = fmt::format("VRM material property {}", i);
    const json& p = list[i];
    if (!p.is_object()) Fail(fmt::format("{}: not an object", where));
    VrmMaterialProperty mp;
    mp.name = String(p, "name", where);
    mp.shader = String(p, "shader", where);
    // Read as a number rather than an index, so 3000.0 is accepted too; -1 marks an absent queue.
    mp.renderQueue = static_cast<int>(Number(p, "renderQueue", -1, where));
    for (const auto& [k, v] : Object(p, "floatProperties", where).items()) {
      if (!v.is_number()) Fail(fmt::format("{}: float property {} is not a number", where, k));
      mp.floatProperties[k] = v.get<float>();
    }
    for (const auto& [k, v] : Object(p, "vectorProperties", where).items()) {
      if (!v.is_array()) Fail(fmt::format("{}: vector property {} is not an array", where, k));
      mp.vectorProperties[k] = Floats(v, where);
    }
    for (const auto& [k, v] : Object(p, "textureProperties", where).items()) {
      // Stricter than Index, as -1 is refused too: a listed texture property must name a texture.
      // The 64-bit comparison comes before the narrowing to int.
      if (!v.is_number_integer() || v.get<int64_t>() < 0 ||
          static_cast<uint64_t>(v.get<int64_t>()) >= model.textures.size())
        Fail(fmt::format("{}: texture property {} does not name an existing texture", where, k));
      mp.textureProperties[k] = v.get<int>();
    }
    // Keywords and tags of an unexpected type are skipped, whereas a wrong float, vector or
    // texture property refuses the model.
    for (const auto& [k, v] : Object(p, "keywordMap", where).items())
      if (v.is_boolean()) mp.keywordMap[k] = v.get<bool>();
    for (const auto& [k, v] : Object(p, "tagMap", where).items())
      if (v.is_string()) mp.tagMap[k] = v.get<std::string>();
    out.push_back(std::move(mp));
  }
  return out;
}

}  // namespace

// Ignores case, and the position in the table is the enum value: LookUp is lowered to lookup,
// found at 12 and cast. The table must follow the order of BlendShapePreset.
BlendShapePreset BlendShapePresetFromName(std::string_view presetName) {
  std::string lower(presetName);
  // tolower is undefined for negative values, which bytes of UTF-8 text can be where char is
  // signed, hence the cast.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const char* kNames[] = {"unknown", "neutral",  "a",        "i",         "u",       "e",
                                 "o",       "blink",    "joy",      "angry",     "sorrow",  "fun",
                                 "lookup",  "lookdown", "lookleft", "lookright", "blink_l", "blink_r"};
  for (int i = 0; i < 18; ++i)
    if (lower == kNames[i]) return static_cast<BlendShapePreset>(i);
  return BlendShapePreset::Unknown;
}

// Tells only that a VRM value other than null is there, not that it is valid; ReadVrm judges that.
// A file with only VRMC_vrm gives false, so an optional parse takes it as plain glTF.
bool HasVrmExtension(const json& doc) {
  const json* ext = Child(doc, "extensions");
  return ext && Child(*ext, "VRM");
}

// The values come from the raw JSON and the limits from the parsed model, so both must belong to
// one document. A failure in any section throws, and no partly filled result is returned.
VrmExtension ReadVrm(const GltfDocument& doc) {
  const json& vrm = VrmRoot(doc.json());
  const tinygltf::Model& model = doc.model();
  VrmExtension out;
  out.exporterVersion = String(vrm, "exporterVersion", "VRM");
  out.specVersion = String(vrm, "specVersion", "VRM");
  out.meta = ReadMeta(vrm, model.textures.size());
  out.humanoid = ReadHumanoid(vrm, model.nodes.size());
  out.blendShapeGroups = ReadBlendShapes(vrm, model);
  out.firstPerson = ReadFirstPerson(vrm, model);
  out.materialProperties = ReadMaterialProperties(vrm, model);
  return out;
}

// A thumbnail needs the image data, so that path parses the whole document. When the model names
// no thumbnail texture, the field is left as constructed and this is not an error.
VrmMetaResult ReadVrmMeta(std::span<const uint8_t> bytes, bool withThumbnail, const ImageLimits& limits) {
  VrmMetaResult out;
  if (withThumbnail) {
    const GltfDocument doc = Parse(bytes);
    out.meta = ReadMeta(VrmRoot(doc.json()), doc.model().textures.size());
    if (out.meta.texture >= 0) out.thumbnail = DecodeTexture(doc, out.meta.texture, limits);
    return out;
  }
  // Without a thumbnail only the JSON chunk is parsed and no glTF model is built. Success here
  // therefore does not promise that the whole file will load.
  const GltfChunks chunks = SplitGltfContainer(bytes);
  json j;
  try {
    j = JsonReader::Parse(chunks.json);
  } catch (const json::exception& e) {
    // Turns the JSON library's exception into VrmFormatException, so that callers handle a broken
    // file in one way.
    Fail(fmt::format("JSON: {}", e.what()));
  }
  out.meta = ReadMeta(VrmRoot(j), JsonArraySize(j, "textures"));
  return out;
}

}  // namespace engine::vrm
