/*
 * Checks the licence popup, the canvas scale helper and the texts that explain failed loads. The
 * popup tests build a small scene by hand, ask for an agreement, press a button and step the
 * player loop before reading the answer. The popup canvas starts disabled, so its enabled flag
 * tells whether the terms are on screen. Screen size, dpi and the system language are global
 * state, which is why the fixture resets them before and after each test. The remaining tests call
 * static functions and need no scene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Core.h"
#include "engine/hosting/HubApi.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/vrm/VrmFormatException.h"
#include "src/menu/AutoLayoutAction.h"
#include "src/menu/CanvasScalerExpand.h"
#include "src/menu/HostedModelTexts.h"
#include "src/menu/MainMenuVRoidHub.h"
#include "src/menu/VRMLicensePopupManager.h"
#include "src/models/ApiErrorFormatException.h"
#include "src/models/VRMItemInfoFromVRoidCharacterModel.h"

using namespace quillora;

namespace {

using engine::GameObject;
using engine::PlayerLoop;
using engine::RectTransform;
using Popup = VRMLicensePopupManager;
using Commercial = quillora::QuilloraCommercialUssageLicense;
using Credit = quillora::QuilloraDisplayLicense;

// The UTF-8 bytes of the no-break space U+00A0, at which a text is not wrapped.
const std::string kNbsp = "\xC2\xA0";

// One screen and scaler setting with the scale it should give. The weight matters just for
// MatchWidthOrHeight.
struct ScalerCase {
  engine::CanvasScaler::ScaleMode mode;
  engine::CanvasScaler::ScreenMatchMode match;
  float weight;
  int w, h;
  float expected;
};

TEST(CanvasScalerExpandTest, ScalePerModeAndLinearBlend) {
  using SM = engine::CanvasScaler::ScaleMode;
  using MM = engine::CanvasScaler::ScreenMatchMode;
  // Ratios are taken against the 720 x 1280 reference set below. A 1440 x 1920 screen gives 2.0
  // across and 1.5 down: Expand takes the smaller and Shrink the larger. A weight of 0 uses the
  // width alone, 1440 / 720 = 2.0. ConstantPixelSize ignores the screen and gives scaleFactor,
  // here 3.
  const ScalerCase cases[] = {
      {SM::ScaleWithScreenSize, MM::MatchWidthOrHeight, 0.5f, 1080, 1920, 1.5f},
      {SM::ScaleWithScreenSize, MM::MatchWidthOrHeight, 0.5f, 1080, 2400, 1.74f},  // not the log blend
      {SM::ScaleWithScreenSize, MM::MatchWidthOrHeight, 0.0f, 1440, 2400, 2.0f},
      {SM::ScaleWithScreenSize, MM::Expand, 0.5f, 1440, 1920, 1.5f},
      {SM::ScaleWithScreenSize, MM::Shrink, 0.5f, 1440, 1920, 2.0f},
      {SM::ConstantPixelSize, MM::Expand, 0.5f, 1440, 1920, 3.0f},
  };
  for (const auto& c : cases) {
    engine::Screen::SetSize(c.w, c.h);
    auto* scaler = GameObject::Create("Scaler")->AddComponentWith<engine::CanvasScaler>([&](engine::CanvasScaler& s) {
      s.uiScaleMode = c.mode;
      s.screenMatchMode = c.match;
      s.matchWidthOrHeight = c.weight;
      s.referenceResolution = {720, 1280};
      s.scaleFactor = 3;
    });
    EXPECT_NEAR(CanvasScalerExpand::GetScale(*scaler), c.expected, 1e-4) << c.w << "x" << c.h;
  }
  // An inch is 2.54 cm, so at 254 dpi a pixel measures 0.01 cm, and a scale factor of 2 makes one
  // canvas unit 0.02 cm.
  engine::Screen::SetDpi(254);
  auto* constant = GameObject::Create("C")->AddComponentWith<engine::CanvasScaler>(
      [](engine::CanvasScaler& s) { s.scaleFactor = 2; });
  EXPECT_NEAR(CanvasScalerExpand::GetPhysicalScaleCM(*constant), 0.02f, 1e-6);
  // This test has no fixture to clean up after it, so it gives the screen size and dpi back
  // itself.
  engine::Screen::Reset();
}

// A popup laid out as a scene would: canvas, panel, name lines in a 600-unit column, terms, two buttons.
class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    engine::Screen::Reset();
    engine::Application::SetSystemLanguageOverride(std::nullopt);
  }
  void TearDown() override {
    engine::Application::SetSystemLanguageOverride(std::nullopt);
    PlayerLoop::Reset();
    engine::Screen::Reset();
  }
  // Both anchors sit on the parent's centre, so sizeDelta is the size of the rectangle itself and
  // does not depend on the parent.
  static RectTransform* Place(GameObject* go, engine::Vector2 size) {
    auto* r = RectTransform::Ensure(go);
    r->setAnchorMin({0.5f, 0.5f});
    r->setAnchorMax({0.5f, 0.5f});
    r->setSizeDelta(size);
    return r;
  }
  // The font size given here is the one a later ShowPopup starts from again after a long name has
  // shrunk the text.
  engine::Text* MakeText(GameObject* parent, const char* name, int size, engine::Vector2 rect) {
    GameObject* go = GameObject::Create(name, parent->transform());
    Place(go, rect);
    auto* t = go->AddComponent<engine::Text>();
    t->setFontSize(size);
    return t;
  }
  // The language is forced before the popup is created, and defaults to English so that the
  // expected texts do not depend on the machine running the tests.
  void Build(engine::SystemLanguage language = engine::SystemLanguage::English) {
    engine::Application::SetSystemLanguageOverride(language);
    root = GameObject::Create("PopupCanvas");
    canvas = root->AddComponent<engine::Canvas>();
    scaler = root->AddComponent<engine::CanvasScaler>();
    GameObject* base = GameObject::Create("Base", root->transform());
    baseRect = Place(base, {1000, 800});
    GameObject* names = GameObject::Create("Names", base->transform());
    Place(names, {600, 300});
    auto* charText = MakeText(names, "Character", 48, {600, 120});
    auto* modelText = MakeText(names, "Model", 40, {600, 100});
    auto* authorText = MakeText(names, "Author", 44, {600, 60});
    auto* terms = MakeText(base, "Terms", 20, {900, 400});
    auto* agree = GameObject::Create("Agree", base->transform())->AddComponent<engine::Button>();
    auto* disagree = GameObject::Create("Disagree", base->transform())->AddComponent<engine::Button>();
    // The rotation test relies on this component, as it scales the panel through layout actions.
    base->AddComponent<AutoLayoutAction>();
    popup = root->AddComponentWith<Popup>([&](Popup& p) {
      p.popupCanvas = canvas;
      p.canvasScaler = scaler;
      p.popupBaseTrans = baseRect;
      p.thumbnailField = base->AddComponent<engine::RawImage>();
      p.characterNameField = charText;
      p.modelNameField = modelText;
      p.autherNameField = authorText;
      p.vrmLicenseDescription = terms;
      p.agreeButton = agree;
      p.disagreeButton = disagree;
    });
    // Starts hidden, so a test that finds the canvas enabled knows that a request has opened it.
    canvas->setEnabled(false);
  }

  // Keeps the first four terms fixed and varies personal use and credit, so the expected texts in
  // the tests can share one beginning.
  static Popup::LicenseInfo Info(Commercial personal, Credit credit = Credit::Necessary) {
    Popup::LicenseInfo i;
    i.characterName = "Aster";
    i.modelName = "Formal";
    i.autherName = "Aster";
    i.allowedUser = quillora::AllowedUser::Everyone;
    i.violentUssage = quillora::UssageLicense::Disallow;
    i.sexualUssage = quillora::UssageLicense::Allow;
    i.corporateCommercialUssage = Commercial::Disallow;
    i.personalCommercialUssage = personal;
    i.displayCredit = credit;
    return i;
  }

  GameObject* root = nullptr;
  engine::Canvas* canvas = nullptr;
  engine::CanvasScaler* scaler = nullptr;
  RectTransform* baseRect = nullptr;
  Popup* popup = nullptr;
};

// The shared head covers the fixed terms. Profit and NonProfit put a small note under the line for
// individuals, while Disallow and Unknown have none. Attribution closes the block without a line
// break, and an Unknown value is shown without a colour.
TEST_F(PopupTest, EnglishTermsBlockWithNotesAndCreditLast) {
  Build();
  const std::string head =
      "Avatar use: <color=\"green\"><b>Yes</b></color>\n"
      "Violence: <color=\"red\"><b>No</b></color>\n"
      "Sexual acts: <color=\"green\"><b>Yes</b></color>\n"
      "Commercial use:\n- Corporates: <color=\"red\"><b>No</b></color>\n";
  EXPECT_EQ(
      popup->DescriptionText(Info(Commercial::Profit)),
      head +
          "- Individuals: <color=\"green\"><b>Yes</b></color>\n"
          "<size=12>∟<color=\"green\">For-profit activities (donations, etc.)</color>\n by individuals allowed</size>\n"
          "Attribution: <color=\"red\"><b>Necessary</b></color>");
  EXPECT_EQ(popup->DescriptionText(Info(Commercial::NonProfit, Credit::Unnecessary)),
            head +
                "- Individuals: <color=\"green\"><b>Non Profit Only</b></color>\n"
                "<size=12>∟<color=\"green\">Non-profit activities</color> by individuals only</size>\n"
                "Attribution: <color=\"green\"><b>Unnecessary</b></color>");
  EXPECT_EQ(popup->DescriptionText(Info(Commercial::Disallow, Credit::Unknown)),
            head + "- Individuals: <color=\"red\"><b>No</b></color>\nAttribution: <b>Unknown</b>");
  // A value the service maps to Unknown still shows a text.
  EXPECT_EQ(popup->DescriptionText(Info(Commercial::Unknown, Credit::Unknown)),
            head + "- Individuals: <b>Unknown</b>\nAttribution: <b>Unknown</b>");
  // Equal numbers of different term types are different keys.
  EXPECT_NE(popup->ValueText(Popup::TermType::UssageLicense, 1),
            popup->ValueText(Popup::TermType::CommercialUssageLicense, 1));
}

// The Japanese block is more than a translation: its values are not bold, and corporate and
// personal use each have a full line instead of sharing a heading. The name labels change with the
// language too.
TEST_F(PopupTest, JapaneseSystemLanguageSelectsTheJapaneseTexts) {
  Build(engine::SystemLanguage::Japanese);
  EXPECT_EQ(popup->DescriptionText(Info(Commercial::NonProfit)),
            "アバターでの利用：<color=\"green\">可</color>\n"
            "暴力表現での利用：<color=\"red\">不可</color>\n"
            "性的表現での利用：<color=\"green\">可</color>\n"
            "法人の商用利用：<color=\"red\">不可</color>\n"
            "個人の商用利用：<color=\"green\">非営利</color>のみ可\n"
            "<size=12>∟個人の<color=\"green\">非商用目的の利用（同人活動等）</color>のみ可</size>\n"
            "クレジット表記：<color=\"red\">必要</color>");
  popup->ShowPopup(Info(Commercial::Profit));
  EXPECT_EQ(popup->modelNameField->text(), "[モデル]" + kNbsp + "Formal");
  EXPECT_EQ(popup->autherNameField->text(), "[作者]" + kNbsp + "Aster");
}

// The three name lines are fitted in order, each no larger than the one above. The scene sizes are
// 48, 40 and 44, so the author line has to end at 40 or less even though its own name is short.
TEST_F(PopupTest, NamesUseNoBreakSpacesAndShrinkTopToBottom) {
  Build();
  auto info = Info(Commercial::Profit);
  info.characterName = "Aster of the Long Evening Road Wandering Through Many Distant Lands Again";
  info.modelName = "Short";
  popup->ShowPopup(info);
  EXPECT_TRUE(canvas->enabled());
  // An ordinary space would let the long name wrap inside the 600-unit column, so none may be left
  // in the text.
  EXPECT_EQ(popup->characterNameField->text().find(' '), std::string::npos);
  EXPECT_NE(popup->characterNameField->text().find(kNbsp + "of" + kNbsp), std::string::npos);
  EXPECT_EQ(popup->modelNameField->text(), "[Model]" + kNbsp + "Short");
  const int c = popup->characterNameField->fontSize(), m = popup->modelNameField->fontSize(),
            a = popup->autherNameField->fontSize();
  EXPECT_LT(c, 48);  // the long name shrank
  EXPECT_LE(m, c);
  EXPECT_LE(a, m);
  // A later short name starts again from the scene's sizes.
  popup->ShowPopup(Info(Commercial::Profit));
  // The sizes come from the scene and not from the previous popup; otherwise one long name would
  // keep later names small.
  EXPECT_EQ(popup->characterNameField->fontSize(), 48);
  EXPECT_EQ(popup->modelNameField->fontSize(), 40);
  popup->HidePopup();
  EXPECT_FALSE(canvas->enabled());
}

// A scaler and screen density with the local scale the panel should end up with.
struct CapCase {
  float scaleFactor;
  float dpi;
  float expected;
};

TEST_F(PopupTest, RotationCapsThePanelAtTwentyTwoCentimetres) {
  Build();
  // 254 dpi: one canvas unit at scale factor 1 measures 0.01 cm.
  const CapCase cases[] = {{1, 254, 1.0f}, {2, 254, 22.0f / 36.0f}, {2, 0, 1.0f}};
  // The panel is 1000 x 800 units. At scale factor 1 it measures 10 x 8 cm, a sum of 18, and keeps
  // its scale. At factor 2 it is 20 x 16 cm, a sum of 36, so it is scaled by 22 / 36, about 0.611.
  // A dpi of 0 gives no physical size, and the scale stays 1.
  for (const auto& c : cases) {
    // The previous case may have left the panel scaled down, so each one starts from 1.
    baseRect->transform()->setLocalScale(engine::Vector3::one);
    scaler->scaleFactor = c.scaleFactor;
    engine::Screen::SetDpi(c.dpi);
    popup->OnScreenRotated(engine::ScreenOrientation::Portrait, engine::ScreenOrientation::Portrait);
    PlayerLoop::Step();
    EXPECT_NEAR(baseRect->transform()->localScale().x, c.expected, 1e-4) << c.scaleFactor << " " << c.dpi;
    EXPECT_NEAR(baseRect->transform()->localScale().z, c.expected, 1e-4);
  }
  // The actions are dropped at the end of the frame: a later layout pass changes nothing.
  baseRect->transform()->setLocalScale(engine::Vector3::one);
  // The last case ended with dpi 0, where the scale would stay 1 anyway. With 254 dpi and the
  // scale factor still at 2, an action left over from before would shrink the panel to 0.611 and
  // be noticed.
  engine::Screen::SetDpi(254);
  PlayerLoop::Step();
  EXPECT_FLOAT_EQ(baseRect->transform()->localScale().x, 1.0f);
}

// Builds the item for a model seen by the account "me". An ownerId of "me" makes it the user's own
// model, while any other makes it a hearted model of somebody else. The credit string is the raw
// value from the service, and an empty one stands for terms that say nothing about credit.
quillora::VRMItemInfoFromVRoidCharacterModel MakeInfo(const std::string& ownerId, const std::string& credit) {
  auto model = std::make_shared<engine::hosting::CharacterModel>();
  model->id = "m-" + ownerId;
  model->name = "Formal";
  model->character.name = "Aster";
  model->character.user.id = ownerId;
  model->character.user.name = "Aster";
  model->is_hearted = ownerId != "me";
  engine::hosting::CharacterModelLicense license;
  license.credit = credit;
  model->license = license;
  engine::hosting::Account account;
  account.user_detail.user.id = "me";
  return quillora::VRMItemInfoFromVRoidCharacterModel(model, account, nullptr, nullptr);
}

TEST_F(PopupTest, AgreementIsAskedOnceUntilClearedAndNeverForOwnModels) {
  Build();
  auto own = MakeInfo("me", "necessary");
  auto hearted = MakeInfo("other", "unnecessary");

  // For an own model the task is complete on return and the canvas stays hidden, so no frame has
  // to be run.
  auto ownTask = popup->GetAgreementResult(&own, false, false);
  ASSERT_TRUE(ownTask.IsCompleted());
  EXPECT_TRUE(ownTask.GetResult());
  EXPECT_FALSE(canvas->enabled());

  // Disagree: false, nothing remembered, asked again.
  auto first = popup->GetAgreementResult(&hearted, false, false);
  EXPECT_TRUE(canvas->enabled());
  EXPECT_FALSE(first.IsCompleted());
  // The answer is read after a frame has run, which lets the waiting task finish. This pattern of
  // press, step and read is repeated below.
  popup->disagreeButton->Press();
  PlayerLoop::Step();
  ASSERT_TRUE(first.IsCompleted());
  EXPECT_FALSE(first.GetResult());
  EXPECT_FALSE(canvas->enabled());
  EXPECT_TRUE(popup->agreedModels.empty());

  auto second = popup->GetAgreementResult(&hearted, false, false);
  EXPECT_TRUE(canvas->enabled());
  popup->agreeButton->Press();
  PlayerLoop::Step();
  ASSERT_TRUE(second.IsCompleted());
  EXPECT_TRUE(second.GetResult());
  EXPECT_FALSE(canvas->enabled());

  // The agreement from the second request is remembered, so this one is answered at once without a
  // popup.
  auto third = popup->GetAgreementResult(&hearted, false, false);
  ASSERT_TRUE(third.IsCompleted());
  EXPECT_TRUE(third.GetResult());
  // showAlways asks again even for an agreed model.
  auto always = popup->GetAgreementResult(&hearted, true, false);
  EXPECT_FALSE(always.IsCompleted());
  popup->disagreeButton->Press();
  PlayerLoop::Step();
  ASSERT_TRUE(always.IsCompleted());
  EXPECT_FALSE(always.GetResult());

  // Forgetting the agreements makes the next request for the same model open the popup again and
  // wait for a button.
  popup->ClearAgreedModels();
  auto afterSignOut = popup->GetAgreementResult(&hearted, false, false);
  EXPECT_TRUE(canvas->enabled());
  popup->agreeButton->Press();
  PlayerLoop::Step();
  EXPECT_TRUE(afterSignOut.GetResult());
}

// Tap A, tap B while A's popup is up, press Agree once: B (whose terms are on screen) is agreed, A is declined.
TEST_F(PopupTest, ASecondRequestReplacesTheFirstAndAgreeAnswersTheTermsOnScreen) {
  Build();
  auto a = MakeInfo("other-a", "necessary");
  auto b = MakeInfo("other-b", "unnecessary");
  auto first = popup->GetAgreementResult(&a, false, false);
  // The search is case-sensitive. "Unnecessary" contains the word just with a small n, so a match
  // here means that the terms of the first model are on screen.
  EXPECT_NE(popup->vrmLicenseDescription->text().find("Necessary"), std::string::npos);
  auto second = popup->GetAgreementResult(&b, false, false);
  // Running a frame completes the replaced request with false, although no button was pressed. The
  // canvas stays open for the second one.
  PlayerLoop::Step();
  ASSERT_TRUE(first.IsCompleted());
  EXPECT_FALSE(first.GetResult());
  EXPECT_TRUE(canvas->enabled());
  EXPECT_NE(popup->vrmLicenseDescription->text().find("Unnecessary"), std::string::npos);
  EXPECT_FALSE(second.IsCompleted());
  popup->agreeButton->Press();
  PlayerLoop::Step();
  ASSERT_TRUE(second.IsCompleted());
  EXPECT_TRUE(second.GetResult());
  EXPECT_FALSE(canvas->enabled());
  // Agreements are kept by the address of the item, so a second item built for the same model
  // would count as not agreed.
  EXPECT_EQ(popup->agreedModels, (std::set<const quillora::IVRMItemInfo*>{&b}));
  // The next request shows a fresh popup and waits for its own answer.
  auto third = popup->GetAgreementResult(&a, false, false);
  EXPECT_TRUE(canvas->enabled());
  popup->disagreeButton->Press();
  PlayerLoop::Step();
  ASSERT_TRUE(third.IsCompleted());
  EXPECT_FALSE(third.GetResult());
}

// Makes a service error with a fixed message. Where "raw message" turns up in a result, the code
// had no wording of its own and the message was passed through.
quillora::ApiErrorFormatException ApiError(std::string code, nlohmann::json details = nlohmann::json::object()) {
  engine::hosting::ApiErrorFormat e;
  e.code = std::move(code);
  e.message = "raw message";
  e.details = std::move(details);
  return quillora::ApiErrorFormatException(e);
}

TEST(HostedModelTextsTest, SaysWhichListFailedAndWhyInPlainWords) {
  const std::vector<std::pair<quillora::ApiErrorFormatException, std::string>> cases = {
      {ApiError("TOO_MANY_REQUESTS", {{"retry_after", "120"}}), "the service is busy, wait 120 s"},
      {ApiError("TOO_MANY_REQUESTS", {{"retry_after", "Wed, 21 Oct 2026 07:28:00 GMT"}}),
       "the service is busy until Wed, 21 Oct 2026 07:28:00 GMT"},
      {ApiError("TOO_MANY_REQUESTS"), "the service is busy"},
      {ApiError("HTTP_REQUEST_FAILED"), "no complete answer from the service"},
      {ApiError("HTTP_REQUEST_FAILED", {{"timed_out", true}}), "no complete answer from the service"},
      {ApiError("INVALID_RESPONSE"), "the service's answer is unreadable"},
      {ApiError("HTTP_502"), "the service failed"},
      {ApiError("OAUTH_FORBIDDEN"), "raw message"},
  };
  // A retry_after made of digits is read as seconds, and other text is shown as the time to wait
  // for. For a list, timed_out changes nothing. The first argument picks the list, false for
  // hearted models and true for the user's own.
  for (const auto& [error, reason] : cases) {
    EXPECT_EQ(HostedModelTexts::ListFailed(false, error),
              "could not load hearted models: " + reason + ", tap to retry");
  }
  // An exception that is no service error contributes its what() text as the reason.
  EXPECT_EQ(HostedModelTexts::ListFailed(true, std::runtime_error("boom")),
            "could not load your models: boom, tap to retry");
}

// A model's download: a stall and a broken connection read differently, bytes that are no model say so, and the
// hosting layer's own error type is understood as well as the client's.
TEST(HostedModelTextsTest, SaysWhyAModelFailedToLoadInBothLanguages) {
  // The parameter is taken as auto, so the exception keeps its concrete type inside the pointer,
  // and ModelFailed can tell the types apart after rethrowing it.
  auto model = [](auto error) { return HostedModelTexts::ModelFailed(std::make_exception_ptr(error)); };
  engine::hosting::ApiErrorFormat stalled;
  stalled.code = "HTTP_REQUEST_FAILED";
  stalled.details["timed_out"] = true;
  const engine::hosting::ApiErrorException stalledDownload(stalled);
  // Unlike for a list, timed_out matters here: with it the download stalled, without it the
  // download broke off.
  EXPECT_EQ(model(stalledDownload), "could not load this model: the download stalled");
  EXPECT_EQ(model(ApiError("HTTP_REQUEST_FAILED")), "could not load this model: the download broke off");
  EXPECT_EQ(model(ApiError("INVALID_MODEL")), "could not load this model: the file is not a usable model");
  EXPECT_EQ(model(engine::vrm::VrmFormatException("no JSON chunk")),
            "could not load this model: the file is not a usable model");
  // The status is taken from the code, so HTTP_403 appears as "HTTP 403" in the text.
  EXPECT_EQ(model(ApiError("HTTP_403")), "could not load this model: the service refused it (HTTP 403)");
  EXPECT_EQ(model(std::runtime_error("VRoid Hub account is null.")),
            "could not load this model: VRoid Hub account is null.");
  EXPECT_EQ(HostedModelTexts::TapToRetry(), "Tap to retry");

  // Switches the language for the rest of the test. The destructor removes the override when the
  // scope ends, even if an exception leaves it early, so later tests do not run in Japanese.
  struct Japanese {
    Japanese() { engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::Japanese); }
    ~Japanese() { engine::Application::SetSystemLanguageOverride(std::nullopt); }
  } japanese;
  EXPECT_EQ(model(stalledDownload), "このモデルを読み込めませんでした：ダウンロードが止まりました");
  EXPECT_EQ(HostedModelTexts::TapToRetry(), "タップで再試行");
  EXPECT_EQ(HostedModelTexts::ListFailed(true, ApiError("TOO_MANY_REQUESTS", {{"retry_after", "30"}})),
            "自分のモデルを読み込めませんでした：サービスが混み合っています（30 秒お待ちください）（タップで再試行）");
}

// Credit is asked for when the terms say "necessary". An empty value counts as not required, and
// so does a null item, which has no terms to look at.
TEST(CreditRequiredTest, OnlyHostingServiceModelsWhoseTermsAskForCredit) {
  auto necessary = MakeInfo("other", "necessary");
  auto unnecessary = MakeInfo("other", "unnecessary");
  auto unknown = MakeInfo("other", "");
  EXPECT_TRUE(MainMenuVRoidHub::CreditRequired(&necessary));
  EXPECT_FALSE(MainMenuVRoidHub::CreditRequired(&unnecessary));
  EXPECT_FALSE(MainMenuVRoidHub::CreditRequired(&unknown));
  EXPECT_FALSE(MainMenuVRoidHub::CreditRequired(nullptr));
}

}  // namespace
