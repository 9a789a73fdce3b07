/*
 * Shows a model's usage terms in a popup and turns the tapped button into a yes or no.
 * GetAgreementResult is the entry point: it answers at once when no question is needed, and
 * otherwise fills the popup through the two ShowPopup overloads, waits on both buttons and hides
 * the canvas again. Awake must have run first, because the texts come from the formats and value
 * rows it builds for the system language. Font fitting starts from sizes recorded there too. After
 * a rotation, layout callbacks refit the names and the panel scale.
 */
#include "src/menu/VRMLicensePopupManager.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/tasks/TaskCombinators.h"
#include "src/common/ZanthMerlis/EmulatableLanguage.h"
#include "src/common/ZanthMerlis/ZanthUtilsTextFitting.h"
#include "src/menu/AutoLayoutAction.h"
#include "src/menu/CanvasScalerExpand.h"

namespace quillora {

using quillora::AllowedUser;
using quillora::QuilloraCommercialUssageLicense;
using quillora::QuilloraDisplayLicense;
using quillora::UssageLicense;

namespace {

// The UTF-8 form of U+00A0 takes two bytes, and WithNoBreakSpaces relies on that length.
constexpr const char* kNbsp = "\xC2\xA0";

// Replaces the first "{0}"; a format without one comes back unchanged. The value is not scanned
// again, so a model name that itself contains "{0}" appears as written.
std::string Format(const std::string& format, const std::string& value) {
  // The formats hold only "{0}" as placeholder; braces elsewhere are literal text.
  std::string out = format;
  const size_t at = out.find("{0}");
  if (at != std::string::npos) out.replace(at, 3, value);
  return out;
}

// Keeps a name from being broken at its spaces. Each replacement makes the string one byte longer,
// so the search resumes two bytes on: in "A B C" the space at 1 is replaced, and the second one,
// now at 4, is found from 3.
std::string WithNoBreakSpaces(std::string s) {
  for (size_t at = s.find(' '); at != std::string::npos; at = s.find(' ', at + 2)) s.replace(at, 1, kNbsp);
  return s;
}

// Turns the values of four different enums into the plain int that a TermKey holds.
template <class E>
int V(E e) {
  return static_cast<int>(e);
}

}  // namespace

void VRMLicensePopupManager::Awake() {
  // Recorded before any fitting changes the sizes, since FitNameFonts overwrites them on the
  // fields themselves.
  for (const engine::Ref<engine::Text>* f : {&characterNameField, &modelNameField, &autherNameField})
    if (*f) defaultFontsizeDic[f->get()] = (*f)->fontSize();
  licenseInfoFormat.characterName = "{0}";
  using T = TermType;
  // The language is read once here, so the texts stay in it for the life of this object.
  if (ZanthMerlis::EmulatableLanguage::systemLanguage() == engine::SystemLanguage::Japanese) {
    auto& f = licenseInfoFormat;
    f.modelName = std::string("[モデル]") + kNbsp + "{0}";
    f.autherName = std::string("[作者]") + kNbsp + "{0}";
    f.allowedUser = "アバターでの利用：{0}";
    f.violentUssage = "暴力表現での利用：{0}";
    f.sexualUssage = "性的表現での利用：{0}";
    f.corporateCommercialUssage = "法人の商用利用：{0}";
    f.personalCommercialUssage = "個人の商用利用：{0}";
    // The two detail lines have no placeholder; DescriptionText appends them as they are.
    f.nonProfitDiscription = "<size=12>∟個人の<color=\"green\">非商用目的の利用（同人活動等）</color>のみ可</size>";
    f.profitDiscription = "<size=12>∟個人の<color=\"green\">商用目的の活動（ギフティング等）</color>可</size>";
    f.displayCredit = "クレジット表記：{0}";
    stringMap = {
        {{T::AllowedUser, V(AllowedUser::OnlyAuthor)}, "作者以外<color=\"red\">不可</color>"},
        {{T::AllowedUser, V(AllowedUser::ExplicitlyLicensedPerson)}, "明示的に許可をもらっていれば可"},
        {{T::AllowedUser, V(AllowedUser::Everyone)}, "<color=\"green\">可</color>"},
        {{T::UssageLicense, V(UssageLicense::Disallow)}, "<color=\"red\">不可</color>"},
        {{T::UssageLicense, V(UssageLicense::Allow)}, "<color=\"green\">可</color>"},
        {{T::CommercialUssageLicense, V(QuilloraCommercialUssageLicense::Disallow)}, "<color=\"red\">不可</color>"},
        {{T::CommercialUssageLicense, V(QuilloraCommercialUssageLicense::NonProfit)},
         "<color=\"green\">非営利</color>のみ可"},
        {{T::CommercialUssageLicense, V(QuilloraCommercialUssageLicense::Profit)}, "<color=\"green\">可</color>"},
        {{T::DisplayLicense, V(QuilloraDisplayLicense::Unknown)}, "要否不明"},
        {{T::DisplayLicense, V(QuilloraDisplayLicense::Necessary)}, "<color=\"red\">必要</color>"},
        {{T::DisplayLicense, V(QuilloraDisplayLicense::Unnecessary)}, "<color=\"green\">不要</color>"},
    };
    // ValueText falls back to this for a value without a row, so it has to be set in both
    // branches.
    unknownText_ = "要否不明";
  } else {
    auto& f = licenseInfoFormat;
    f.modelName = std::string("[Model]") + kNbsp + "{0}";
    f.autherName = std::string("[Auther]") + kNbsp + "{0}";
    f.allowedUser = "Avatar use: {0}";
    f.violentUssage = "Violence: {0}";
    f.sexualUssage = "Sexual acts: {0}";
    // The heading for both commercial lines is part of this format, so the corporate line must
    // come directly before the individual one.
    f.corporateCommercialUssage = "Commercial use:\n- Corporates: {0}";
    f.personalCommercialUssage = "- Individuals: {0}";
    f.nonProfitDiscription = "<size=12>∟<color=\"green\">Non-profit activities</color> by individuals only</size>";
    f.profitDiscription =
        "<size=12>∟<color=\"green\">For-profit activities (donations, etc.)</color>\n by individuals allowed</size>";
    f.displayCredit = "Attribution: {0}";
    stringMap = {
        {{T::AllowedUser, V(AllowedUser::OnlyAuthor)}, "<color=\"red\"><b>No</b></color> except for auther"},
        {{T::AllowedUser, V(AllowedUser::ExplicitlyLicensedPerson)}, "<b>Yes</b> if explicitly licensed"},
        {{T::AllowedUser, V(AllowedUser::Everyone)}, "<color=\"green\"><b>Yes</b></color>"},
        {{T::UssageLicense, V(UssageLicense::Disallow)}, "<color=\"red\"><b>No</b></color>"},
        {{T::UssageLicense, V(UssageLicense::Allow)}, "<color=\"green\"><b>Yes</b></color>"},
        {{T::CommercialUssageLicense, V(QuilloraCommercialUssageLicense::Disallow)},
         "<color=\"red\"><b>No</b></color>"},
        {{T::CommercialUssageLicense, V(QuilloraCommercialUssageLicense::NonProfit)},
         "<color=\"green\"><b>Non Profit Only</b></color>"},
        {{T::CommercialUssageLicense, V(QuilloraCommercialUssageLicense::Profit)},
         "<color=\"green\"><b>Yes</b></color>"},
        {{T::DisplayLicense, V(QuilloraDisplayLicense::Unknown)}, "<b>Unknown</b>"},
        {{T::DisplayLicense, V(QuilloraDisplayLicense::Necessary)}, "<color=\"red\"><b>Necessary</b></color>"},
        {{T::DisplayLicense, V(QuilloraDisplayLicense::Unnecessary)}, "<color=\"green\"><b>Unnecessary</b></color>"},
    };
    unknownText_ = "<b>Unknown</b>";
  }
}

// Looks up with find, as operator[] would add an empty row and cannot be used on a const map. The
// returned reference points into this object and lasts until the texts are reassigned.
const std::string& VRMLicensePopupManager::ValueText(TermType type, int value) const {
  auto it = stringMap.find({type, value});
  return it == stringMap.end() ? unknownText_ : it->second;
}

std::string VRMLicensePopupManager::DescriptionText(const LicenseInfo& info) const {
  const auto& f = licenseInfoFormat;
  std::string s;
  s += Format(f.allowedUser, ValueText(TermType::AllowedUser, V(info.allowedUser))) + "\n";
  s += Format(f.violentUssage, ValueText(TermType::UssageLicense, V(info.violentUssage))) + "\n";
  s += Format(f.sexualUssage, ValueText(TermType::UssageLicense, V(info.sexualUssage))) + "\n";
  s += Format(f.corporateCommercialUssage,
              ValueText(TermType::CommercialUssageLicense, V(info.corporateCommercialUssage))) +
       "\n";
  s += Format(f.personalCommercialUssage,
              ValueText(TermType::CommercialUssageLicense, V(info.personalCommercialUssage))) +
       "\n";
  // A detail line follows the individual-use line for Profit or NonProfit; with Disallow the
  // attribution comes next directly.
  if (info.personalCommercialUssage == QuilloraCommercialUssageLicense::Profit)
    s += f.profitDiscription + "\n";
  else if (info.personalCommercialUssage == QuilloraCommercialUssageLicense::NonProfit)
    s += f.nonProfitDiscription + "\n";
  s += Format(f.displayCredit, ValueText(TermType::DisplayLicense, V(info.displayCredit)));
  return s;
}

// Gives true when the terms are agreed or need no asking, and false for a refusal, a replaced
// showing, a lost button or the destruction of this object.
engine::Task<bool> VRMLicensePopupManager::GetAgreementResult(quillora::VRMItemInfoFromVRoidCharacterModel* info,
                                                              bool showAlways, bool showEvenIfMyModel) {
  if (!info) throw std::invalid_argument("VRMLicensePopupManager: no model info");
  // The two flags lift different exemptions. For the account's own character, showAlways alone
  // still returns true without a popup; showEvenIfMyModel must be set as well.
  if ((agreedModels.count(info) && !showAlways) ||
      (info->GetCharacterAttributeType() == quillora::CharacterAttributeType::AccountCharacter && !showEvenIfMyModel))
    co_return true;
  // Checked before the current showing is replaced, so a popup that is already waiting is not
  // disturbed by this failure.
  if (!agreeButton || !disagreeButton) throw std::runtime_error("VRMLicensePopupManager: no agree or disagree button");
  const engine::Ref<VRMLicensePopupManager> self(this);
  // One popup at a time: a newer request takes the screen, and the one it replaces is answered "disagree", so an
  // Agree always answers the terms on screen.
  replaced_.TrySetResult();
  // The old source is completed before it is overwritten; otherwise the earlier request would go
  // on waiting for the same buttons. This showing's task is kept in a local because a later
  // request overwrites the member.
  replaced_ = engine::TaskCompletionSource<void>();
  engine::Task<void> replaced = replaced_.Task();
  ShowPopup(info);
  int which = -1;
  try {
    // The result is the position in this argument list: 0 disagree, 1 agree, 2 replaced. The tests
    // below depend on that order.
    which = co_await engine::WhenAny(disagreeButton->OnClickAsync(), agreeButton->OnClickAsync(), std::move(replaced));
  } catch (...) {
    // A button destroyed while waiting: the popup must not stay up.
    which = -1;
  }
  // The object may have been destroyed during the wait, so this comes before any member is
  // touched.
  if (!self) co_return false;
  // Leaves before HidePopup, which would close the newer request's popup.
  if (which == 2) co_return false;  // the popup now shows another model's terms
  // Completes this showing's own source, so its task does not stay pending after an answer.
  replaced_.TrySetResult();
  HidePopup();
  if (which == 1) {
    // Agreement is stored by the address of the info object, so another object describing the same
    // model is asked about again. A refusal is not stored and the question returns next time.
    agreedModels.insert(info);
    co_return true;
  }
  co_return false;
}

// Copies the terms into a LicenseInfo and shows them at once; the portrait follows when it has
// loaded, so a slow image does not delay the question.
void VRMLicensePopupManager::ShowPopup(quillora::VRMItemInfoFromVRoidCharacterModel* info) {
  currentInfo = info;
  LicenseInfo l;
  l.characterName = info->characterName();
  l.modelName = info->modelName();
  l.autherName = info->authorName();
  l.allowedUser = info->allowedUser();
  l.violentUssage = info->violentUsage();
  l.sexualUssage = info->sexualUsage();
  l.corporateCommercialUssage = info->corporateCommercialUsage();
  l.personalCommercialUssage = info->personalCommercialUsage();
  l.displayCredit = info->needCredit();
  ShowPopup(l);
  FillThumbnail(info).Forget();
}

engine::Task<void> VRMLicensePopupManager::FillThumbnail(quillora::VRMItemInfoFromVRoidCharacterModel* info) {
  const engine::Ref<VRMLicensePopupManager> self(this);
  std::shared_ptr<engine::Texture2D> texture;
  try {
    texture = co_await info->GetThumbnailTask();
  } catch (const std::exception& e) {
    // A missing portrait does not affect the answer: the error ends here and the buttons keep
    // working.
    engine::Debug::LogErrorFormat("VRMLicensePopupManager: the portrait cannot be loaded: {}", e.what());
    co_return;
  }
  // self is tested first because thumbnailField belongs to an object that may have gone during the
  // load.
  if (self && thumbnailField) thumbnailField->setTexture(texture);
}

void VRMLicensePopupManager::ShowPopup(const LicenseInfo& info) {
  if (characterNameField)
    characterNameField->setText(WithNoBreakSpaces(Format(licenseInfoFormat.characterName, info.characterName)));
  if (modelNameField) modelNameField->setText(WithNoBreakSpaces(Format(licenseInfoFormat.modelName, info.modelName)));
  if (autherNameField)
    autherNameField->setText(WithNoBreakSpaces(Format(licenseInfoFormat.autherName, info.autherName)));
  // Fitting depends on the texts, so it follows all three names, and it precedes the canvas so
  // that unfitted sizes are not displayed.
  FitNameFonts();
  if (vrmLicenseDescription) vrmLicenseDescription->setText(DescriptionText(info));
  if (popupCanvas) popupCanvas->setEnabled(true);
}

// Sizes the three names to the width of the author field's parent, so that no line starts larger
// than the one above it ended. With default sizes 30, 24 and 20, a result of 22 for the character
// makes the model start at 22; if that gives 18, the author starts at 18.
void VRMLicensePopupManager::FitNameFonts() {
  if (!autherNameField) return;
  engine::RectTransform* parent =
      autherNameField->rectTransform() ? autherNameField->rectTransform()->parentRect() : nullptr;
  const float width = parent ? parent->rect().width : 0;
  // Without a positive width there is nothing to fit into, and the current sizes stay.
  if (width <= 0) return;
  // Starting from the recorded size rather than the current one lets a short name grow back after
  // a long one was shrunk. A field without a record uses its current size.
  auto defaultSize = [this](const engine::Ref<engine::Text>& t) {
    auto it = defaultFontsizeDic.find(t.get());
    return it == defaultFontsizeDic.end() ? t->fontSize() : it->second;
  };
  int cap = 0;  // 0: no smaller line above
  for (auto [field, lines] :
       {std::pair{&characterNameField, 2}, std::pair{&modelNameField, 2}, std::pair{&autherNameField, 1}}) {
    // A missing field is passed over and the cap from the line above still holds for the next one.
    if (!*field) continue;
    int start = defaultSize(*field);
    if (cap > 0) start = std::min(start, cap);
    (*field)->setFontSize(start);
    cap = ZanthMerlis::ZanthUtilsTextFitting::CalculateFontSize(field->get(), width, lines);
    (*field)->setFontSize(cap);
  }
}

void VRMLicensePopupManager::HidePopup() {
  if (popupCanvas) popupCanvas->setEnabled(false);
}

// The new sizes are known once layout has run, so the work is handed to callbacks: the fonts need
// the width, the scale needs width and height.
void VRMLicensePopupManager::OnScreenRotated(engine::ScreenOrientation, engine::ScreenOrientation) {
  auto* action = GetComponentInChildren<AutoLayoutAction>();
  if (!action) return;
  const engine::Ref<VRMLicensePopupManager> self(this);
  action->setOnSetLayoutHorizontal([self] {
    // A hidden popup can skip this because ShowPopup fits the names again.
    if (self && self->isShown()) self->FitNameFonts();
  });
  action->setOnSetLayoutVertical([self] {
    // Runs for a hidden popup too, since ShowPopup does not recompute the scale.
    if (self) self->FitSizeCap();
  });
}

// A screen without a dpi has no physical size: the panel keeps its scale rather than collapsing to 0.
void VRMLicensePopupManager::FitSizeCap() {
  if (!popupBaseTrans || !canvasScaler) return;
  const float dpi = engine::Screen::dpi();
  const engine::Rect r = popupBaseTrans->rect();
  // Canvas units become pixels, then inches, then centimetres. A canvas scale of 2 at 254 dpi
  // gives 0.02 cm per unit. The 1 avoids dividing by zero; the check below then returns.
  const float cmPerUnit = CanvasScalerExpand::GetScale(*canvasScaler) / (dpi > 0 ? dpi : 1) * 2.54f;
  const float measured = (r.width + r.height) * cmPerUnit;
  // Written as a negated comparison so that a NaN measurement also returns.
  if (dpi <= 0 || !(measured > 0)) return;
  // Width plus height is limited to 22 cm and the panel is not enlarged. At 0.02 cm per unit, 800
  // by 600 units measure 28 cm and give about 0.79, while 600 by 400 measure 20 cm and keep 1.
  const float s = std::min(22.0f / measured, 1.0f);
  popupBaseTrans->transform()->setLocalScale({s, s, s});
}

void VRMLicensePopupManager::Reset() {
  popupCanvas = GetComponentInParent<engine::Canvas>(true);
  canvasScaler = GetComponentInParent<engine::CanvasScaler>(true);
  if (transform()->childCount() > 0)
    popupBaseTrans = transform()->GetChild(0)->gameObject()->GetComponent<engine::RectTransform>();
  // Inactive children count as well, and the first text is skipped. A hierarchy with fewer texts
  // leaves the remaining fields as they were.
  const auto texts = GetComponentsInChildren<engine::Text>(true);
  if (texts.size() > 1) characterNameField = texts[1];
  if (texts.size() > 2) modelNameField = texts[2];
  if (texts.size() > 3) autherNameField = texts[3];
  if (texts.size() > 4) vrmLicenseDescription = texts[4];
  thumbnailField = GetComponentInChildren<engine::RawImage>(true);
  const auto buttons = GetComponentsInChildren<engine::Button>(true);
  // The order decides the meaning: the first button refuses and the second agrees, so swapping
  // them in the hierarchy swaps the answers.
  if (!buttons.empty()) disagreeButton = buttons[0];
  if (buttons.size() > 1) agreeButton = buttons[1];
}

}  // namespace quillora
