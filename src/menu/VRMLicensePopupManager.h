#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/common/IScreenRotaionListener.h"
#include "src/models/IVRMItemInfo.h"
#include "src/models/UsageTerms.h"
#include "src/models/VRMItemInfoFromVRoidCharacterModel.h"

namespace quillora {

// Asks for agreement to a hosting-service model's usage terms before it loads, and remembers agreed models
// until the next sign-out. Japanese texts on a Japanese system, English otherwise.
class VRMLicensePopupManager : public engine::Behaviour, public IScreenRotaionListener {
 public:
  struct LicenseInfo {
    std::shared_ptr<engine::Texture2D> thumbnail;
    std::string characterName;
    std::string modelName;
    std::string autherName;
    quillora::AllowedUser allowedUser{};
    quillora::UssageLicense violentUssage{};
    quillora::UssageLicense sexualUssage{};
    quillora::QuilloraCommercialUssageLicense corporateCommercialUssage{};
    quillora::QuilloraCommercialUssageLicense personalCommercialUssage{};
    quillora::QuilloraDisplayLicense displayCredit{};
  };
  struct LicenseInfoFormat {
    std::string characterName;
    std::string modelName;
    std::string autherName;
    std::string allowedUser;
    std::string violentUssage;
    std::string sexualUssage;
    std::string corporateCommercialUssage;
    std::string personalCommercialUssage;
    std::string nonProfitDiscription;
    std::string profitDiscription;
    std::string displayCredit;
  };
  // The type half of a value-text key: equal values of different term types are different keys.
  enum class TermType { AllowedUser = 0, UssageLicense = 1, CommercialUssageLicense = 2, DisplayLicense = 3 };
  using TermKey = std::pair<TermType, int>;

  engine::Ref<engine::Canvas> popupCanvas;
  engine::Ref<engine::CanvasScaler> canvasScaler;
  engine::Ref<engine::RectTransform> popupBaseTrans;
  engine::Ref<engine::RawImage> thumbnailField;
  engine::Ref<engine::Text> characterNameField;
  engine::Ref<engine::Text> modelNameField;
  engine::Ref<engine::Text> autherNameField;
  engine::Ref<engine::Text> vrmLicenseDescription;
  engine::Ref<engine::Button> agreeButton;
  engine::Ref<engine::Button> disagreeButton;
  std::set<const quillora::IVRMItemInfo*> agreedModels;
  std::map<const engine::Text*, int> defaultFontsizeDic;
  std::map<TermKey, std::string> stringMap;
  LicenseInfoFormat licenseInfoFormat;
  const quillora::IVRMItemInfo* currentInfo = nullptr;

  void Awake() override;

  engine::Task<bool> GetAgreementResult(quillora::VRMItemInfoFromVRoidCharacterModel* info, bool showAlways,
                                        bool showEvenIfMyModel);
  void ShowPopup(quillora::VRMItemInfoFromVRoidCharacterModel* info);
  void ShowPopup(const LicenseInfo& info);
  void HidePopup();
  void ClearAgreedModels() { agreedModels.clear(); }
  bool isShown() const { return popupCanvas && popupCanvas->enabled(); }
  void OnScreenRotated(engine::ScreenOrientation current, engine::ScreenOrientation last) override;
  // Editor set-up: binds the fields from the hierarchy by order.
  void Reset();

  // The value text of a term; a value without a row gets the undetermined-term text.
  const std::string& ValueText(TermType type, int value) const;
  // The terms block of a showing.
  std::string DescriptionText(const LicenseInfo& info) const;

 private:
  void FitNameFonts();
  void FitSizeCap();
  engine::Task<void> FillThumbnail(quillora::VRMItemInfoFromVRoidCharacterModel* info);
  std::string unknownText_;
  // Completed when the showing it belongs to is replaced by a newer one (or answered).
  engine::TaskCompletionSource<void> replaced_;
};

}  // namespace quillora
