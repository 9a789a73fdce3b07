/*
 * Builds the app's main menu in code: the top bar, the panel with model list and buttons, the
 * viewer settings, the two head-mounted eye cameras and the screenshot caption. BuildMainMenu runs
 * the steps in order and carries the widgets between them in a MenuControls struct. The panel
 * builders fill that struct; BuildHMDMode, BuildController and BindControls then read it to
 * connect the widgets to the managers. Each manager is made before whatever points to it, so the
 * order of the calls matters. The eyes and the lens changer share the same two materials, which is
 * how a lens setting reaches the picture.
 */
#include "app/MenuSceneBuilder.h"

#include <string>

#include "app/UiBuild.h"
#include "engine/ar/ARCameraBackground.h"
#include "engine/ar/ARCameraManager.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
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
#include "src/menu/MenuScript.h"
#include "src/menu/RuntimeScreenShot.h"
#include "src/menu/ScreenShotManager.h"
#include "src/menu/TextAutOmit.h"
#include "src/menu/UIRectChanger.h"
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
using ui_build::Label;
using ui_build::Place;

// Translucent, and used for both the menu panel and the viewer settings.
const Color kPanelColour{0.05f, 0.06f, 0.09f, 0.62f};

using ui_build::Localize;

// The button is built with the English text, then Localize gets both wordings for the label that
// MakeButton hands back through its last argument.
engine::Button* MakeButton(GameObject* parent, const char* name, const std::string& english,
                           const std::string& japanese, int fontSize = 34) {
  engine::Text* label = nullptr;
  engine::Button* button = ui_build::MakeButton(parent, name, english, fontSize, &label);
  Localize(label, english, japanese);
  return button;
}

engine::Toggle* MakeToggle(GameObject* parent, const char* name, const std::string& english,
                           const std::string& japanese) {
  // Small enough that "クレジット" keeps to one line in a fifth of a portrait row.
  const ui_build::CheckRow row = ui_build::MakeCheckRow(parent, name, english, 36, 22, kControlColour, kInk);
  Localize(row.label, english, japanese);
  return row.row->AddComponentWith<engine::Toggle>([&](engine::Toggle& t) {
    // The toggle is told which image is its check mark, so the mark can follow the on/off state.
    t.graphic = row.mark;
    // Starts switched off without telling listeners, so building the menu does not count as a
    // user's choice.
    t.SetIsOnWithoutNotify(false);
  });
}

// Lays out one row with the caption in the left 38% and the track from 40% to the right edge. The
// returned Slider sits on the track, not on the row, so its gameObject() leaves out the caption.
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
  // The fill is only decoration; without this it would catch presses meant for the track beneath
  // it.
  fill->GetComponent<engine::Image>()->raycastTarget = false;
  GameObject* handle = Child(track, "Handle");
  // Anchored to the track's full height and made 24 taller, so the handle stands out 12 above and
  // 12 below it.
  auto* handleRect = Place(handle, {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {36, 24});
  handle->AddComponent<engine::Image>()->setColor(Color::white);
  return track->AddComponentWith<engine::Slider>([&](engine::Slider& s) {
    s.fillRect = fillRect;
    s.handleRect = handleRect;
    // The range goes in before the value, so the value is set against the limits it belongs to and
    // not the slider's initial ones.
    s.setMinValue(min);
    s.setMaxValue(max);
    // The eyes and materials start from these values, so a stored value equal to them changes nothing.
    s.SetValueWithoutNotify(value);
  });
}

// Draws the picture by testing each pixel against two shapes, in units of the image size. The head
// is a circle centred near y = 40 with a radius of about 11 pixels; the shoulders are an ellipse
// centred below the bottom edge whose top reaches about y = 13.
std::shared_ptr<engine::Texture2D> DefaultThumbnail() {
  constexpr int kSize = 64;
  auto t = engine::Texture2D::Create(kSize, kSize, engine::TextureFormat::RGBA32);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // A head-and-shoulders silhouette on a soft background.
      const float dx = (x - kSize / 2.0f) / kSize, dyHead = (y - kSize * 0.62f) / kSize,
                  dyBody = (y + kSize * 0.1f) / kSize;
      // Pixel (32, 40) has dx = 0 and dyHead of about 0.005, so it is head. Pixel (32, 20) has
      // dyHead of about -0.31 and dyBody of about 0.41; both squares are over their limits, so it
      // is background between head and shoulders.
      const bool head = dx * dx + dyHead * dyHead < 0.03f;
      const bool body = dx * dx * 0.6f + dyBody * dyBody < 0.09f;
      t->SetPixel(x, y, head || body ? Color(0.62f, 0.66f, 0.76f, 1) : Color(0.82f, 0.85f, 0.9f, 1));
    }
  // Called once after all pixels are written, not once per pixel.
  t->Apply(false);
  return t;
}

// The item's name, shortened to fit its width.
TextAutOmit* MakeItemName(GameObject* item) {
  GameObject* nameObject = Child(item, "Name");
  auto* nameRect = Place(nameObject, {0, 1}, {1, 1}, {0.5f, 1}, {0, -182}, {-16, 40});
  auto* nameText = Label(nameObject, "", 28);
  // Keeps the name on one line. With wrapping, a long name would break into a second line instead
  // of running over the width that TextAutOmit shortens it to.
  nameText->setHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  return nameObject->AddComponentWith<TextAutOmit>([&](TextAutOmit& t) {
    // The label and the width to fit come from the same object: 250 - 16 = 234 units in an item of
    // the template's size.
    t.textField = nameText;
    t.baseTrans = nameRect;
  });
}

// The row of the four usage-term icons.
void MakeUsageIcons(GameObject* item, engine::Image* (&usage)[4]) {
  // The icons start at x = 12, 68, 124 and 180, 14 apart. The last ends at 222, inside the item's
  // width of 250; a fifth at this spacing would run past the edge.
  for (int i = 0; i < 4; ++i) {
    GameObject* icon = Child(item, "UsageIcon");
    Place(icon, {0, 1}, {0, 1}, {0, 1}, {12.0f + i * 56.0f, -258}, {42, 42});
    usage[i] = icon->AddComponent<engine::Image>();
    usage[i]->setPreserveAspect(true);
    usage[i]->raycastTarget = false;
  }
}

// One list item; inactive, cloned by the menu per model.
GameObject* MakeItemTemplate(GameObject* parent) {
  GameObject* item = Child(parent, "ModelItemTemplate");
  // The parts below are stacked by fixed offsets from the top: picture 8 to 178, name 182 to 222,
  // source 224 to 254, icons 258 to 300, status 300 to 326. Making one taller means moving those
  // under it and raising the 330.
  Place(item, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {250, 330});
  item->AddComponent<engine::Image>()->setColor({1, 1, 1, 0.92f});
  auto* button = item->AddComponent<engine::Button>();

  GameObject* thumb = Child(item, "Thumbnail");
  Place(thumb, {0, 1}, {1, 1}, {0.5f, 1}, {0, -8}, {-16, 170});
  auto* thumbnail = thumb->AddComponent<engine::RawImage>();
  // Lets a tap on the picture go to the item behind it, which carries the button.
  thumbnail->raycastTarget = false;
  TextAutOmit* name = MakeItemName(item);

  GameObject* sourceObject = Child(item, "Source");
  // The text runs from x = 12 to 202 and the icon beside it from 208 to 238, so a long source name
  // has 190 units before it meets the icon.
  Place(sourceObject, {0, 1}, {1, 1}, {0, 1}, {12, -224}, {-60, 30});
  auto* sourceText = Label(sourceObject, "", 22, engine::TextAnchor::MiddleLeft, {0.35f, 0.37f, 0.45f, 1});
  GameObject* sourceIconObject = Child(item, "SourceIcon");
  Place(sourceIconObject, {1, 1}, {1, 1}, {1, 1}, {-12, -224}, {30, 30});
  auto* sourceIcon = sourceIconObject->AddComponent<engine::Image>();

  engine::Image* usage[4];
  MakeUsageIcons(item, usage);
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
    // The index ties a meaning to a place in the row: usage[0] is the leftmost icon, usage[3] the
    // rightmost.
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

// Makes one eye as a child of the AR camera, so it moves with the camera and is only shifted
// sideways by x.
GameObject* MakeEye(GameObject* arCamera, const char* name, float x, engine::Rect viewport,
                    std::shared_ptr<engine::Material> material) {
  GameObject* eye = GameObject::Create(name, arCamera->transform());
  // Switched off before any component is added, so a half-configured eye does not draw.
  eye->SetActive(false);
  eye->transform()->setLocalPosition({x, 0, 0});
  auto* camera = eye->AddComponent<engine::Camera>();
  // Matches the AR camera's view so that both modes show the scene at the same scale. Without a
  // Camera on that object the new camera keeps its own defaults.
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
    // The same material object is later given to LensDistortionChanger; a copy here would cut this
    // eye off from the lens sliders.
    s.material = material;
    s.eyeScreenDistance = PlayerPrefsKey::HMDModeEyeScreenDistanceDefault;
  });
  eye->AddComponentWith<ARCameraBackgroundNotRequireARManager>([&](ARCameraBackgroundNotRequireARManager& b) {
    // The camera manager sits on the parent AR camera, not on the eye, so it has to be passed in.
    b.m_CameraManager = arCamera->GetComponent<engine::ARCameraManager>();
  });
  return eye;
}

// The controls the menu's panels make, for the controller and the bindings that follow them.
struct MenuControls {
  engine::Button* menuButton = nullptr;
  GameObject* panel = nullptr;
  // The moving content inside the viewport, where the items go; not the viewport itself.
  GameObject* modelList = nullptr;
  GameObject* itemTemplate = nullptr;
  engine::Button* call = nullptr;
  engine::Button* shot = nullptr;
  engine::Button* hmd = nullptr;
  engine::Button* settingsButton = nullptr;
  engine::Toggle* licenseToggle = nullptr;
  GameObject* settings = nullptr;
  engine::Slider* ipd = nullptr;
  engine::Slider* distance = nullptr;
  engine::Slider* vertical = nullptr;
  engine::Slider* k1 = nullptr;
  engine::Slider* k2 = nullptr;
  engine::Button* revert = nullptr;
};

// The head-mounted eye cameras with their lens materials; none without an AR camera.
struct Eyes {
  // Index 0 is the left eye and 1 the right, here and in `materials`.
  GameObject* cameras[2] = {nullptr, nullptr};
  std::shared_ptr<engine::Material> materials[2];
};

// Head-mounted eyes: inactive until the mode is switched on.
Eyes BuildEyes(GameObject* arCamera) {
  Eyes eyes;
  // Both cameras and both materials stay null in this case, and BuildHMDMode still makes its
  // manager with them.
  if (!arCamera) return eyes;
  // Registered before the Shader::Find by name further down. A failure is only logged, and the
  // rest of the menu is still built.
  if (!LensDistortion::RegisterLensDistortionShader())
    engine::Debug::LogWarning("The lens-distortion program is not available; the head-mounted view shows no picture");
  // The eyes draw the feed through the camera manager's material (the platform's camera material).
  if (auto* manager = arCamera->GetComponent<engine::ARCameraManager>();
      manager && !manager->cameraMaterial && engine::RegisterARBackgroundShader())
    manager->cameraMaterial = engine::Material::Create(engine::Shader::Find("Quillora/ARBackground"));
  // Each eye gets its own material, because LensDistortionChanger takes a left and a right one.
  for (int i = 0; i < 2; ++i) {
    eyes.materials[i] = engine::Material::Create(engine::Shader::Find(LensDistortion::kShaderName));
    eyes.materials[i]->SetFloat("_k1", PlayerPrefsKey::HMDLensDistortionK1Default);
    eyes.materials[i]->SetFloat("_k2", PlayerPrefsKey::HMDLensDistortionK2Default);
  }
  // The eyes sit half the distance to each side of the camera: a distance of 0.06 would give x =
  // -0.03 and 0.03. Each draws to its own half of the screen, so the two pictures do not overlap.
  eyes.cameras[0] = MakeEye(arCamera, "HMD Left Camera", -PlayerPrefsKey::HMDModeIPDDefault / 2,
                            engine::Rect(0, 0, 0.5f, 1), eyes.materials[0]);
  eyes.cameras[1] = MakeEye(arCamera, "HMD Right Camera", PlayerPrefsKey::HMDModeIPDDefault / 2,
                            engine::Rect(0.5f, 0, 0.5f, 1), eyes.materials[1]);
  return eyes;
}

// The Menu button (top left) and the version label (top right).
void BuildTopBar(GameObject* canvasObject, MenuControls& c) {
  c.menuButton = MakeButton(canvasObject, "MenuButton", "Menu", "メニュー");
  Place(c.menuButton->gameObject(), {0, 1}, {0, 1}, {0, 1}, {30, -30}, {210, 90});

  GameObject* version = Child(canvasObject, "VersionLabel");
  Place(version, {1, 1}, {1, 1}, {1, 1}, {-30, -30}, {560, 50});
  auto* versionText = Label(version, "", 26, engine::TextAnchor::MiddleRight, {1, 1, 1, 0.85f});
  // Added before the localizer, which needs a pointer to it as the source of its text.
  auto* versionSource = version->AddComponentWith<TextSourceFromFileWithVersion>([](TextSourceFromFileWithVersion& s) {
    s.messageList = {{SystemLanguage::English, TextAsset::LoadPackaged("menu/version-en.txt")},
                     {SystemLanguage::Japanese, TextAsset::LoadPackaged("menu/version-ja.txt")}};
  });
  version->AddComponentWith<TextLocalizer>([&](TextLocalizer& l) {
    l.autoSetText = versionText;
    l.textSourceComponent = versionSource;
  });
}

// The scrolling model list at the top of the menu panel; its item template sits under the canvas.
void BuildModelList(GameObject* canvasObject, MenuControls& c) {
  GameObject* viewport = Child(c.panel, "ModelListViewport");
  // The list takes 20 to 360 below the panel's top. The panel is 560 high and the buttons reach 24
  // + 150 = 174 up from the bottom, so 26 is left between them. An item's 330 fits the 340 given
  // here.
  auto* viewportRect = Place(viewport, {0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {-40, 340});
  // Nearly invisible, but it gives the whole viewport something for the pointer to hit, so a drag
  // that starts in a gap between items can scroll too.
  viewport->AddComponent<engine::Image>()->setColor({1, 1, 1, 0.001f});
  viewport->AddComponent<engine::RectMask2D>();
  GameObject* list = Child(viewport, "ModelList");
  // The width starts at 0 and is set by the size fitter below. Items keep their own size, so three
  // of them make the list 3 * 250 + 2 * 16 = 782 wide.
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
    // Sideways scrolling only; Clamped stops the list at its ends instead of letting it spring
    // past them.
    s.vertical = false;
    s.movementType = engine::ScrollRect::MovementType::Clamped;
  });
  c.modelList = list;
  // Kept out of the list so that the template is not one of the items the list's layout arranges.
  c.itemTemplate = MakeItemTemplate(canvasObject);
}

// The row of buttons along the bottom of the menu panel.
void BuildButtonRow(MenuControls& c) {
  // Five controls share this row. On a canvas 1080 wide it is 1040 across, and after four gaps of
  // 14 each control has about 197, so a sixth would squeeze the captions.
  GameObject* row = Child(c.panel, "Buttons");
  Place(row, {0, 0}, {1, 0}, {0.5f, 0}, {0, 24}, {-40, 150});
  row->AddComponentWith<engine::HorizontalLayoutGroup>([](engine::HorizontalLayoutGroup& g) {
    g.setSpacing(14);
    g.setChildControlWidth(true);
    g.setChildControlHeight(true);
    g.setChildForceExpandWidth(true);
    g.setChildForceExpandHeight(true);
  });
  c.call = MakeButton(row, "CallCharacterButton", "Call", "呼ぶ");
  c.shot = MakeButton(row, "ScreenShotButton", "Photo", "撮影");
  c.hmd = MakeButton(row, "HMDButton", "Viewer", "ゴーグル");
  c.settingsButton = MakeButton(row, "HMDSettingsButton", "Settings", "設定");
  c.licenseToggle = MakeToggle(row, "AlwaysShowLicenseToggle", "Credit", "クレジット");
}

// Viewer settings, above the menu panel while open; in landscape, where there is no room above it, over the
// panel's right part above its buttons.
void BuildViewerSettings(MenuControls& c) {
  // A child of the menu panel, so hiding the panel hides the settings as well. In portrait its
  // lower edge sits 12 above the panel's top and it is 600 high.
  GameObject* settings = Child(c.panel, "HMDSettingsPanel");
  RectTransform* rect = Place(settings, {0, 1}, {1, 1}, {0.5f, 0}, {0, 12}, {0, 600});
  // The portrait placement is read from `rect` after Place has set it. In landscape the lower edge
  // is 186 above the panel's bottom, 12 clear of the buttons that end at 174, and the height is
  // 560 - 86 = 474.
  settings->AddComponentWith<UIRectChanger>([&](UIRectChanger& r) {
    r.orientationRectTransformParamsPair =
        OrientationRectTransformParamsPair(UIRectChanger::GetRectTransformParams(rect),
                                           RectTransformParams{{1, 1}, {0.3f, 0}, {0, 186, -30, -86}, {0.5f, 0}});
  });
  settings->AddComponent<engine::Image>()->setColor(kPanelColour);
  // The rows have no fixed height and share what there is. In portrait the seven rows get about
  // (600 - 40 - 6 * 8) / 7 = 73 each, and in landscape about 55.
  settings->AddComponentWith<engine::VerticalLayoutGroup>([](engine::VerticalLayoutGroup& g) {
    g.setPadding(engine::RectOffset(30, 30, 20, 20));
    g.setSpacing(8);
    g.setChildControlWidth(true);
    g.setChildControlHeight(true);
    g.setChildForceExpandWidth(true);
    g.setChildForceExpandHeight(true);
  });
  // Each default passed here is also what BuildEyes gave the cameras or materials, or what the
  // viewer starts from; change it through PlayerPrefsKey so that the slider and the picture stay
  // in step.
  c.ipd = MakeSlider(settings, "IPD", "Eye distance", "瞳孔間距離", 0.05f, 0.08f, PlayerPrefsKey::HMDModeIPDDefault);
  c.distance = MakeSlider(settings, "EyeScreenDistance", "Screen distance", "画面までの距離", 0.03f, 0.1f,
                          PlayerPrefsKey::HMDModeEyeScreenDistanceDefault);
  c.vertical = MakeSlider(settings, "ImageVerticalPosition", "Image height", "映像の高さ", -0.5f, 0.5f,
                          PlayerPrefsKey::HMDModeImageVerticalPositionDefault);
  c.k1 = MakeSlider(settings, "LensDistortionK1", "Lens K1", "レンズ K1", -0.5f, 1.0f,
                    PlayerPrefsKey::HMDLensDistortionK1Default);
  c.k2 = MakeSlider(settings, "LensDistortionK2", "Lens K2", "レンズ K2", -0.5f, 1.0f,
                    PlayerPrefsKey::HMDLensDistortionK2Default);
  c.revert = MakeButton(settings, "RevertButton", "Reset to defaults", "初期値に戻す", 28);
  GameObject* appVersion = Child(settings, "AppVersionText");
  RectTransform::Ensure(appVersion);
  Label(appVersion, "", 24, engine::TextAnchor::MiddleCenter, Color::white);
  // The label is added first, so the object already has its Text when Reset runs.
  appVersion->AddComponent<VersionSetter>()->Reset();
  // Starts closed; the settings button flips this state in BindControls.
  settings->SetActive(false);
  c.settings = settings;
}

// The menu panel along the bottom edge: the model list, the buttons and the viewer settings above them.
void BuildMenuPanel(GameObject* canvasObject, MenuControls& c) {
  // Has to be set first, because the three builders below attach their objects to c.panel. The
  // settings come last among them, so they are drawn over the list and not under it.
  c.panel = Child(canvasObject, "MenuPanel");
  Place(c.panel, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 560});
  c.panel->AddComponent<engine::Image>()->setColor(kPanelColour);
  BuildModelList(canvasObject, c);
  BuildButtonRow(c);
  BuildViewerSettings(c);
}

// Head-mounted mode: the eyes, their lenses and the viewer settings' sliders.
HMDModeManager* BuildHMDMode(GameObject* arCamera, const Eyes& eyes, const MenuControls& c) {
  GameObject* hmdObject = GameObject::Create("HMDModeManager");
  // Made before the mode manager, which keeps a pointer to it. It holds the very materials the eye
  // cameras draw with.
  auto* lens = hmdObject->AddComponentWith<LensDistortionChanger>([&](LensDistortionChanger& l) {
    l.hmdMaterialLeft = eyes.materials[0];
    l.hmdMaterialRight = eyes.materials[1];
  });
  return hmdObject->AddComponentWith<HMDModeManager>([&](HMDModeManager& m) {
    m.arCameraObj = arCamera;
    m.hmdLeftCameraObj = eyes.cameras[0];
    m.hmdRightCameraObj = eyes.cameras[1];
    m.lensDistortionChanger = lens;
    m.ipdSlider = c.ipd;
    m.eyeScreenDistanceSlider = c.distance;
    m.imageVerticalPositionSlider = c.vertical;
    m.lensDistortionK1Slider = c.k1;
    m.lensDistortionK2Slider = c.k2;
  });
}

// The screenshot caption: its own overlay canvas, enabled only during a shot.
ScreenShotManager* BuildScreenShotCaption(GameObject* arCamera) {
  // Order 10 puts the caption above the menu canvas, which uses 0.
  auto* captionCanvas = ui_build::MakeScreenCanvas("ScreenShotCanvas", 10);
  GameObject* captionObject = captionCanvas->gameObject();
  Fill(Child(captionObject, "Frame"));
  GameObject* licenseField = Child(captionObject, "LicenseDisplay");
  // A strip 70 high, 40 above the bottom edge and 30 in from each side.
  Place(licenseField, {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-60, 70});
  licenseField->AddComponent<engine::Image>()->setColor({0, 0, 0, 0.5f});
  GameObject* licenseTextObject = Child(licenseField, "LicenseText");
  Fill(licenseTextObject, 8);
  auto* licenseText = Label(licenseTextObject, "", 30, engine::TextAnchor::MiddleCenter, Color::white);
  licenseField->SetActive(false);
  captionObject->AddComponentWith<RuntimeScreenShot>([&](RuntimeScreenShot& r) {
    // Without an AR camera this field is left as it was.
    if (arCamera) r.ArCam = arCamera->GetComponent<engine::Camera>();
    r.screenShotCanvas = captionCanvas;
  });
  auto* shots = captionObject->AddComponentWith<ScreenShotManager>([&](ScreenShotManager& m) {
    m.licenseText = licenseText;
    m.licenseDisplayField = licenseField;
  });
  // Only the canvas is disabled, not its object. RuntimeScreenShot and ScreenShotManager live on
  // that same object and have to stay active to take the next shot.
  captionCanvas->setEnabled(false);
  return shots;
}

// The menu's controller, on the canvas.
MainMenu* BuildController(const MenuSceneRefs& refs, GameObject* canvasObject, const MenuControls& c,
                          HMDModeManager* hmdManager, ScreenShotManager* shots) {
  GameObject* iconsObject = GameObject::Create("VRMUsageDescriptionIcons");
  auto* icons =
      iconsObject->AddComponentWith<VRMUsageDescriptionIcons>([](VRMUsageDescriptionIcons& i) { i.SetShippedIcons(); });
  // The controller goes on the canvas, not on the panel it shows and hides; on the panel it would
  // be switched off along with it.
  return canvasObject->AddComponentWith<MainMenu>([&](MainMenu& m) {
    m.hideShowTarget = c.panel;
    m.modelListRoot = c.modelList;
    m.uiImageTemplate = c.itemTemplate;
    m.alwaysShowModelLicenseToggle = c.licenseToggle;
    m.callCharacterButton = c.call;
    m.vrmLoader = refs.loader;
    m.hmdModeManager = hmdManager;
    m.screenShotManager = shots;
    m.characterManager = refs.characterManager;
    m.vrmUsageDescriptionIcons = icons;
    // An empty path means no extra model was asked for, and must not be added as a file.
    if (!refs.modelPath.empty()) m.additionalModelFiles.push_back(refs.modelPath);
  });
}

// The scene's bindings of the controls.
void BindControls(const MenuControls& c, MainMenu* menu, HMDModeManager* hmdManager) {
  // The handlers can be called long after this function returns, so they capture references and
  // test them on each press. The call button and the credit toggle are not bound here;
  // BuildController hands them to MainMenu.
  const engine::Ref<MainMenu> menuRef(menu);
  const engine::Ref<HMDModeManager> hmdRef(hmdManager);
  const engine::Ref<GameObject> settingsRef(c.settings);
  c.menuButton->onClick.Add([menuRef] {
    if (menuRef) menuRef->ToggleShowingMenu();
  });
  c.shot->onClick.Add([menuRef] {
    if (menuRef) menuRef->TakeScreenShot();
  });
  c.hmd->onClick.Add([menuRef, hmdRef] {
    // The mode is switched before the menu is told, so OnHMDButtonClicked runs with the new mode
    // in place.
    if (hmdRef) hmdRef->SwapMode();
    if (menuRef) menuRef->OnHMDButtonClicked();
  });
  c.settingsButton->onClick.Add([settingsRef] {
    // Flips the panel's own flag, so the settings stay open or closed as they were while the menu
    // panel is hidden and shown.
    if (settingsRef) settingsRef->SetActive(!settingsRef->activeSelf());
  });
  c.revert->onClick.Add([hmdRef] {
    if (hmdRef) hmdRef->RevertToDefaultSettings();
  });
}

}  // namespace

MenuScene BuildMainMenu(const MenuSceneRefs& refs) {
  MenuScene scene;
  // Shared with the marker form, whose builder makes the same check by name, so the scene ends up
  // with one event system whichever is built first.
  if (!GameObject::Find("EventSystem")) GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  const Eyes eyes = BuildEyes(refs.arCamera);

  scene.canvas = ui_build::MakeScreenCanvas("MainMenuCanvas", 0);
  GameObject* canvasObject = scene.canvas->gameObject();
  // The orientation changers below it (the viewer settings' place) listen to this watcher.
  canvasObject->AddComponent<ScreenOrientationManager>();
  // Only carries pointers between the steps below; the widgets stay in the scene after it is gone.
  MenuControls c;
  BuildTopBar(canvasObject, c);
  BuildMenuPanel(canvasObject, c);
  scene.modelListRoot = c.modelList;
  scene.callCharacterButton = c.call;
  scene.screenShotButton = c.shot;
  scene.hmdButton = c.hmd;

  scene.hmdModeManager = BuildHMDMode(refs.arCamera, eyes, c);
  scene.screenShotManager = BuildScreenShotCaption(refs.arCamera);
  // Needs the two managers made just above, as MainMenu stores pointers to both.
  scene.menu = BuildController(refs, canvasObject, c, scene.hmdModeManager, scene.screenShotManager);
  BindControls(c, scene.menu, scene.hmdModeManager);

  // Comes last because it needs scene.menu. It shares the model list, call button and model path
  // with MainMenu, so a change to one of these has to reach both.
  GameObject::Create("MenuScript")->AddComponentWith<MenuScript>([&](MenuScript& s) {
    s.modelListRoot = c.modelList;
    s.callButton = c.call;
    s.characterManager = refs.characterManager;
    s.scripted = refs.scripted;
    s.modelPath = refs.modelPath;
    s.mainMenu = scene.menu;
  });
  return scene;
}

}  // namespace quillora
