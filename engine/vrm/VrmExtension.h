#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/vrm/GltfDocument.h"
#include "engine/vrm/GltfImage.h"
#include "engine/vrm/HumanBodyBones.h"

namespace engine::vrm {

// The VRM 0.x meta's own enumerations.
enum class AllowedUser { OnlyAuthor = 0, ExplicitlyLicensedPerson = 1, Everyone = 2 };
enum class UssageLicense { Disallow = 0, Allow = 1 };
enum class LicenseType {
  Redistribution_Prohibited = 0,
  CC0 = 1,
  CC_BY = 2,
  CC_BY_NC = 3,
  CC_BY_SA = 4,
  CC_BY_NC_SA = 5,
  CC_BY_ND = 6,
  CC_BY_NC_ND = 7,
  Other = 8
};

// Values missing from the file or not known read as the most restrictive one (OnlyAuthor, Disallow,
// Redistribution_Prohibited): a model never gains a permission its file does not state.
struct VRMMetaObject {
  std::string title;
  std::string version;
  std::string author;
  std::string contactInformation;
  std::string reference;
  int texture = -1;  // thumbnail: index into the glTF textures, -1 for none
  AllowedUser allowedUser = AllowedUser::OnlyAuthor;
  UssageLicense violentUssage = UssageLicense::Disallow;
  UssageLicense sexualUssage = UssageLicense::Disallow;
  UssageLicense commercialUssage = UssageLicense::Disallow;
  std::string otherPermissionUrl;
  LicenseType licenseType = LicenseType::Redistribution_Prohibited;
  std::string otherLicenseUrl;
};

struct VrmHumanoid {
  // Node index of every HumanBodyBones value, -1 where the model has none.
  std::array<int, kHumanBoneCount> boneNodes{};
  float armStretch = 0.05f, legStretch = 0.05f;
  float upperArmTwist = 0.5f, lowerArmTwist = 0.5f, upperLegTwist = 0.5f, lowerLegTwist = 0.5f;
  float feetSpacing = 0.0f;
  bool hasTranslationDoF = false;

  VrmHumanoid() { boneNodes.fill(-1); }
  int NodeOf(HumanBodyBones bone) const {
    const int i = static_cast<int>(bone);
    return i >= 0 && i < kHumanBoneCount ? boneNodes[static_cast<size_t>(i)] : -1;
  }
};

// VRM 0.x blend-shape presets, numbered as the format numbers them.
enum class BlendShapePreset {
  Unknown = 0,
  Neutral = 1,
  A = 2,
  I = 3,
  U = 4,
  E = 5,
  O = 6,
  Blink = 7,
  Joy = 8,
  Angry = 9,
  Sorrow = 10,
  Fun = 11,
  LookUp = 12,
  LookDown = 13,
  LookLeft = 14,
  LookRight = 15,
  Blink_L = 16,
  Blink_R = 17
};
BlendShapePreset BlendShapePresetFromName(std::string_view presetName);  // "joy" -> Joy; unknown -> Unknown

struct VrmBlendShapeBind {
  int mesh = -1;
  int index = -1;         // morph target of that mesh
  float weight = 100.0f;  // 0..100
};

struct VrmMaterialValueBind {
  std::string materialName;
  std::string propertyName;
  std::vector<float> targetValue;
};

struct VrmBlendShapeGroup {
  std::string name;
  std::string presetName;  // as written in the file, e.g. "blink_l"
  BlendShapePreset preset = BlendShapePreset::Unknown;
  std::vector<VrmBlendShapeBind> binds;
  std::vector<VrmMaterialValueBind> materialValues;
  bool isBinary = false;
};

enum class LookAtType { Bone = 0, BlendShape = 1 };

struct VrmCurveMapper {
  std::vector<float> curve;  // key frames as stored: time, value, in tangent, out tangent...
  float xRange = 90.0f;
  float yRange = 10.0f;
};

struct VrmMeshAnnotation {
  int mesh = -1;
  std::string firstPersonFlag;
};

struct VrmFirstPerson {
  int firstPersonBone = -1;  // node index
  glm::vec3 firstPersonBoneOffset{0.0f};
  std::vector<VrmMeshAnnotation> meshAnnotations;
  LookAtType lookAtType = LookAtType::Bone;
  VrmCurveMapper lookAtHorizontalInner, lookAtHorizontalOuter, lookAtVerticalDown, lookAtVerticalUp;
};

struct VrmMaterialProperty {
  std::string name;
  std::string shader;
  int renderQueue = -1;
  std::map<std::string, float> floatProperties;
  std::map<std::string, std::vector<float>> vectorProperties;
  std::map<std::string, int> textureProperties;  // texture indices
  std::map<std::string, bool> keywordMap;
  std::map<std::string, std::string> tagMap;
};

struct VrmExtension {
  std::string exporterVersion;
  std::string specVersion;
  VRMMetaObject meta;
  VrmHumanoid humanoid;
  std::vector<VrmBlendShapeGroup> blendShapeGroups;
  VrmFirstPerson firstPerson;
  std::vector<VrmMaterialProperty> materialProperties;
};

// Whether the document's JSON carries extensions.VRM at all (a plain glTF model does not).
bool HasVrmExtension(const nlohmann::json& doc);

// Reads extensions.VRM of a parsed document; checks its node, mesh, morph-target and texture references and
// that the humanoid has its required bones. Throws VrmFormatException.
VrmExtension ReadVrm(const GltfDocument& doc);

struct VrmMetaResult {
  VRMMetaObject meta;
  std::optional<DecodedImage> thumbnail;  // only when asked for and the meta names one
};

// The meta of VRM bytes. Without the thumbnail only the JSON is read: no buffer is copied, no image decoded.
// With it the file is parsed and validated fully and the thumbnail decoded. Throws VrmFormatException.
VrmMetaResult ReadVrmMeta(std::span<const uint8_t> bytes, bool withThumbnail, const ImageLimits& limits = {});

}  // namespace engine::vrm
