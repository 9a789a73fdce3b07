#include "app/HubSceneBuilder.h"

#include <optional>
#include <string>

#include "app/MenuSceneBuilder.h"
#include "app/UiBuild.h"
#include "engine/core/Container.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/hosting/SDKConfiguration.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/menu/AutoLayoutAction.h"
#include "src/menu/MainMenu.h"
#include "src/menu/MainMenuVRoidHub.h"
#include "src/menu/UIRectChanger.h"
#include "src/menu/VRMLicensePopupManager.h"
#include "src/menu/VRoidHubCodePanel.h"
#include "src/menu/VRoidLoginUI.h"
#include "src/models/VRoidHubManager.h"

namespace quillora {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using ui_build::Child;
using ui_build::Fill;
using ui_build::kControlColour;
using ui_build::kInk;
using ui_build::Label;
using ui_build::MakeButton;
using ui_build::Place;

const Color kPanelColour{0.05f, 0.06f, 0.09f, 0.9f};
constexpr const char* kNotConfigured = "VRoid Hub: not configured (no hub.json)";
constexpr const char* kNotConfiguredJapanese = "VRoid Hub：未設定\n（hub.json なし）";

// The service client resolves the usage icons through this; it outlives every scene built here.
engine::Container& HubContainer() {
  static engine::Container container;
  return container;
}

// The client, configured from hub.json when there is one.
VRoidHubManager* BuildClient(const MenuScene& menu, const std::optional<engine::hosting::SDKConfiguration>& config) {
  HubContainer().Register<VRMUsageDescriptionIcons>(menu.menu->vrmUsageDescriptionIcons.get());
  return GameObject::Create("VRoidHubManager")->AddComponentWith<VRoidHubManager>([&](VRoidHubManager& m) {
    if (config) m.sdkConfiguration = *config;
    m.Inject(HubContainer());
  });
}

// The code entry, above the menu panel; shown while a browser sign-in waits for its code.
void BuildCodePanel(GameObject* canvasObject, VRoidHubManager* hub, HubScene& scene) {
  GameObject* codePanel = Child(canvasObject, "VRoidHubCodePanel");
  Place(codePanel, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-60, 260});
  codePanel->AddComponent<engine::Image>()->setColor(kPanelColour);
  GameObject* hint = Child(codePanel, "Hint");
  Place(hint, {0, 1}, {1, 1}, {0, 1}, {20, -16}, {-260, 60});  // clear of the Cancel button
  Label(hint, "Paste the code shown in the browser", 30, engine::TextAnchor::MiddleCenter, Color::white);
  GameObject* field = Child(codePanel, "CodeField");
  Place(field, {0, 0}, {1, 0}, {0, 0}, {20, 24}, {-260, 110});
  field->AddComponent<engine::Image>()->setColor(kControlColour);
  GameObject* fieldText = Child(field, "Text");
  Fill(fieldText, 10);
  engine::Text* codeText = Label(fieldText, "", 30, engine::TextAnchor::MiddleLeft);
  auto* input = field->AddComponentWith<engine::InputField>([&](engine::InputField& f) { f.textComponent = codeText; });
  engine::Button* codeButton = MakeButton(codePanel, "RegisterCodeButton", "OK", 34);
  Place(codeButton->gameObject(), {1, 0}, {1, 0}, {1, 0}, {-20, 24}, {200, 110});
  engine::Button* cancelButton = MakeButton(codePanel, "CancelSignInButton", "Cancel", 30);
  Place(cancelButton->gameObject(), {1, 1}, {1, 1}, {1, 1}, {-20, -16}, {180, 60});
  hub->inputField = input;
  const engine::Ref<VRoidHubManager> hubRef(hub);
  codeButton->onClick.Add([hubRef] {
    if (hubRef) hubRef->RegisterCode("");
  });
  cancelButton->onClick.Add([hubRef] {
    if (hubRef) hubRef->CancelAuthorize();
  });
  // The watcher sits on the panel's parent so it keeps running while the panel is hidden.
  codePanel->SetActive(false);
  // Where the code entry was: why the sign-in ended, until the next one starts.
  GameObject* messageObject = Child(canvasObject, "VRoidHubSignInMessage");
  Place(messageObject, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-60, 80});
  messageObject->AddComponent<engine::Image>()->setColor(kPanelColour);
  GameObject* messageText = Child(messageObject, "Text");
  Fill(messageText, 10);
  engine::Text* message = Label(messageText, "", 30, engine::TextAnchor::MiddleCenter, Color::white);
  messageObject->SetActive(false);
  canvasObject->AddComponentWith<VRoidHubCodePanel>([&](VRoidHubCodePanel& p) {
    p.hub = hub;
    p.panel = codePanel;
    p.message = message;
  });
  scene.codePanel = codePanel;
  scene.codeField = input;
  scene.codeButton = codeButton;
  scene.codeCancelButton = cancelButton;
  scene.signInMessage = message;
}

// The sign-in button's object and the user's icon beside the button.
struct LoginParts {
  GameObject* object = nullptr;
  engine::RawImage* icon = nullptr;
};

// The sign-in button (top right, below the version) with the user's icon beside it, and the list's connect
// button.
LoginParts BuildLoginButtons(GameObject* canvasObject, const MenuScene& menu, HubScene& scene) {
  GameObject* loginObject = Child(canvasObject, "VRoidHubLogin");
  Place(loginObject, {1, 1}, {1, 1}, {1, 1}, {-30, -90}, {640, 100});
  scene.loginButton = MakeButton(loginObject, "LoginButton", VRoidLoginUI::ConnectLabel, 30, &scene.loginButtonText);
  // The icon keeps to the left end of the sign-in row: beside it, on a narrow screen, it covered the Menu button.
  Place(scene.loginButton->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {50, 0}, {-100, 0});
  GameObject* iconObject = Child(loginObject, "UserIcon");
  Place(iconObject, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {90, 90});
  auto* icon = iconObject->AddComponent<engine::RawImage>();
  icon->raycastTarget = false;
  iconObject->SetActive(false);

  if (menu.modelListRoot) {
    scene.listConnectButton = MakeButton(menu.modelListRoot, "ConnectToVRoidHubButton", VRoidLoginUI::ConnectLabel, 28);
    Place(scene.listConnectButton->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {250, 330});
  }
  return {loginObject, icon};
}

// The sign-in buttons' controller; without a client registration a sign-in cannot work, so the button says so
// instead of offering it.
void WireLogin(bool configured, VRoidHubManager* hub, const LoginParts& login, HubScene& scene) {
  if (!configured) {
    scene.loginButtonText->setText(kNotConfigured);
    ui_build::Localize(scene.loginButtonText, kNotConfigured, kNotConfiguredJapanese);
    scene.loginButton->setInteractable(false);
    if (scene.listConnectButton) scene.listConnectButton->gameObject()->SetActive(false);
    return;
  }
  scene.loginUI = login.object->AddComponentWith<VRoidLoginUI>([&](VRoidLoginUI& l) {
    l.userIconField = login.icon;
    l.loginoutButton = scene.loginButton;
    l.buttonText = scene.loginButtonText;
    l.loginoutButtonInModelSelection = scene.listConnectButton;
    l.vRoidHubManager = hub;
  });
  const engine::Ref<VRoidLoginUI> loginRef(scene.loginUI);
  for (engine::Button* b : {scene.loginButton, scene.listConnectButton})
    if (b)
      b->onClick.Add([loginRef] {
        if (loginRef) loginRef->OnButtonClicked();
      });
}

// The popup's texts: the model's names and its usage terms.
struct PopupTexts {
  engine::Text* character = nullptr;
  engine::Text* model = nullptr;
  engine::Text* author = nullptr;
  engine::Text* terms = nullptr;
};

// The popup is laid out in half units of the other canvases (its scaler's reference is half theirs): the same
// size on the screen, while the terms' fixed small notes (rich-text size 12) come out readable.
constexpr float kPopupUnit = 0.5f;
constexpr float U(float v) { return v * kPopupUnit; }
int FontU(int size) { return static_cast<int>(U(static_cast<float>(size))); }

// Portrait as placed; landscape from `landscape`.
void TurnWith(RectTransform* rect, const RectTransformParams& landscape) {
  rect->gameObject()->AddComponentWith<UIRectChanger>([&](UIRectChanger& c) {
    c.orientationRectTransformParamsPair =
        OrientationRectTransformParamsPair(UIRectChanger::GetRectTransformParams(rect), landscape);
  });
}

// The names column beside the thumbnail; in landscape it keeps to the left half, the terms take the right.
void BuildPopupNames(GameObject* base, PopupTexts& texts) {
  GameObject* names = Child(base, "Names");
  RectTransform* rect = Place(names, {0, 1}, {1, 1}, {0, 1}, {U(350), U(-110)}, {U(-380), U(300)});
  TurnWith(rect, RectTransformParams{{0.5f, 1}, {0, 1}, {U(350), U(-110), U(-380), U(300)}, {0, 1}});
  GameObject* charName = Child(names, "CharacterName");
  Place(charName, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, U(130)});
  texts.character = Label(charName, "", FontU(52), engine::TextAnchor::MiddleLeft, Color::white);
  GameObject* modelName = Child(names, "ModelName");
  Place(modelName, {0, 1}, {1, 1}, {0.5f, 1}, {0, U(-135)}, {0, U(100)});
  texts.model = Label(modelName, "", FontU(40), engine::TextAnchor::MiddleLeft, Color::white);
  GameObject* author = Child(names, "AutherName");
  Place(author, {0, 1}, {1, 1}, {0.5f, 1}, {0, U(-240)}, {0, U(60)});
  texts.author = Label(author, "", FontU(36), engine::TextAnchor::MiddleLeft, Color::white);
}

// The usage-terms popup: its own canvas above the menu, disabled until asked. Portrait: the thumbnail and the
// names at the top, the terms below them, the buttons at the bottom. Landscape: a wider, lower panel with the
// terms to the right of the thumbnail and names, so it fits a landscape screen.
void BuildLicensePopup(HubScene& scene) {
  auto* popupCanvas = ui_build::MakeScreenCanvas("VRMLicensePopupCanvas", 20);
  GameObject* popupObject = popupCanvas->gameObject();
  if (auto* scaler = popupObject->GetComponent<engine::CanvasScaler>())
    scaler->referenceResolution = {U(1080), U(1920)};
  // Its own orientation watcher: the popup refits its fonts, caps its size and turns its layout with the screen.
  popupObject->AddComponent<ScreenOrientationManager>();
  // Nothing below the popup takes a touch while it is open.
  GameObject* blocker = Child(popupObject, "Blocker");
  Fill(blocker);
  blocker->AddComponent<engine::Image>()->setColor({0, 0, 0, 0.45f});
  GameObject* base = Child(popupObject, "PopupBase");
  auto* baseRect = Place(base, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {U(960), U(1400)});
  TurnWith(baseRect, RectTransformParams{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0, U(1700), U(880)}, {0.5f, 0.5f}});
  base->AddComponent<engine::Image>()->setColor(kPanelColour);
  GameObject* title = Child(base, "Title");
  Place(title, {0, 1}, {1, 1}, {0.5f, 1}, {0, U(-20)}, {U(-40), U(70)});
  Label(title, "VRoid Hub", FontU(40), engine::TextAnchor::MiddleCenter, Color::white);
  GameObject* thumb = Child(base, "Thumbnail");
  Place(thumb, {0, 1}, {0, 1}, {0, 1}, {U(30), U(-110)}, {U(300), U(300)});
  auto* thumbnail = thumb->AddComponent<engine::RawImage>();
  PopupTexts texts;
  BuildPopupNames(base, texts);
  GameObject* terms = Child(base, "License");
  // Below the thumbnail and names, above the buttons.
  RectTransform* termsRect = Place(terms, {0, 0}, {1, 1}, {0.5f, 1}, {0, U(-430)}, {U(-60), U(-610)});
  TurnWith(termsRect, RectTransformParams{{1, 1}, {0.5f, 0}, {U(-7.5f), U(-110), U(-45), U(-290)}, {0.5f, 1}});
  texts.terms = Label(terms, "", FontU(36), engine::TextAnchor::UpperLeft, Color::white);
  texts.terms->setSupportRichText(true);
  GameObject* buttons = Child(base, "Buttons");
  Place(buttons, {0, 0}, {1, 0}, {0.5f, 0}, {0, U(30)}, {U(-60), U(130)});
  scene.disagreeButton = MakeButton(buttons, "DisagreeButton", "Disagree", FontU(36));
  Place(scene.disagreeButton->gameObject(), {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {U(-10), 0}, {U(-20), 0});
  scene.agreeButton = MakeButton(buttons, "AgreeButton", "Agree", FontU(36));
  Place(scene.agreeButton->gameObject(), {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {U(10), 0}, {U(-20), 0});
  base->AddComponent<AutoLayoutAction>();
  scene.popup = popupObject->AddComponentWith<VRMLicensePopupManager>([&](VRMLicensePopupManager& p) {
    p.popupCanvas = popupCanvas;
    p.canvasScaler = popupObject->GetComponent<engine::CanvasScaler>();
    p.popupBaseTrans = baseRect;
    p.thumbnailField = thumbnail;
    p.characterNameField = texts.character;
    p.modelNameField = texts.model;
    p.autherNameField = texts.author;
    p.vrmLicenseDescription = texts.terms;
    p.agreeButton = scene.agreeButton;
    p.disagreeButton = scene.disagreeButton;
  });
  popupCanvas->setEnabled(false);
  scene.popupCanvas = popupCanvas;
}

}  // namespace

HubScene BuildHubScene(const MenuScene& menu) {
  HubScene scene;
  if (!menu.menu || !menu.canvas) throw std::invalid_argument("BuildHubScene: no menu");
  GameObject* canvasObject = menu.canvas->gameObject();

  const std::optional<engine::hosting::SDKConfiguration> config = engine::hosting::SDKConfiguration::LoadDefault();
  scene.hubManager = BuildClient(menu, config);
  BuildCodePanel(canvasObject, scene.hubManager, scene);
  const LoginParts login = BuildLoginButtons(canvasObject, menu, scene);
  WireLogin(config.has_value(), scene.hubManager, login, scene);
  BuildLicensePopup(scene);

  // The menu's hosting-service half, on the menu's object (it finds the sign-in button below it).
  scene.hubList = canvasObject->AddComponentWith<MainMenuVRoidHub>([&](MainMenuVRoidHub& h) {
    h.vRoidHubManager = scene.hubManager;
    h.vrmLicensePopupManager = scene.popup;
  });
  scene.hubList->Attach(*menu.menu);
  return scene;
}

}  // namespace quillora
