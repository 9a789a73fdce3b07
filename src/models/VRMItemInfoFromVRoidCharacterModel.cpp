/*
 * Answers the display questions of IVRMItemInfo for a hosting-service model by reading the model
 * record at each call. License words go through Term and are compared exactly, case included; a
 * word that does not match ends as Disallow, OnlyAuthor or Unknown, depending on the getter. The
 * source id and the source icon both start from GetCharacterAttributeType, which compares the
 * record's owner with the stored account. Thumbnails come from the manager and icons from the icon
 * component, and either of them may be absent.
 */
#include "src/models/VRMItemInfoFromVRoidCharacterModel.h"

#include <stdexcept>

#include "engine/tasks/TaskCompletionSource.h"
#include "src/models/VRMUsageDescriptionIcons.h"
#include "src/models/VRoidHubManager.h"

namespace quillora {

VRMItemInfoFromVRoidCharacterModel::VRMItemInfoFromVRoidCharacterModel(engine::hosting::CharacterModelPtr model,
                                                                       std::optional<engine::hosting::Account> account,
                                                                       VRoidHubManager* manager,
                                                                       VRMUsageDescriptionIcons* icons)
    : characterModel(std::move(model)),
      account_(std::move(account)),
      vRoidHubManager(manager),
      vrmUsageDescriptionIcons(icons) {
  // Tests the member, because the parameter has already been moved from. The other methods
  // dereference the record without a test and rely on this throw.
  if (!characterModel) throw std::invalid_argument("VRMItemInfoFromVRoidCharacterModel: no model record");
}

// The member pointer picks which license word to read, so the missing-license case is handled once
// for all getters.
const std::string& VRMItemInfoFromVRoidCharacterModel::Term(
    std::string engine::hosting::CharacterModelLicense::*field) const {
  // Static because it is returned by reference; a plain local would leave the caller with a
  // dangling reference.
  static const std::string none;
  return characterModel->license ? (*characterModel->license).*field : none;
}

engine::Task<std::shared_ptr<engine::Texture2D>> VRMItemInfoFromVRoidCharacterModel::GetThumbnailTask() {
  // Hands back a finished task holding a null texture, so callers can await the result with or
  // without a manager.
  if (!vRoidHubManager) return engine::FromResult(std::shared_ptr<engine::Texture2D>());
  return vRoidHubManager->GetModelPortraitImage(characterModel);
}

std::string VRMItemInfoFromVRoidCharacterModel::name() const { return characterName() + " / " + modelName(); }

std::string VRMItemInfoFromVRoidCharacterModel::authorName() const { return characterModel->character.user.name; }

// Anything but the exact word "everyone", a missing license included, gives the strictest value.
// ExplicitlyLicensedPerson is not produced here.
AllowedUser VRMItemInfoFromVRoidCharacterModel::allowedUser() const {
  return Term(&engine::hosting::CharacterModelLicense::characterization_allowed_user) == AllowEveryone
             ? AllowedUser::Everyone
             : AllowedUser::OnlyAuthor;
}

UssageLicense VRMItemInfoFromVRoidCharacterModel::violentUsage() const {
  // A missing license or a word such as "default" counts as Disallow, so permission needs an
  // explicit "allow".
  return Term(&engine::hosting::CharacterModelLicense::violent_expression) == UsageLicenseAllow
             ? UssageLicense::Allow
             : UssageLicense::Disallow;
}

UssageLicense VRMItemInfoFromVRoidCharacterModel::sexualUsage() const {
  return Term(&engine::hosting::CharacterModelLicense::sexual_expression) == UsageLicenseAllow
             ? UssageLicense::Allow
             : UssageLicense::Disallow;
}

// The corporate term uses "allow" where the personal one uses "profit"; both become Profit, which
// lets commercialUsage compare them.
QuilloraCommercialUssageLicense VRMItemInfoFromVRoidCharacterModel::corporateCommercialUsage() const {
  const std::string& w = Term(&engine::hosting::CharacterModelLicense::corporate_commercial_use);
  if (w == "allow") return QuilloraCommercialUssageLicense::Profit;
  if (w == "disallow") return QuilloraCommercialUssageLicense::Disallow;
  return QuilloraCommercialUssageLicense::Unknown;
}

QuilloraCommercialUssageLicense VRMItemInfoFromVRoidCharacterModel::personalCommercialUsage() const {
  const std::string& w = Term(&engine::hosting::CharacterModelLicense::personal_commercial_use);
  if (w == "profit") return QuilloraCommercialUssageLicense::Profit;
  if (w == "nonprofit") return QuilloraCommercialUssageLicense::NonProfit;
  if (w == "disallow") return QuilloraCommercialUssageLicense::Disallow;
  return QuilloraCommercialUssageLicense::Unknown;
}

// Profit needs both terms: corporate "allow" with personal "nonprofit" gives Disallow, and so does
// Unknown on either side.
QuilloraCommercialUssageLicense VRMItemInfoFromVRoidCharacterModel::commercialUsage() const {
  return corporateCommercialUsage() == QuilloraCommercialUssageLicense::Profit &&
                 personalCommercialUsage() == QuilloraCommercialUssageLicense::Profit
             ? QuilloraCommercialUssageLicense::Profit
             : QuilloraCommercialUssageLicense::Disallow;
}

QuilloraDisplayLicense VRMItemInfoFromVRoidCharacterModel::needCredit() const {
  const std::string& w = Term(&engine::hosting::CharacterModelLicense::credit);
  if (w == "necessary") return QuilloraDisplayLicense::Necessary;
  if (w == "unnecessary") return QuilloraDisplayLicense::Unnecessary;
  return QuilloraDisplayLicense::Unknown;
}

CharacterAttributeType VRMItemInfoFromVRoidCharacterModel::GetCharacterAttributeType() const {
  // Without an account nothing is the user's own (the lookup would otherwise fail).
  if (account_ && account_->user_detail.user.id == characterModel->character.user.id)
    return CharacterAttributeType::AccountCharacter;
  // Tested after ownership, so the user's own model stays an AccountCharacter even when it is
  // hearted.
  if (characterModel->is_hearted) return CharacterAttributeType::HeartCharacter;
  return CharacterAttributeType::OtherCharacter;
}

std::string VRMItemInfoFromVRoidCharacterModel::sourceTypeId() const {
  switch (GetCharacterAttributeType()) {
    case CharacterAttributeType::AccountCharacter: return "VRoidHubAccountCharacter";
    case CharacterAttributeType::HeartCharacter: return "VRoidHubHeartCharacter";
    case CharacterAttributeType::OtherCharacter: return "VRoidHubOtherCharacter";
    // Fallback for enum values that GetCharacterAttributeType does not return.
    default: return "VRoidHubUnknown";
  }
}

// Null has two sources: no icon component, or a component without an entry for this kind of model.
IconSprite VRMItemInfoFromVRoidCharacterModel::sourceTypeIcon() const {
  return vrmUsageDescriptionIcons ? vrmUsageDescriptionIcons->GetVRoidHubAttibuteIcon(GetCharacterAttributeType())
                                  : nullptr;
}

}  // namespace quillora
