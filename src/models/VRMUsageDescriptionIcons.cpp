/*
 * Supplies the sprites for usage terms and for kinds of hosting-service models. Icon files are
 * loaded into plain records, Awake copies the records into maps, and the getters read the maps
 * only. SetShippedIcons fills just the records, so it must run before Awake for its icons to be
 * found.
 */
#include "src/models/VRMUsageDescriptionIcons.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/platform/Paths.h"

namespace quillora {
namespace {
// Turns a missing key into an exception that names the map and the key's number, for example
// "violent usage icon: key 7 not found". A key that is present with a null sprite is returned as
// null without an exception.
template <class K>
IconSprite At(const std::map<K, IconSprite>& m, K key, const char* what) {
  auto it = m.find(key);
  if (it == m.end()) throw std::out_of_range(fmt::format("{} icon: key {} not found", what, static_cast<int>(key)));
  return it->second;
}
}  // namespace

// Copies the sprites, so a record changed after this point does not reach the getters until Awake
// runs again.
void VRMUsageDescriptionIcons::Awake() {
  allowedUserIconDic = {{AllowedUser::OnlyAuthor, allowedUserIcons.OnlyAuthorIcon},
                        {AllowedUser::ExplicitlyLicensedPerson, allowedUserIcons.ExplicitlyLicensedPersonIcon},
                        {AllowedUser::Everyone, allowedUserIcons.EveryoneIcon}};
  // The three yes/no terms share one record type, so one helper builds all their maps.
  auto two = [](const UssageLicenseIcons& r) {
    return std::map<UssageLicense, IconSprite>{{UssageLicense::Disallow, r.DisallowIcon},
                                               {UssageLicense::Allow, r.AllowIcon}};
  };
  violentUssageIconDic = two(violentUssageIcons);
  sexualUssageIconDic = two(sexualUssageIcons);
  commercialUssageIconDic = two(commercialUssageIcons);
  vRoidHubAttibuteIconDic = {{CharacterAttributeType::AccountCharacter, vRoidHubAttibuteIcons.AccountCharacterIcon},
                             {CharacterAttributeType::HeartCharacter, vRoidHubAttibuteIcons.HeartCharacterIcon},
                             {CharacterAttributeType::OtherCharacter, vRoidHubAttibuteIcons.OtherCharacterIcon}};
}

// Before Awake the map is empty, so this getter and the three below throw for any value.
IconSprite VRMUsageDescriptionIcons::GetAllowedUserIcon(AllowedUser v) const {
  return At(allowedUserIconDic, v, "allowed user");
}
IconSprite VRMUsageDescriptionIcons::GetViolentUssageIcon(UssageLicense v) const {
  return At(violentUssageIconDic, v, "violent usage");
}
IconSprite VRMUsageDescriptionIcons::GetSexualUssageIcon(UssageLicense v) const {
  return At(sexualUssageIconDic, v, "sexual usage");
}
IconSprite VRMUsageDescriptionIcons::GetCommercialUssageIcon(UssageLicense v) const {
  return At(commercialUssageIconDic, v, "commercial usage");
}

IconSprite VRMUsageDescriptionIcons::GetVRoidHubAttibuteIcon(CharacterAttributeType v) const {
  // Avoids At because null is a usable answer here: sourceTypeIcon passes it on as "no icon".
  auto it = vRoidHubAttibuteIconDic.find(v);
  return it == vRoidHubAttibuteIconDic.end() ? nullptr : it->second;
}

IconSprite VRMUsageDescriptionIcons::LoadIcon(const std::string& name) {
  const std::string path = engine::Paths::assetsPath() + "/icons/" + name + ".png";
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration. An unopened stream yields no bytes.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto tex = engine::Texture2D::Create(1, 1);
  // The open test comes first, so decoding is not tried for a file that could not be opened; both
  // failures end in the same log line and null.
  if (!in.is_open() || !tex->LoadImage(bytes)) {
    engine::Debug::LogErrorFormat("usage icon \"{}\" cannot be read", path);
    return nullptr;
  }
  // Must come before the move below, which leaves tex empty.
  tex->name = name;
  return engine::Sprite::Create(std::move(tex));
}

// The initialisers are matched by position, so their order must follow the member order in the
// header; swapping two would still compile and show the wrong icon.
void VRMUsageDescriptionIcons::SetShippedIcons() {
  allowedUserIcons = {LoadIcon("allowed-only-author"), LoadIcon("allowed-explicitly-licensed"),
                      LoadIcon("allowed-everyone")};
  violentUssageIcons = {LoadIcon("violent-disallow"), LoadIcon("violent-allow")};
  sexualUssageIcons = {LoadIcon("sexual-disallow"), LoadIcon("sexual-allow")};
  commercialUssageIcons = {LoadIcon("commercial-disallow"), LoadIcon("commercial-allow")};
  vRoidHubAttibuteIcons = {LoadIcon("hub-account-character"), LoadIcon("hub-heart-character"),
                           LoadIcon("hub-other-character")};
}

}  // namespace quillora
