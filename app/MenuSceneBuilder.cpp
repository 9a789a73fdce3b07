#include "app/MenuSceneBuilder.h"

#include <string>

#include "app/ScriptStep.h"
#include "app/UiBuild.h"
#include "engine/ar/ARCameraBackground.h"
#include "engine/ar/ARCameraManager.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "src/arview/ARCameraBackgroundNotRequireARManager.h"
#include "src/arview/HMDCameraShader.h"
#include "src/arview/HMDModeManager.h"
#include "src/arview/LensDistortionChanger.h"
#include "src/arview/LensDistortionShader.h"
#include "src/character/hub/CharacterManager.h"
#include "src/common/PlayerPrefsKey.h"
#include "src/common/VersionSetter.h"
#include "src/menu/MainMenu.h"
#include "src/menu/RuntimeScreenShot.h"
#include "src/menu/ScreenShotManager.h"
#include "src/menu/TextAutOmit.h"
#include "src/menu/TextLocalizer.h"
#include "src/menu/TextSourceFromFileWithVersion.h"
#include "src/menu/TextSourceFromInspector.h"
#include "src/menu/VRMItemManager.h"
#include "src/models/VRMLoader.h"
#include "src/models/VRMUsageDescriptionIcons.h"

namespace quillora {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::SystemLanguage;
using engine::Vector2;
using ui_build::Child;
using ui_build::Fill;
using ui_build::kControlColour;
using ui_build::kInk;
using ui_build::Place;

const Color kPanelColour{0.05f, 0.06f, 0.09f, 0.62f};

engine::Text* Label(GameObject* go, const std::string& text, int size,
                    engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter, Color colour = kInk) {
  return ui_build::Label(go, text, size, alignment, colour);
}

// A label whose text follows the system language (English first, so other languages read English).
void Localize(engine::Text* text, const std::string& english, const std::string& japanese) {
  GameObject* go = text->gameObject();
  auto* source = go->AddComponentWith<TextSourceFromInspector>([&](TextSourceFromInspector& s) {
    s.messageList = {{SystemLanguage::English, english}, {SystemLanguage::Japanese, japanese}};
  });
  go->AddComponentWith<TextLocalizer>([&](TextLocalizer& l) {
    l.autoSetText = text;
    l.textSourceComponent = source;
  });
}

engine::Button* MakeButton(GameObject* parent, const char* name, const std::string& english,
                           const std::string& japanese, int fontSize = 34) {
  engine::Text* label = nullptr;
  engine::Button* button = ui_build::MakeButton(parent, name, english, fontSize, &label);
  Localize(label, english, japanese);
  return button;
}

engine::Toggle* MakeToggle(GameObject* parent, const char* name, const std::string& english,
                           const std::string& japanese) {
  const ui_build::CheckRow row = ui_build::MakeCheckRow(parent, name, english, 44, 26, kControlColour, kInk);
  Localize(row.label, english, japanese);
  return row.row->AddComponentWith<engine::Toggle>([&](engine::Toggle& t) {
    t.graphic = row.mark;
    t.SetIsOnWithoutNotify(false);
  });
}

engine::Slider* MakeSlider(GameObject* parent, const char* name, const std::string& english,
                           const std::string& japanese, float min, float max, float value) {
  GameObject* row = Child(parent, name);
  RectTransform::Ensure(row);
  GameObject* label = Child(row, "Label");
  Place(label, {0, 0}, {0.38f, 1}, {0, 0.5f}, {0, 0}, {0, 0});
  Localize(Label(label, english, 28, engine::TextAnchor::MiddleLeft, Color::white), english, japanese);
  GameObject* track = Child(row, "Slider");
  Place(track, {0.4f, 0.3f}, {1, 0.7f}, {0.5f, 0.5f}, {0, 0}, {-20, 0});
  track->AddComponent<engine::Image>()->setColor({0.55f, 0.58f, 0.66f, 1});
  GameObject* fill = Child(track, "Fill");
  auto* fillRect = Fill(fill);
  fill->AddComponent<engine::Image>()->setColor({0.36f, 0.66f, 0.95f, 1});
  fill->GetComponent<engine::Image>()->raycastTarget = false;
  GameObject* handle = Child(track, "Handle");
  auto* handleRect = Place(handle, {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {36, 24});
  handle->AddComponent<engine::Image>()->setColor(Color::white);
  return track->AddComponentWith<engine::Slider>([&](engine::Slider& s) {
    s.fillRect = fillRect;
    s.handleRect = handleRect;
    s.setMinValue(min);
    s.setMaxValue(max);
    // The eyes and materials start from these values, so a stored value equal to them changes nothing.
    s.SetValueWithoutNotify(value);
  });
}

std::shared_ptr<engine::Texture2D> DefaultThumbnail() {
  constexpr int kSize = 64;
  auto t = engine::Texture2D::Create(kSize, kSize, engine::TextureFormat::RGBA32);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // A head-and-shoulders silhouette on a soft background.
      const float dx = (x - kSize / 2.0f) / kSize, dyHead = (y - kSize * 0.62f) / kSize,
                  dyBody = (y + kSize * 0.1f) / kSize;
      const bool head = dx * dx + dyHead * dyHead < 0.03f;
      const bool body = dx * dx * 0.6f + dyBody * dyBody < 0.09f;
      t->SetPixel(x, y, head || body ? Color(0.62f, 0.66f, 0.76f, 1) : Color(0.82f, 0.85f, 0.9f, 1));
    }
  t->Apply(false);
  return t;
}

// One list item; inactive, cloned by the menu per model.
GameObject* MakeItemTemplate(GameObject* parent) {
  GameObject* item = Child(parent, "ModelItemTemplate");
  Place(item, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {250, 330});
  item->AddComponent<engine::Image>()->setColor({1, 1, 1, 0.92f});
  auto* button = item->AddComponent<engine::Button>();

  GameObject* thumb = Child(item, "Thumbnail");
  Place(thumb, {0, 1}, {1, 1}, {0.5f, 1}, {0, -8}, {-16, 170});
  auto* thumbnail = thumb->AddComponent<engine::RawImage>();
  thumbnail->raycastTarget = false;

  GameObject* nameObject = Child(item, "Name");
  auto* nameRect = Place(nameObject, {0, 1}, {1, 1}, {0.5f, 1}, {0, -182}, {-16, 40});
  auto* nameText = Label(nameObject, "", 28);
  nameText->setHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  auto* name = nameObject->AddComponentWith<TextAutOmit>([&](TextAutOmit& t) {
    t.textField = nameText;
    t.baseTrans = nameRect;
  });

  GameObject* sourceObject = Child(item, "Source");
  Place(sourceObject, {0, 1}, {1, 1}, {0, 1}, {12, -224}, {-60, 30});
  auto* sourceText = Label(sourceObject, "", 22, engine::TextAnchor::MiddleLeft, {0.35f, 0.37f, 0.45f, 1});
  GameObject* sourceIconObject = Child(item, "SourceIcon");
  Place(sourceIconObject, {1, 1}, {1, 1}, {1, 1}, {-12, -224}, {30, 30});
  auto* sourceIcon = sourceIconObject->AddComponent<engine::Image>();

  engine::Image* usage[4];
  for (int i = 0; i < 4; ++i) {
    GameObject* icon = Child(item, "UsageIcon");
    Place(icon, {0, 1}, {0, 1}, {0, 1}, {12.0f + i * 56.0f, -258}, {42, 42});
    usage[i] = icon->AddComponent<engine::Image>();
    usage[i]->setPreserveAspect(true);
    usage[i]->raycastTarget = false;
  }
  GameObject* statusObject = Child(item, "Status");
  Place(statusObject, {0, 0}, {1, 0}, {0.5f, 0}, {0, 4}, {-16, 26});
  auto* status = Label(statusObject, "Not Loaded.", 22);

  item->AddComponentWith<VRMItemManager>([&](VRMItemManager& m) {
    m.vrmThumbnail = thumbnail;
    m.characterNameField = name;
    m.vrmSourceTypeNameField = sourceText;
    m.vrmSourceTypeIcon = sourceIcon;
    m.defaultThumbnail = DefaultThumbnail();
    m.thumbnailSize = {256, 192};
    m.allowedUserIconField = usage[0];
    m.violentUsageIconField = usage[1];
    m.sexualUsageIconField = usage[2];
    m.commercialUsage = usage[3];
    m.statusField = status;
    m.itemButton = button;
  });
  item->SetActive(false);
  return item;
}

GameObject* MakeEye(GameObject* arCamera, const char* name, float x, engine::Rect viewport,
                    std::shared_ptr<engine::Material> material) {
  GameObject* eye = GameObject::Create(name, arCamera->transform());
  eye->SetActive(false);
  eye->transform()->setLocalPosition({x, 0, 0});
  auto* camera = eye->AddComponent<engine::Camera>();
  if (auto* arCam = arCamera->GetComponent<engine::Camera>()) {
    camera->nearClipPlane = arCam->nearClipPlane;
    camera->farClipPlane = arCam->farClipPlane;
    camera->fieldOfView = arCam->fieldOfView;
  }
  camera->clearFlags = engine::CameraClearFlags::SolidColor;
  camera->backgroundColor = {0, 0, 0, 1};
  camera->depth = 1;
  camera->rect = viewport;  // the eye's half of the screen; its lens pass keeps to it
  eye->AddComponentWith<HMDCameraShader>([&](HMDCameraShader& s) {
    s.material = material;
    s.eyeScreenDistance = PlayerPrefsKey::HMDModeEyeScreenDistanceDefault;
  });
  eye->AddComponentWith<ARCameraBackgroundNotRequireARManager>([&](ARCameraBackgroundNotRequireARManager& b) {
    b.m_CameraManager = arCamera->GetComponent<engine::ARCameraManager>();
  });
  return eye;
}

// Scripted runs tap the first list item, then the call button once the character can be shown; the C key
// presses the call button in a window.
class MenuScript : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> modelListRoot;
  engine::Ref<engine::Button> callButton;
  engine::Ref<CharacterManager> characterManager;
  bool scripted = false;
  float itemTapAfter = 0.5f;
  float callTapAfter = 2.0f;

  void Update() override {
    if (callButton && engine::Input::GetKeyDown(engine::KeyCode::C)) callButton->Press();
    if (!scripted) return;
    const float now = engine::Time::time();
    if (!itemTapped_ && now >= itemTapAfter && modelListRoot) {
      for (engine::Transform* child : modelListRoot->transform()->children())
        if (child->gameObject()->activeInHierarchy() && child->gameObject()->GetComponent<VRMItemManager>()) {
          Tap(RectTransform::Of(child->gameObject()));
          itemTapped_ = true;
          ScriptStep::Set("tapped the first model");
          break;
        }
    }
    if (itemTapped_ && !callTapped_ && now >= callTapAfter && callButton && characterManager &&
        characterManager->displayState() == CharacterManager::CharacterDisplayState::CanDisplay) {
      Tap(RectTransform::Of(callButton->gameObject()));
      callTapped_ = true;
      ScriptStep::Set("tapped Call");
    }
  }

 private:
  static void Tap(RectTransform* rect) {
    if (!rect) return;
    engine::Vector3 c[4];
    rect->GetWorldCorners(c);
    engine::Input::FeedTap(engine::Input::kMouseFingerId, {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2});
  }
  bool itemTapped_ = false;
  bool callTapped_ = false;
};

}  // namespace

MenuScene BuildMainMenu(const MenuSceneRefs& refs) {
  MenuScene scene;
  if (!GameObject::Find("EventSystem")) GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();

  // ---- head-mounted eyes: inactive until the mode is switched on
  GameObject* eyes[2] = {nullptr, nullptr};
  std::shared_ptr<engine::Material> eyeMaterials[2];
  if (refs.arCamera) {
    if (!LensDistortion::RegisterLensDistortionShader())
      engine::Debug::LogWarning("The lens-distortion program is not available; the head-mounted view shows no picture");
    // The eyes draw the feed through the camera manager's material (the platform's camera material).
    if (auto* manager = refs.arCamera->GetComponent<engine::ARCameraManager>();
        manager && !manager->cameraMaterial && engine::RegisterARBackgroundShader())
      manager->cameraMaterial = engine::Material::Create(engine::Shader::Find("Quillora/ARBackground"));
    for (int i = 0; i < 2; ++i) {
      eyeMaterials[i] = engine::Material::Create(engine::Shader::Find(LensDistortion::kShaderName));
      eyeMaterials[i]->SetFloat("_k1", PlayerPrefsKey::HMDLensDistortionK1Default);
      eyeMaterials[i]->SetFloat("_k2", PlayerPrefsKey::HMDLensDistortionK2Default);
    }
    eyes[0] = MakeEye(refs.arCamera, "HMD Left Camera", -PlayerPrefsKey::HMDModeIPDDefault / 2,
                      engine::Rect(0, 0, 0.5f, 1), eyeMaterials[0]);
    eyes[1] = MakeEye(refs.arCamera, "HMD Right Camera", PlayerPrefsKey::HMDModeIPDDefault / 2,
                      engine::Rect(0.5f, 0, 0.5f, 1), eyeMaterials[1]);
  }

  // ---- the menu canvas
  auto* canvas = ui_build::MakeScreenCanvas("MainMenuCanvas", 0);
  GameObject* canvasObject = canvas->gameObject();
  scene.canvas = canvas;

  engine::Button* menuButton = MakeButton(canvasObject, "MenuButton", "Menu", "メニュー");
  Place(menuButton->gameObject(), {0, 1}, {0, 1}, {0, 1}, {30, -30}, {210, 90});

  GameObject* version = Child(canvasObject, "VersionLabel");
  Place(version, {1, 1}, {1, 1}, {1, 1}, {-30, -30}, {560, 50});
  auto* versionText = Label(version, "", 26, engine::TextAnchor::MiddleRight, {1, 1, 1, 0.85f});
  auto* versionSource = version->AddComponentWith<TextSourceFromFileWithVersion>([](TextSourceFromFileWithVersion& s) {
    s.messageList = {{SystemLanguage::English, TextAsset::LoadPackaged("menu/version-en.txt")},
                     {SystemLanguage::Japanese, TextAsset::LoadPackaged("menu/version-ja.txt")}};
  });
  version->AddComponentWith<TextLocalizer>([&](TextLocalizer& l) {
    l.autoSetText = versionText;
    l.textSourceComponent = versionSource;
  });

  GameObject* panel = Child(canvasObject, "MenuPanel");
  Place(panel, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 560});
  panel->AddComponent<engine::Image>()->setColor(kPanelColour);

  GameObject* viewport = Child(panel, "ModelListViewport");
  auto* viewportRect = Place(viewport, {0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {-40, 340});
  viewport->AddComponent<engine::Image>()->setColor({1, 1, 1, 0.001f});
  viewport->AddComponent<engine::RectMask2D>();
  GameObject* list = Child(viewport, "ModelList");
  auto* listRect = Place(list, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0});
  list->AddComponentWith<engine::HorizontalLayoutGroup>([](engine::HorizontalLayoutGroup& g) {
    g.setSpacing(16);
    g.setChildAlignment(engine::TextAnchor::MiddleLeft);
    g.setChildControlWidth(false);
    g.setChildControlHeight(false);
    g.setChildForceExpandWidth(false);
    g.setChildForceExpandHeight(false);
  });
  list->AddComponentWith<engine::ContentSizeFitter>(
      [](engine::ContentSizeFitter& f) { f.setHorizontalFit(engine::ContentSizeFitter::FitMode::PreferredSize); });
  viewport->AddComponentWith<engine::ScrollRect>([&](engine::ScrollRect& s) {
    s.content = listRect;
    s.viewport = viewportRect;
    s.vertical = false;
    s.movementType = engine::ScrollRect::MovementType::Clamped;
  });
  scene.modelListRoot = list;
  GameObject* itemTemplate = MakeItemTemplate(canvasObject);

  GameObject* row = Child(panel, "Buttons");
  Place(row, {0, 0}, {1, 0}, {0.5f, 0}, {0, 24}, {-40, 150});
  row->AddComponentWith<engine::HorizontalLayoutGroup>([](engine::HorizontalLayoutGroup& g) {
    g.setSpacing(14);
    g.setChildControlWidth(true);
    g.setChildControlHeight(true);
    g.setChildForceExpandWidth(true);
    g.setChildForceExpandHeight(true);
  });
  engine::Button* call = MakeButton(row, "CallCharacterButton", "Call", "呼ぶ");
  engine::Button* shot = MakeButton(row, "ScreenShotButton", "Photo", "撮影");
  engine::Button* hmd = MakeButton(row, "HMDButton", "Viewer", "ゴーグル");
  engine::Button* settingsButton = MakeButton(row, "HMDSettingsButton", "Settings", "設定");
  engine::Toggle* licenseToggle = MakeToggle(row, "AlwaysShowLicenseToggle", "Credit", "クレジット");
  scene.callCharacterButton = call;
  scene.screenShotButton = shot;
  scene.hmdButton = hmd;

  // ---- viewer settings, above the panel while open
  GameObject* settings = Child(panel, "HMDSettingsPanel");
  Place(settings, {0, 1}, {1, 1}, {0.5f, 0}, {0, 12}, {0, 600});
  settings->AddComponent<engine::Image>()->setColor(kPanelColour);
  settings->AddComponentWith<engine::VerticalLayoutGroup>([](engine::VerticalLayoutGroup& g) {
    g.setPadding(engine::RectOffset(30, 30, 20, 20));
    g.setSpacing(8);
    g.setChildControlWidth(true);
    g.setChildControlHeight(true);
    g.setChildForceExpandWidth(true);
    g.setChildForceExpandHeight(true);
  });
  engine::Slider* ipd =
      MakeSlider(settings, "IPD", "Eye distance", "瞳孔間距離", 0.05f, 0.08f, PlayerPrefsKey::HMDModeIPDDefault);
  engine::Slider* distance = MakeSlider(settings, "EyeScreenDistance", "Screen distance", "画面までの距離", 0.03f, 0.1f,
                                        PlayerPrefsKey::HMDModeEyeScreenDistanceDefault);
  engine::Slider* vertical = MakeSlider(settings, "ImageVerticalPosition", "Image height", "映像の高さ", -0.5f, 0.5f,
                                        PlayerPrefsKey::HMDModeImageVerticalPositionDefault);
  engine::Slider* k1 = MakeSlider(settings, "LensDistortionK1", "Lens K1", "レンズ K1", -0.5f, 1.0f,
                                  PlayerPrefsKey::HMDLensDistortionK1Default);
  engine::Slider* k2 = MakeSlider(settings, "LensDistortionK2", "Lens K2", "レンズ K2", -0.5f, 1.0f,
                                  PlayerPrefsKey::HMDLensDistortionK2Default);
  engine::Button* revert = MakeButton(settings, "RevertButton", "Reset to defaults", "初期値に戻す", 28);
  GameObject* appVersion = Child(settings, "AppVersionText");
  RectTransform::Ensure(appVersion);
  Label(appVersion, "", 24, engine::TextAnchor::MiddleCenter, Color::white);
  appVersion->AddComponent<VersionSetter>()->Reset();
  settings->SetActive(false);

  // ---- head-mounted mode
  GameObject* hmdObject = GameObject::Create("HMDModeManager");
  auto* lens = hmdObject->AddComponentWith<LensDistortionChanger>([&](LensDistortionChanger& l) {
    l.hmdMaterialLeft = eyeMaterials[0];
    l.hmdMaterialRight = eyeMaterials[1];
  });
  auto* hmdManager = hmdObject->AddComponentWith<HMDModeManager>([&](HMDModeManager& m) {
    m.arCameraObj = refs.arCamera;
    m.hmdLeftCameraObj = eyes[0];
    m.hmdRightCameraObj = eyes[1];
    m.lensDistortionChanger = lens;
    m.ipdSlider = ipd;
    m.eyeScreenDistanceSlider = distance;
    m.imageVerticalPositionSlider = vertical;
    m.lensDistortionK1Slider = k1;
    m.lensDistortionK2Slider = k2;
  });
  scene.hmdModeManager = hmdManager;

  // ---- the screenshot caption: its own overlay canvas, enabled only during a shot
  auto* captionCanvas = ui_build::MakeScreenCanvas("ScreenShotCanvas", 10);
  GameObject* captionObject = captionCanvas->gameObject();
  Fill(Child(captionObject, "Frame"));
  GameObject* licenseField = Child(captionObject, "LicenseDisplay");
  Place(licenseField, {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-60, 70});
  licenseField->AddComponent<engine::Image>()->setColor({0, 0, 0, 0.5f});
  GameObject* licenseTextObject = Child(licenseField, "LicenseText");
  Fill(licenseTextObject, 8);
  auto* licenseText = Label(licenseTextObject, "", 30, engine::TextAnchor::MiddleCenter, Color::white);
  licenseField->SetActive(false);
  auto* runtimeShot = captionObject->AddComponentWith<RuntimeScreenShot>([&](RuntimeScreenShot& r) {
    if (refs.arCamera) r.ArCam = refs.arCamera->GetComponent<engine::Camera>();
    r.screenShotCanvas = captionCanvas;
  });
  (void)runtimeShot;
  auto* shots = captionObject->AddComponentWith<ScreenShotManager>([&](ScreenShotManager& m) {
    m.licenseText = licenseText;
    m.licenseDisplayField = licenseField;
  });
  captionCanvas->setEnabled(false);
  scene.screenShotManager = shots;

  // ---- the controller
  GameObject* iconsObject = GameObject::Create("VRMUsageDescriptionIcons");
  auto* icons =
      iconsObject->AddComponentWith<VRMUsageDescriptionIcons>([](VRMUsageDescriptionIcons& i) { i.SetShippedIcons(); });
  auto* menu = canvasObject->AddComponentWith<MainMenu>([&](MainMenu& m) {
    m.hideShowTarget = panel;
    m.modelListRoot = list;
    m.uiImageTemplate = itemTemplate;
    m.alwaysShowModelLicenseToggle = licenseToggle;
    m.callCharacterButton = call;
    m.vrmLoader = refs.loader;
    m.hmdModeManager = hmdManager;
    m.screenShotManager = shots;
    m.characterManager = refs.characterManager;
    m.vrmUsageDescriptionIcons = icons;
  });
  scene.menu = menu;

  // ---- the scene's bindings of the controls
  const engine::Ref<MainMenu> menuRef(menu);
  const engine::Ref<HMDModeManager> hmdRef(hmdManager);
  const engine::Ref<GameObject> settingsRef(settings);
  menuButton->onClick.Add([menuRef] {
    if (menuRef) menuRef->ToggleShowingMenu();
  });
  shot->onClick.Add([menuRef] {
    if (menuRef) menuRef->TakeScreenShot();
  });
  hmd->onClick.Add([menuRef, hmdRef] {
    if (hmdRef) hmdRef->SwapMode();
    if (menuRef) menuRef->OnHMDButtonClicked();
  });
  settingsButton->onClick.Add([settingsRef] {
    if (settingsRef) settingsRef->SetActive(!settingsRef->activeSelf());
  });
  revert->onClick.Add([hmdRef] {
    if (hmdRef) hmdRef->RevertToDefaultSettings();
  });

  GameObject::Create("MenuScript")->AddComponentWith<MenuScript>([&](MenuScript& s) {
    s.modelListRoot = list;
    s.callButton = call;
    s.characterManager = refs.characterManager;
    s.scripted = refs.scripted;
  });
  return scene;
}

}  // namespace quillora
