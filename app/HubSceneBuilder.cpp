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
using ui_build::MakeButton;
using ui_build::Place;

const Color kPanelColour{0.05f, 0.06f, 0.09f, 0.9f};
constexpr const char* kNotConfigured = "VRoid Hub: not configured (no hub.json)";

engine::Text* Label(GameObject* go, const std::string& text, int size,
                    engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter, Color colour = kInk) {
  return ui_build::Label(go, text, size, alignment, colour);
}

// The service client resolves the usage icons through this; it outlives every scene built here.
engine::Container& HubContainer() {
  static engine::Container container;
  return container;
}

}  // namespace

HubScene BuildHubScene(const MenuScene& menu) {
  HubScene scene;
  if (!menu.menu || !menu.canvas) throw std::invalid_argument("BuildHubScene: no menu");
  GameObject* canvasObject = menu.canvas->gameObject();

  // ---- the client
  const std::optional<engine::hosting::SDKConfiguration> config = engine::hosting::SDKConfiguration::LoadDefault();
  HubContainer().Register<VRMUsageDescriptionIcons>(menu.menu->vrmUsageDescriptionIcons.get());
  auto* hub = GameObject::Create("VRoidHubManager")->AddComponentWith<VRoidHubManager>([&](VRoidHubManager& m) {
    if (config) m.sdkConfiguration = *config;
    m.Inject(HubContainer());
  });
  scene.hubManager = hub;

  // ---- the code entry, above the menu panel
  GameObject* codePanel = Child(canvasObject, "VRoidHubCodePanel");
  Place(codePanel, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-60, 260});
  codePanel->AddComponent<engine::Image>()->setColor(kPanelColour);
  GameObject* hint = Child(codePanel, "Hint");
  Place(hint, {0, 1}, {1, 1}, {0.5f, 1}, {0, -16}, {-40, 60});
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
  hub->inputField = input;
  const engine::Ref<VRoidHubManager> hubRef(hub);
  codeButton->onClick.Add([hubRef] {
    if (hubRef) hubRef->RegisterCode("");
  });
  // The watcher sits on the panel's parent so it keeps running while the panel is hidden.
  codePanel->SetActive(false);
  canvasObject->AddComponentWith<VRoidHubCodePanel>([&](VRoidHubCodePanel& p) {
    p.hub = hub;
    p.panel = codePanel;
  });
  scene.codePanel = codePanel;
  scene.codeField = input;
  scene.codeButton = codeButton;

  // ---- the sign-in button (top right, below the version) and the list's connect button
  GameObject* loginObject = Child(canvasObject, "VRoidHubLogin");
  Place(loginObject, {1, 1}, {1, 1}, {1, 1}, {-30, -90}, {640, 100});
  engine::Text* loginLabel = nullptr;
  engine::Button* loginButton = MakeButton(loginObject, "LoginButton", VRoidLoginUI::ConnectLabel, 30, &loginLabel);
  Fill(loginButton->gameObject());
  GameObject* iconObject = Child(loginObject, "UserIcon");
  Place(iconObject, {0, 0.5f}, {0, 0.5f}, {1, 0.5f}, {-10, 0}, {90, 90});
  auto* icon = iconObject->AddComponent<engine::RawImage>();
  icon->raycastTarget = false;
  iconObject->SetActive(false);
  scene.loginButton = loginButton;
  scene.loginButtonText = loginLabel;

  engine::Button* listButton = nullptr;
  if (menu.modelListRoot) {
    listButton = MakeButton(menu.modelListRoot, "ConnectToVRoidHubButton", VRoidLoginUI::ConnectLabel, 28);
    Place(listButton->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {250, 330});
    scene.listConnectButton = listButton;
  }

  if (config) {
    auto* login = loginObject->AddComponentWith<VRoidLoginUI>([&](VRoidLoginUI& l) {
      l.userIconField = icon;
      l.loginoutButton = loginButton;
      l.buttonText = loginLabel;
      l.loginoutButtonInModelSelection = listButton;
      l.vRoidHubManager = hub;
    });
    scene.loginUI = login;
    const engine::Ref<VRoidLoginUI> loginRef(login);
    for (engine::Button* b : {loginButton, listButton})
      if (b)
        b->onClick.Add([loginRef] {
          if (loginRef) loginRef->OnButtonClicked();
        });
  } else {
    // Without a client registration a sign-in cannot work: say so instead of offering it.
    loginLabel->setText(kNotConfigured);
    loginButton->setInteractable(false);
    if (listButton) listButton->gameObject()->SetActive(false);
  }

  // ---- the usage-terms popup: its own canvas above the menu, disabled until asked
  auto* popupCanvas = ui_build::MakeScreenCanvas("VRMLicensePopupCanvas", 20);
  GameObject* popupObject = popupCanvas->gameObject();
  GameObject* base = Child(popupObject, "PopupBase");
  auto* baseRect = Place(base, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {960, 1400});
  base->AddComponent<engine::Image>()->setColor(kPanelColour);
  GameObject* title = Child(base, "Title");
  Place(title, {0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {-40, 70});
  Label(title, "VRoid Hub", 40, engine::TextAnchor::MiddleCenter, Color::white);
  GameObject* thumb = Child(base, "Thumbnail");
  Place(thumb, {0, 1}, {0, 1}, {0, 1}, {30, -110}, {300, 300});
  auto* thumbnail = thumb->AddComponent<engine::RawImage>();
  GameObject* names = Child(base, "Names");
  Place(names, {0, 1}, {1, 1}, {0, 1}, {350, -110}, {-380, 300});
  GameObject* charName = Child(names, "CharacterName");
  Place(charName, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 130});
  auto* charText = Label(charName, "", 52, engine::TextAnchor::MiddleLeft, Color::white);
  GameObject* modelName = Child(names, "ModelName");
  Place(modelName, {0, 1}, {1, 1}, {0.5f, 1}, {0, -135}, {0, 100});
  auto* modelText = Label(modelName, "", 40, engine::TextAnchor::MiddleLeft, Color::white);
  GameObject* author = Child(names, "AutherName");
  Place(author, {0, 1}, {1, 1}, {0.5f, 1}, {0, -240}, {0, 60});
  auto* authorText = Label(author, "", 36, engine::TextAnchor::MiddleLeft, Color::white);
  GameObject* terms = Child(base, "License");
  Place(terms, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 40}, {-60, -720});
  auto* termsText = Label(terms, "", 36, engine::TextAnchor::UpperLeft, Color::white);
  termsText->setSupportRichText(true);
  GameObject* buttons = Child(base, "Buttons");
  Place(buttons, {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {-60, 130});
  engine::Button* disagree = MakeButton(buttons, "DisagreeButton", "Disagree", 36);
  Place(disagree->gameObject(), {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {-10, 0}, {-20, 0});
  engine::Button* agree = MakeButton(buttons, "AgreeButton", "Agree", 36);
  Place(agree->gameObject(), {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {10, 0}, {-20, 0});
  base->AddComponent<AutoLayoutAction>();
  (void)baseRect;
  auto* popup = popupObject->AddComponentWith<VRMLicensePopupManager>([&](VRMLicensePopupManager& p) {
    p.popupCanvas = popupCanvas;
    p.canvasScaler = popupObject->GetComponent<engine::CanvasScaler>();
    p.popupBaseTrans = baseRect;
    p.thumbnailField = thumbnail;
    p.characterNameField = charText;
    p.modelNameField = modelText;
    p.autherNameField = authorText;
    p.vrmLicenseDescription = termsText;
    p.agreeButton = agree;
    p.disagreeButton = disagree;
  });
  popupCanvas->setEnabled(false);
  scene.popup = popup;
  scene.popupCanvas = popupCanvas;
  scene.agreeButton = agree;
  scene.disagreeButton = disagree;

  // ---- the menu's hosting-service half, on the menu's object (it finds the sign-in button below it)
  auto* hubList = canvasObject->AddComponentWith<MainMenuVRoidHub>([&](MainMenuVRoidHub& h) {
    h.vRoidHubManager = hub;
    h.vrmLicensePopupManager = popup;
  });
  hubList->Attach(*menu.menu);
  scene.hubList = hubList;
  return scene;
}

}  // namespace quillora
