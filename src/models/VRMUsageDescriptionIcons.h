#pragma once

#include <map>
#include <string>

#include "engine/core/Behaviour.h"
#include "src/models/UsageTerms.h"

namespace quillora {

// The icons that stand for each usage-term value and each kind of hosting-service model. The scene sets the
// records; the maps are filled from them when the component wakes.
class VRMUsageDescriptionIcons : public engine::Behaviour {
 public:
  struct AllowedUserIcons {
    IconSprite OnlyAuthorIcon, ExplicitlyLicensedPersonIcon, EveryoneIcon;
  };
  struct UssageLicenseIcons {
    IconSprite DisallowIcon, AllowIcon;
  };
  struct VRoidHubAttibuteIcons {
    IconSprite AccountCharacterIcon, HeartCharacterIcon, OtherCharacterIcon;
  };

  AllowedUserIcons allowedUserIcons;
  UssageLicenseIcons violentUssageIcons, sexualUssageIcons, commercialUssageIcons;
  VRoidHubAttibuteIcons vRoidHubAttibuteIcons;

  std::map<AllowedUser, IconSprite> allowedUserIconDic;
  std::map<UssageLicense, IconSprite> violentUssageIconDic, sexualUssageIconDic, commercialUssageIconDic;
  std::map<CharacterAttributeType, IconSprite> vRoidHubAttibuteIconDic;

  void Awake() override;

  // A value without an entry throws std::out_of_range (key not found).
  IconSprite GetAllowedUserIcon(AllowedUser v) const;
  IconSprite GetViolentUssageIcon(UssageLicense v) const;
  IconSprite GetSexualUssageIcon(UssageLicense v) const;
  IconSprite GetCommercialUssageIcon(UssageLicense v) const;
  // Null when there is no entry (Unknown).
  IconSprite GetVRoidHubAttibuteIcon(CharacterAttributeType v) const;

  // The icons shipped in the assets ("icons/<name>.png"), for the scene to set. A missing file is logged and
  // left null.
  static IconSprite LoadIcon(const std::string& name);
  void SetShippedIcons();
};

}  // namespace quillora
