/*
 * Assembles the occlusion settings, the debug line with its marker overlay, and the first-run
 * walk-through out of plain objects and components. BuildMenuPanels drives the steps, and one
 * PanelsScene is passed down by reference to collect what they make. Later steps read it: the
 * first-run set-up takes the walk-through manager and, as a fallback, the occlusion panel from it,
 * so the order of the calls matters. Several set-up routines run while the hierarchy is being
 * built and look objects up by name, so children have to exist before the component that searches
 * for them.
 */
#include "app/PanelsSceneBuilder.h"

#include <memory>
#include <string>
#include <vector>

#include "app/UiBuild.h"
#include "engine/ar/ARMeshManager.h"
#include "engine/ar/AROcclusionManager.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARSession.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "src/arview/ARPlaneMeshVisualizer.h"
#include "src/arview/DepthOcclusionManager.h"
#include "src/arview/MeshOcclusionManager.h"
#include "src/arview/PlaneVisibilityManager.h"
#include "src/common/ScreenOrientationManager.h"
#include "src/markers/QRCodeTrackerDebugger.h"
#include "src/menu/BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation.h"
#include "src/menu/DebugMessage.h"
#include "src/menu/DebugMessageManager.h"
#include "src/menu/FirstRunningWindowManager.h"
#include "src/menu/FixedRaitoFitter.h"
#include "src/menu/MainViewHeightController.h"
#include "src/menu/OcclutionSettingsUIManager.h"
#include "src/menu/SafeAreaRectFitter.h"
#include "src/menu/SwichableLayoutGroup.h"
#include "src/menu/UIRectChanger.h"
#include "src/menu/UISwichableLayoutChanger.h"
#include "src/menu/WalkThroughManager.h"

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

const Color kPanelColour{0.05f, 0.06f, 0.09f, 0.8f};

// A labelled row; the panel's set-up finds the toggle by the row's name.
engine::Toggle* MakeToggleRow(GameObject* parent, const char* name, const std::string& text) {
  const ui_build::CheckRow row = ui_build::MakeCheckRow(parent, name, text, 48, 28, kControlColour, kInk);
  row.row->AddComponentWith<engine::LayoutElement>([](engine::LayoutElement& e) { e.setPreferredHeight(84); });
  // The row starts off, and the value is set without notifying so that building the panel cannot
  // run a change handler.
  return row.row->AddComponentWith<engine::Toggle>([&](engine::Toggle& t) {
    t.graphic = row.mark;
    t.SetIsOnWithoutNotify(false);
  });
}

// Keeps a component that is already on the object, with its settings, and adds one only when there
// is none.
template <class T>
T* GetOrAdd(GameObject* go) {
  T* c = go->GetComponent<T>();
  return c ? c : go->AddComponent<T>();
}

// A template object for planes or meshes, drawn with `material`.
GameObject* Template(const char* name, const std::shared_ptr<engine::Material>& material, bool plane) {
  GameObject* t = GameObject::Create(name);
  t->AddComponent<engine::MeshFilter>();
  t->AddComponent<engine::MeshRenderer>()->setSharedMaterial(material);
  // Only planes get the visualizer; a mesh template is just a filter and a renderer.
  if (plane) t->AddComponent<ARPlaneMeshVisualizer>();
  // Templates are copied, never drawn themselves.
  t->SetActive(false);
  return t;
}

// The platform's plane, mesh and occlusion managers where missing, and the occlusion managers over them.
void AddOcclusionManagers(GameObject* origin) {
  // One pair of materials serves planes and meshes alike: both templates start with the occlusion
  // material, and both managers below receive the same two.
  auto occlusionMaterial = engine::Material::Create(engine::Shader::Find("Quillora/DepthOnly"));
  auto debugMaterial = engine::Material::Create(engine::Shader::Find("Unlit/Color"));
  debugMaterial->SetColor("_Color", {0.2f, 0.75f, 1.0f, 0.45f});

  auto* planes = GetOrAdd<engine::ARPlaneManager>(origin);
  // Checked apart from the manager itself, because BuildARScene adds a bare ARPlaneManager before
  // this runs. A prefab that is already set is kept.
  if (!planes->planePrefab) planes->planePrefab = Template("AR Plane Template", occlusionMaterial, true);
  auto* meshes = origin->GetComponent<engine::ARMeshManager>();
  // The template is made only together with a new manager; a mesh manager found on the origin is
  // used with the prefab it has.
  if (!meshes)
    meshes = origin->AddComponentWith<engine::ARMeshManager>(
        [&](engine::ARMeshManager& m) { m.meshPrefab = Template("AR Mesh Template", occlusionMaterial, false); });
  auto* occlusion = GetOrAdd<engine::AROcclusionManager>(origin);
  // Unlike the platform managers above, these three are added without looking for an existing one,
  // so a second call on the same origin would add a second set.
  origin->AddComponentWith<PlaneVisibilityManager>([&](PlaneVisibilityManager& m) {
    m.arPlaneManager = planes;
    m.debugMaterial = debugMaterial;
    m.occlusionMaterial = occlusionMaterial;
  });
  origin->AddComponentWith<DepthOcclusionManager>([&](DepthOcclusionManager& m) { m.arOcclusionManager = occlusion; });
  origin->AddComponentWith<MeshOcclusionManager>([&](MeshOcclusionManager& m) {
    m.arMeshManager = meshes;
    m.debugMaterial = debugMaterial;
    m.occlusionMaterial = occlusionMaterial;
  });
}

// The occlusion panel's column. Portrait: below its button; landscape: a taller column along the right edge.
GameObject* BuildOcclusionColumn(GameObject* frame) {
  GameObject* panel = Child(frame, "OcclusionSettingsPanel");
  // The button starts 210 below the frame's top and is 90 high, so it ends at 300; the panel
  // starts at 310, which leaves a gap of 10.
  RectTransform* panelRect = Place(panel, {1, 1}, {1, 1}, {1, 1}, {-30, -310}, {620, 720});
  panel->AddComponent<engine::Image>()->setColor(kPanelColour);
  panel->AddComponentWith<UIRectChanger>([&](UIRectChanger& c) {
    // The portrait values are read back from the rectangle placed above, so this has to follow
    // Place and a change there carries over. The landscape values stretch with the frame: in one
    // 1400 high the column is 1400 - 510 = 890 high, from 200 above the bottom to 1090, which is
    // again 310 below the top.
    c.orientationRectTransformParamsPair =
        OrientationRectTransformParamsPair(UIRectChanger::GetRectTransformParams(panelRect),
                                           RectTransformParams{{1, 1}, {1, 0}, {-30, 200, 620, -510}, {1, 0}});
  });
  auto* column = panel->AddComponentWith<SwichableLayoutGroup>([](SwichableLayoutGroup& g) {
    g.setPadding(engine::RectOffset(16, 16, 16, 16));
    g.setSpacing(10);
    // Rows keep their preferred height; with expansion on, spare height in the panel would stretch
    // them.
    g.setChildForceExpandHeight(false);
  });
  panel->AddComponentWith<UISwichableLayoutChanger>([&](UISwichableLayoutChanger& c) {
    LayoutGroupParams portrait = UISwichableLayoutChanger::GetSwichableLayoutGroupPrams(column);
    // Portrait is whatever the column was just given, and landscape begins as a copy of it, so a
    // setting not changed below is the same in both orientations.
    LayoutGroupParams landscape = portrait;
    // Seven rows of 84 take 588. Portrait adds six gaps of 10 and 32 of padding, 680 in all, which
    // fits the 720 high panel; landscape adds 24 and 20, which makes 632.
    landscape.spacing = 4;
    landscape.padding = engine::RectOffset(12, 12, 10, 10);
    c.orientationLayoutGroupParamsPair = OrientationLayoutGroupParamsPair(portrait, landscape);
  });
  return panel;
}

// The toggles the interlock watches; the panel's set-up finds every row by name.
struct OcclusionToggles {
  engine::Toggle* mesh = nullptr;
  engine::Toggle* human = nullptr;
  engine::Toggle* depth = nullptr;
};

// The order of the calls is the order of the rows in the column. The first string of a row is its
// lookup name and must stay in step with the panel's set-up; the second is only shown and can be
// reworded. Just the three toggles of the interlock are returned.
OcclusionToggles BuildOcclusionRows(GameObject* panel) {
  OcclusionToggles t;
  MakeToggleRow(panel, "HorizontalPlaneOcclusionSetting", "Occlude with floors");
  MakeToggleRow(panel, "VerticalPlaneOcclusionSetting", "Occlude with walls");
  t.mesh = MakeToggleRow(panel, "MeshOcclusionSetting", "Occlude with the scene mesh");
  t.human = MakeToggleRow(panel, "HumanOcclusionSetting", "Occlude with people");
  t.depth = MakeToggleRow(panel, "DepthOcclusionSetting", "Occlude with depth");
  MakeToggleRow(panel, "ShowOcclusionSetting", "Show occlusion geometry");
  engine::Button* reset = MakeButton(panel, "ResetARButton", "Reset AR");
  // The same height as a toggle row, so the button counts as one more row in the column.
  reset->gameObject()->AddComponentWith<engine::LayoutElement>(
      [](engine::LayoutElement& e) { e.setPreferredHeight(84); });
  return t;
}

// The panel's logic sits on an object that stays active, so it is wired at the first frame while the panel
// itself stays closed until its button opens it.
void BuildOcclusionLogic(const PanelsSceneRefs& refs, GameObject* frame, const OcclusionToggles& toggles,
                         PanelsScene& scene) {
  // BuildARScene passes no toggle here, because the motion panel is built later and needs this
  // panel's interlock and canvas first.
  engine::Toggle* capture = refs.captureModeToggle;
  if (!capture) {
    // Without the motion panel the interlock still needs its capture side; this one is never shown.
    GameObject* standIn = Child(frame, "CaptureModeToggleStandIn");
    // Starts off, and its object is made inactive below, so no tap can switch it on.
    capture = standIn->AddComponentWith<engine::Toggle>([](engine::Toggle& t) { t.SetIsOnWithoutNotify(false); });
    standIn->SetActive(false);
  }
  GameObject* logic = Child(frame, "OcclusionSettings");
  // Added before the settings manager, whose Reset looks for the interlock.
  scene.toggleLimitation = logic->AddComponentWith<BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation>(
      [&](BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation& l) {
        l.CaptureModeToggle = capture;
        l.MeshOcclusionToggle = toggles.mesh;
        l.DepthOccusionToggle = toggles.depth;
        l.HumanOcclusionToggle = toggles.human;
      });
  // The scene's own set-up step finds the session, the managers, the interlock and the controls by name.
  scene.occlusionSettings =
      logic->AddComponentWith<OcclutionSettingsUIManager>([](OcclutionSettingsUIManager& p) { p.Reset(); });
}

void BuildOcclusionPanel(const PanelsSceneRefs& refs, GameObject* frame, PanelsScene& scene) {
  // Comes first, as the set-up run in BuildOcclusionLogic looks for these managers.
  AddOcclusionManagers(refs.arSessionOrigin);
  engine::Button* open = ui_build::MakeLocalizedButton(frame, "OcclusionSettingsButton", "Occlusion", "オクルージョン");
  // Top right, below the version label and the hosting-service button: the main menu's buttons fill the bottom edge.
  Place(open->gameObject(), {1, 1}, {1, 1}, {1, 1}, {-30, -210}, {260, 90});
  GameObject* panel = BuildOcclusionColumn(frame);
  const OcclusionToggles toggles = BuildOcclusionRows(panel);
  BuildOcclusionLogic(refs, frame, toggles, scene);

  // The click handler can outlive the panel, so it holds a reference that is resolved at each
  // click and does nothing once the panel is gone.
  engine::Ref<GameObject> panelRef(panel);
  open->onClick.Add([panelRef] {
    if (GameObject* p = panelRef.get()) p->SetActive(!p->activeSelf());
  });
  // Closed only now, so the rows are built and the lookup by name has run while the panel was
  // still active. The first click then finds activeSelf false and opens it.
  panel->SetActive(false);
  scene.occlusionPanel = panel;
}

// Makes one group out of title and text pairs, in the order given.
std::shared_ptr<WalkThroughGroup> Group(const std::string& id,
                                        const std::vector<std::pair<std::string, std::string>>& pages) {
  auto g = std::make_shared<WalkThroughGroup>();
  g->groupId = id;
  int n = 0;
  for (const auto& [title, text] : pages) {
    WalkThroughElement e;
    // Page ids count from zero within the group: three pages of "intro-en" become "intro-en-0",
    // "intro-en-1" and "intro-en-2".
    e.id = id + "-" + std::to_string(n++);
    e.title = title;
    e.description = text;
    g->walkThroughElements.push_back(std::move(e));
  }
  return g;
}

// The walk-through's pages, in English and in Japanese.
std::vector<std::shared_ptr<WalkThroughGroup>> WalkThroughPages() {
  // BuildFirstRun names only the stem "intro", without "-en" or "-ja", so a new stem has to be
  // changed in both places. Both groups hold the same three pages in the same order.
  return {
      Group("intro-en", {{"Welcome to Quillora",
                          "Your avatar lives in the camera view. Point the camera at the floor "
                          "and move it slowly until a ring appears."},
                         {"Call your avatar",
                          "Open the menu, pick a model from the list and press Call. The avatar "
                          "stands where the ring is."},
                         {"Occlusion",
                          "Under Occlusion you choose what hides the avatar: floors, walls, the scene "
                          "mesh, people or depth."}}),
      Group("intro-ja", {{"Quilloraへようこそ",
                          "アバターがカメラの映像の中で暮らします。床にカメラを向け、輪が"
                          "出るまでゆっくり動かしてください。"},
                         {"アバターを呼ぶ",
                          "メニューを開いてモデルを選び、呼ぶボタンを押すと、輪のところにアバターが"
                          "立ちます。"},
                         {"オクルージョン",
                          "オクルージョンでは、床・壁・メッシュ・人・深度のどれでアバターを隠すかを"
                          "選べます。"}}),
  };
}

// A page: its title, its picture and its text.
void BuildWalkThroughPage(GameObject* root) {
  GameObject* title = Child(root, "Title");
  Place(title, {0, 1}, {1, 1}, {0.5f, 1}, {0, -30}, {-60, 90});
  Label(title, "", 44, engine::TextAnchor::MiddleCenter, kInk);
  GameObject* area = Child(root, "ImangeArea");
  // Stretched over the window less 300 in height and moved up by 10, so it begins 140 below the
  // top and ends 160 above the bottom. The title ends at 30 + 90 = 120 and the buttons reach up to
  // 120, which leaves gaps of 20 and 40.
  Place(area, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 10}, {-60, -300});
  GameObject* image = Child(area, "MainImage");
  Place(image, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 500});
  image->AddComponent<engine::Image>()->setPreserveAspect(true);
  // The pages have no pictures: the text takes the whole area rather than leaving an empty picture above it
  // (a page with pictures would share the area through the height controller).
  GameObject* description = Child(area, "Description");
  Place(description, {0, 0}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
  Label(description, "", 30, engine::TextAnchor::UpperLeft, kInk);
  // Added once the picture and the text are in the area, as its Reset runs right here.
  area->AddComponentWith<MainViewHeightController>([](MainViewHeightController& h) { h.Reset(); });
}

// Back and next along the bottom, the progress dots between them.
struct WalkThroughNavigation {
  engine::Button* previous = nullptr;
  engine::Button* next = nullptr;
};

WalkThroughNavigation BuildWalkThroughNavigation(GameObject* root) {
  WalkThroughNavigation nav;
  nav.previous = MakeButton(root, "Previous", "< Back");
  Place(nav.previous->gameObject(), {0, 0}, {0, 0}, {0, 0}, {30, 30}, {240, 90});
  GameObject* dots = Child(root, "ProgressImages");
  // The dots span 60 to 90 above the bottom and the buttons 30 to 120, so both are centred at 75.
  Place(dots, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 60}, {300, 30});
  dots->AddComponentWith<engine::HorizontalLayoutGroup>([](engine::HorizontalLayoutGroup& g) {
    g.setSpacing(12);
    g.setChildAlignment(engine::TextAnchor::MiddleCenter);
    // Without expansion the dots stay together in the middle: three of 24 and two gaps of 12 take
    // 96 of the 300 wide row.
    g.setChildForceExpandWidth(false);
    g.setChildForceExpandHeight(false);
  });
  const std::pair<const char*, Color> dotLooks[] = {{"ProgressImagePrevious", {0.55f, 0.58f, 0.66f, 1}},
                                                    {"ProgressImageCurrent", {0.2f, 0.5f, 0.95f, 1}},
                                                    {"ProgressImageNext", {0.82f, 0.84f, 0.88f, 1}}};
  for (const auto& [name, colour] : dotLooks) {
    GameObject* dot = Child(dots, name);
    // The dots get no Place call; they only need a rectangle, which the layout group then
    // positions.
    RectTransform::Ensure(dot);
    dot->AddComponent<engine::Image>()->setColor(colour);
    dot->AddComponentWith<engine::LayoutElement>([](engine::LayoutElement& e) {
      e.setPreferredWidth(24);
      e.setPreferredHeight(24);
    });
  }
  // The label comes from the manager's own constant, so the text has a single source.
  nav.next = MakeButton(root, "Next", WalkThroughManager::NextText);
  Place(nav.next->gameObject(), {1, 0}, {1, 0}, {1, 0}, {-30, 30}, {240, 90});
  return nav;
}

// The first run opens the walk-through in its popup; without that, the popup stays closed.
void BuildFirstRun(const PanelsSceneRefs& refs, GameObject* canvasObject, GameObject* popupRoot, PanelsScene& scene) {
  // On this path scene.firstRun stays null, while scene.walkThrough is set either way.
  if (!refs.firstRunWalkThrough) {
    popupRoot->SetActive(false);
    return;
  }
  // Sits on the panels canvas and not inside the popup, so hiding the popup does not deactivate
  // it.
  scene.firstRun = canvasObject->AddComponentWith<FirstRunningWindowManager>([&](FirstRunningWindowManager& f) {
    f.popupWindowRoot = popupRoot;
    // Without a window of the scene's to hide, the occlusion panel stands in (it is closed at start anyway).
    f.popupWindow = refs.popupWindow ? refs.popupWindow : scene.occlusionPanel;
    f.walkThroughManager = scene.walkThrough;
    f.walkThroughGroupId = "intro";
  });
  // Reached when no window was passed and there is no occlusion panel either, as without an AR
  // session origin. An empty inactive object then takes the place, so popupWindow is not left
  // null.
  if (!scene.firstRun->popupWindow) {
    GameObject* none = Child(canvasObject, "NoPopupWindow");
    none->SetActive(false);
    scene.firstRun->popupWindow = none;
  }
}

// The QR pass's overlay belongs to the debug UI: shown with it, hidden with it. It finds the tracker itself.
void BuildQRCodeOverlay(GameObject* debugLine, PanelsScene& scene) {
  GameObject* overlay = Child(debugLine, "QRCodeTrackerDebugger");
  auto marker = [&](const char* name, Color colour) {
    GameObject* m = Child(overlay, name);
    // Anchored at the overlay's lower left corner with a centred pivot, so a marker's position is
    // that of its middle, measured from that corner.
    Place(m, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {28, 28});
    m->AddComponent<engine::Image>()->setColor(colour);
    return m->transform();
  };
  engine::Transform* bl = marker("FinderBL", Color(1, 0, 0, 1));
  engine::Transform* tl = marker("FinderTL", Color(0, 1, 0, 1));
  engine::Transform* tr = marker("FinderTR", Color(0, 0, 1, 1));
  scene.qrCodeOverlay = overlay->AddComponentWith<QRCodeTrackerDebugger>([&](QRCodeTrackerDebugger& d) {
    d.debugImageBL = bl;
    d.debugImageTL = tl;
    d.debugImageTR = tr;
  });
}

void BuildWalkThrough(const PanelsSceneRefs& refs, GameObject* canvasObject, PanelsScene& scene) {
  // Its own canvas above every panel and button of the other canvases: the first run shows nothing over it.
  engine::Canvas* own = ui_build::MakeScreenCanvas("FirstRunCanvas", 30);
  GameObject* popupRoot = Child(own->gameObject(), "FirstRunPopup");
  Fill(popupRoot);
  // Covers the whole canvas: it dims what lies behind and catches taps beside the window, which
  // would otherwise reach the menu below.
  popupRoot->AddComponent<engine::Image>()->setColor({0, 0, 0, 0.55f});
  // The window keeps a phone's proportions inside whatever screen it is on.
  GameObject* window = Child(popupRoot, "WalkThroughWindow");
  Fill(window);
  window->AddComponentWith<FixedRaitoFitter>([](FixedRaitoFitter& f) {
    f.windowRaitoPortrait = {9, 16};
    f.windowRaitoLandscape = {16, 9};
  });

  GameObject* root = Child(window, "WalkThrough");
  Fill(root, 40);
  root->AddComponent<engine::Image>()->setColor({0.97f, 0.97f, 0.99f, 1});
  BuildWalkThroughPage(root);
  const WalkThroughNavigation nav = BuildWalkThroughNavigation(root);
  // Made after the page and the navigation, so Reset runs on a complete window. The groups are
  // assigned after Reset, so nothing it does can replace them.
  auto* manager = root->AddComponentWith<WalkThroughManager>([](WalkThroughManager& w) {
    w.Reset();
    w.walkThroughGroups = WalkThroughPages();
  });
  engine::Ref<WalkThroughManager> pages(manager);
  nav.previous->onClick.Add([pages] {
    if (WalkThroughManager* w = pages.get()) w->GoToPrevious();
  });
  nav.next->onClick.Add([pages] {
    if (WalkThroughManager* w = pages.get()) w->GoToNext();
  });
  root->SetActive(false);  // closed until a group is set
  // Has to be stored before BuildFirstRun, which reads it from the scene.
  scene.walkThrough = manager;
  BuildFirstRun(refs, canvasObject, popupRoot, scene);
}

}  // namespace

// Steps that are skipped leave their fields null in the result, so callers check a pointer before
// using it.
PanelsScene BuildMenuPanels(const PanelsSceneRefs& refs) {
  PanelsScene scene;
  // Without an event system the buttons and toggles get no input. The check goes by name, so one
  // that another builder made is reused only if it is called exactly this.
  if (!GameObject::Find("EventSystem")) GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();

  GameObject* frame = ui_build::MakeSafeAreaCanvas("MenuPanelsCanvas", 10, &scene.canvas);
  GameObject* canvasObject = scene.canvas->gameObject();

  // Without an origin, occlusionPanel, occlusionSettings and toggleLimitation all stay null.
  if (refs.arSessionOrigin) BuildOcclusionPanel(refs, frame, scene);

  GameObject* debugLine = Child(frame, "DebugLine");
  // Spans the frame's width less 30 at each side, from 140 to 190 below the top, which ends 20
  // above the occlusion button.
  Place(debugLine, {0, 1}, {1, 1}, {0.5f, 1}, {0, -140}, {-60, 50});
  auto* debugText = Label(debugLine, "", 26, engine::TextAnchor::MiddleLeft, Color::white);
  scene.debugLine =
      debugLine->AddComponentWith<DebugMessageManager>([&](DebugMessageManager& m) { m.debugTextField = debugText; });
  debugLine->AddComponent<DebugMessage>();
  BuildQRCodeOverlay(debugLine, scene);

  // Runs after the occlusion panel is built, because the first run may fall back on it as the
  // window to hide.
  BuildWalkThrough(refs, canvasObject, scene);
  return scene;
}

}  // namespace quillora
