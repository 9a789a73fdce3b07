/*
 * Adapts one hosting-service model record to the IVRMItemInfo interface. The record is fixed for
 * the object's life, while the account can be replaced, which changes the ownership-based answers
 * from the next call on.
 */
#pragma once

#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/hosting/Records.h"
#include "src/models/IVRMItemInfo.h"

namespace quillora {

// Forward declarations are enough for the pointer parameters here; the .cpp includes the full
// headers where it calls into both classes.
class VRoidHubManager;
class VRMUsageDescriptionIcons;

// What a hosting-service model shows: the record's lower-case term words mapped onto the meta's enums.
class VRMItemInfoFromVRoidCharacterModel : public IVRMItemInfo {
 public:
  // Compared with std::string values, so the content counts and not the pointer.
  static constexpr const char* AllowEveryone = "everyone";
  static constexpr const char* UsageLicenseAllow = "allow";

  // Throws std::invalid_argument on a null record; the manager and the icons may be null.
  VRMItemInfoFromVRoidCharacterModel(engine::hosting::CharacterModelPtr characterModel,
                                     std::optional<engine::hosting::Account> account, VRoidHubManager* vRoidHubManager,
                                     VRMUsageDescriptionIcons* vrmUsageDescriptionIcons);

  engine::Task<std::shared_ptr<engine::Texture2D>> GetThumbnailTask() override;
  std::string name() const override;
  std::string authorName() const override;
  AllowedUser allowedUser() const override;
  UssageLicense violentUsage() const override;
  UssageLicense sexualUsage() const override;
  QuilloraCommercialUssageLicense corporateCommercialUsage() const override;
  QuilloraCommercialUssageLicense personalCommercialUsage() const override;
  QuilloraCommercialUssageLicense commercialUsage() const override;
  std::string sourceTypeId() const override;
  std::string sourceTypeText() const override { return "VRoidHub"; }
  IconSprite sourceTypeIcon() const override;

  // This getter and the next two dereference the record unchecked, which the constructor's test
  // permits.
  std::string characterName() const { return characterModel->character.name; }
  std::string modelName() const { return characterModel->name; }
  std::string modelId() const { return characterModel->id; }
  QuilloraDisplayLicense needCredit() const;
  CharacterAttributeType GetCharacterAttributeType() const;
  // Worked out anew at each call, so it follows setAccount at once.
  bool isOwnModel() const { return GetCharacterAttributeType() == CharacterAttributeType::AccountCharacter; }
  const std::optional<engine::hosting::Account>& account() const { return account_; }
  // Passing an empty optional means that no model counts as the user's own.
  void setAccount(std::optional<engine::hosting::Account> value) { account_ = std::move(value); }

  // Const, so the pointer tested in the constructor cannot be replaced by a null one later.
  const engine::hosting::CharacterModelPtr characterModel;

 private:
  // The reference points into the record or to a static string; do not keep it longer than the
  // record.
  const std::string& Term(std::string engine::hosting::CharacterModelLicense::*field) const;

  std::optional<engine::hosting::Account> account_;
  engine::Ref<VRoidHubManager> vRoidHubManager;
  engine::Ref<VRMUsageDescriptionIcons> vrmUsageDescriptionIcons;
};

}  // namespace quillora
