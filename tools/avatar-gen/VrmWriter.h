#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/avatar-gen/AvatarModel.h"

namespace avatargen {

struct MetaDef {
  std::string title = "Tessaline";
  std::string version = "1.0";
  std::string author = "Quillora Team";
  std::string contactInformation = "https://quillora.example/contact";
  std::string reference = "https://quillora.example/tessaline";
  std::string allowedUserName = "Everyone";
  std::string violentUssageName = "Disallow";
  std::string sexualUssageName = "Disallow";
  std::string commercialUssageName = "Allow";
  std::string otherPermissionUrl = "https://quillora.example/permissions";
  std::string licenseName = "CC_BY";
  std::string otherLicenseUrl = "https://creativecommons.org/licenses/by/4.0/";
};

// GLB bytes (VRM 0.x) written with tinygltf. pngs[i] is the encoded image i of the avatar.
std::vector<uint8_t> WriteVrm(const Avatar& avatar, const MetaDef& meta, const std::vector<std::vector<uint8_t>>& pngs);

// A GLB split into its JSON and binary chunks, for the hand-edited broken variants.
struct Glb {
  nlohmann::json json;
  std::vector<uint8_t> bin;
};
Glb SplitGlb(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> JoinGlb(const Glb& glb);

}  // namespace avatargen
