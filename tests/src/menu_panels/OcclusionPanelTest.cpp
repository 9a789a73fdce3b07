/*
 * Drives the occlusion settings panel and its toggle interlock against a simulated AR device, from
 * a toggle change to the requests and materials that reach the AR managers. Build makes a whole
 * new world for a given set of device features: platform first, then AR managers, controls,
 * interlock and panel, and one player loop step to start them. After that a test flips toggles and
 * reads the results, mostly without another step, since the listeners act within the setIsOn call.
 * SetIsOnWithoutNotify skips those listeners, which lets a test set a state without its effects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ar/ARMeshManager.h"
#include "engine/ar/AROcclusionManager.h"
#include "engine/ar/ARPlane.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Screen.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "src/arview/ARPlaneMeshVisualizer.h"
#include "src/arview/BecameToggleOnEvent.h"
#include "src/menu/BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation.h"
#include "src/menu/OcclutionSettingsUIManager.h"

using namespace quillora;

using namespace engine;

namespace {

using Limitation = BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation;

// A floor and a wall in view, the three occlusion managers over the simulated platform, and the panel's controls.
class OcclusionPanelTest : public ::testing::Test {
 protected:
  // Takes features as the bare members of a JSON object, without braces, and splices them into the
  // device description; an empty string gives a device with no features listed. It may be called
  // again within one test, as some loops below do: the player loop and screen are reset first, and
  // the members are then pointed at the new objects. meshToggleOn has to be chosen here because
  // the panel applies the mesh toggle once as it starts.
  void Build(const std::string& features, bool meshToggleOn = false) {
    PlayerLoop::Reset();
    Screen::Reset();
    device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(R"({
      "surfaces": [
        {"name": "floor", "size": [4, 4], "position": [0, 0, 1], "colour": "#806040"},
        {"name": "wall", "size": [4, 3], "position": [0, 1.5, 2], "rotation": [-90, 0, 0], "colour": "#c0c0c0"}],
      "device": {"screen": {"width": 480, "height": 640}, "orientation": [{"time": 0, "orientation": "Portrait"}],
                 "camera": {"imageSize": [64, 48], "horizontalFov": 90}, "features": {)" +
                                                                features + R"(}},
      "camera": {"waypoints": [{"time": 0, "position": [0, 1.5, 0], "rotation": [30, 0, 0]}]},
      "tracking": {"planeDelaySeconds": 0.2, "cellSeenSeconds": 0.1}
    })"));
    ARPlatform::Start(device);
    occlusionMaterial = Material::Create(nullptr);
    debugMaterial = Material::Create(nullptr);

    planeTemplate = Template("Plane template", true);
    meshTemplate = Template("Mesh template", false);
    GameObject* ar = GameObject::Create("AR");
    session = ar->AddComponent<ARSession>();
    occlusion = ar->AddComponent<AROcclusionManager>();
    // The callback fills in the references as part of adding the component, so no frame runs with
    // them unset. The plane, depth and mesh visibility managers further down take the AR managers
    // made here, which fixes this order.
    planes = ar->AddComponentWith<ARPlaneManager>([&](ARPlaneManager& m) { m.planePrefab = planeTemplate; });
    meshes = ar->AddComponentWith<ARMeshManager>([&](ARMeshManager& m) { m.meshPrefab = meshTemplate; });
    planeManager = ar->AddComponentWith<PlaneVisibilityManager>([&](PlaneVisibilityManager& m) {
      m.arPlaneManager = planes;
      m.debugMaterial = debugMaterial;
      m.occlusionMaterial = occlusionMaterial;
    });
    depthManager = ar->AddComponentWith<DepthOcclusionManager>(
        [&](DepthOcclusionManager& m) { m.arOcclusionManager = occlusion; });
    meshManager = ar->AddComponentWith<MeshOcclusionManager>([&](MeshOcclusionManager& m) {
      m.arMeshManager = meshes;
      m.debugMaterial = debugMaterial;
      m.occlusionMaterial = occlusionMaterial;
    });

    GameObject* ui = GameObject::Create("Occlusion settings");
    resetButton = GameObject::Create("ResetARButton", ui->transform())->AddComponent<Button>();
    // The row names matter: the panel's Reset looks its toggles up by them and throws when one is
    // missing.
    horizontal = MakeToggle(ui, "HorizontalPlaneOcclusionSetting", false);
    vertical = MakeToggle(ui, "VerticalPlaneOcclusionSetting", false);
    mesh = MakeToggle(ui, "MeshOcclusionSetting", meshToggleOn);
    human = MakeToggle(ui, "HumanOcclusionSetting", false);
    depth = MakeToggle(ui, "DepthOcclusionSetting", false);
    show = MakeToggle(ui, "ShowOcclusionSetting", false);
    capture = MakeToggle(ui, "CaptureModeToggle", false);

    limitation = ui->AddComponentWith<Limitation>([&](Limitation& l) {
      l.CaptureModeToggle = capture;
      l.MeshOcclusionToggle = mesh;
      l.DepthOccusionToggle = depth;
      l.HumanOcclusionToggle = human;
    });
    panel = ui->AddComponent<OcclutionSettingsUIManager>();
    // Reset finds the references by type and name, so it must come after the controls, managers
    // and interlock exist. The step then runs the start phase, which greys out unsupported toggles
    // and applies the mesh toggle.
    panel->Reset();
    PlayerLoop::Step();
  }
  void TearDown() override { PlayerLoop::Reset(); }

  // Builds the object that a manager uses as its prefab. It starts with the occlusion material, so
  // Build must have created that first; the visualizer is added for planes only.
  GameObject* Template(const char* name, bool plane) {
    GameObject* t = GameObject::Create(name);
    t->AddComponent<MeshFilter>();
    t->AddComponent<MeshRenderer>()->setSharedMaterial(occlusionMaterial);
    if (plane) t->AddComponent<ARPlaneMeshVisualizer>();
    return t;
  }
  static Toggle* MakeToggle(GameObject* parent, const char* name, bool on) {
    // The control sits on a child, as a labelled row would hold it.
    GameObject* row = GameObject::Create(name, parent->transform());
    Toggle* t = GameObject::Create("Toggle", row->transform())->AddComponent<Toggle>();
    t->SetIsOnWithoutNotify(on);
    return t;
  }
  // Compares the three requests together because they change as one set: environment depth going
  // on, for example, also drops the people stencil. These are requested modes, set during the
  // toggle call, so no step is needed before reading them.
  void ExpectDepthRequest(EnvironmentDepthMode env, HumanSegmentationStencilMode stencil,
                          OcclusionPreferenceMode preference) {
    EXPECT_EQ(occlusion->requestedEnvironmentDepthMode, env);
    EXPECT_EQ(occlusion->requestedHumanStencilMode, stencil);
    EXPECT_EQ(occlusion->requestedOcclusionPreferenceMode, preference);
  }

  std::shared_ptr<sim::ARSimulator> device;
  std::shared_ptr<Material> occlusionMaterial, debugMaterial;
  GameObject *planeTemplate = nullptr, *meshTemplate = nullptr;
  // These point to objects owned by the engine's scene, not by the fixture, and hold good only
  // until the next Build or the reset in TearDown.
  ARSession* session = nullptr;
  AROcclusionManager* occlusion = nullptr;
  ARPlaneManager* planes = nullptr;
  ARMeshManager* meshes = nullptr;
  PlaneVisibilityManager* planeManager = nullptr;
  DepthOcclusionManager* depthManager = nullptr;
  MeshOcclusionManager* meshManager = nullptr;
  Button* resetButton = nullptr;
  Toggle *horizontal = nullptr, *vertical = nullptr, *mesh = nullptr, *human = nullptr, *depth = nullptr,
         *show = nullptr, *capture = nullptr;
  Limitation* limitation = nullptr;
  OcclutionSettingsUIManager* panel = nullptr;
};

TEST_F(OcclusionPanelTest, SetUpFindsEveryReferenceByTypeAndName) {
  Build(R"("meshing": true)");
  EXPECT_EQ(panel->arSession.get(), session);
  EXPECT_EQ(panel->planeVisibilityManager.get(), planeManager);
  EXPECT_EQ(panel->depthOcclusionManager.get(), depthManager);
  EXPECT_EQ(panel->meshOcclusionManager.get(), meshManager);
  EXPECT_EQ(panel->toggleLimitation.get(), limitation);
  EXPECT_EQ(panel->deletePlanesButton.get(), resetButton);
  EXPECT_EQ(panel->horizontalPlaneOcclusionToggle.get(), horizontal);
  EXPECT_EQ(panel->verticalPlaneOcclusionToggle.get(), vertical);
  EXPECT_EQ(panel->meshOcclusionToggle.get(), mesh);
  EXPECT_EQ(panel->humanOcclusionToggle.get(), human);
  EXPECT_EQ(panel->depthOcclusionToggle.get(), depth);
  EXPECT_EQ(panel->showOcclusionMeshToggle.get(), show);

  // A missing name fails the set-up step.
  Object::DestroyImmediate(GameObject::Find("ShowOcclusionSetting"));
  auto* other = GameObject::Create("other")->AddComponent<OcclutionSettingsUIManager>();
  // Everything else made by Build is still in the scene, so the one destroyed row is the sole
  // cause of the exception.
  EXPECT_THROW(other->Reset(), std::runtime_error);
}

TEST_F(OcclusionPanelTest, AvailabilityGreysOutTogglesAndBecomesTheInterlockDefaults) {
  struct Row {
    const char* features;
    bool env, people, meshing;
  } rows[] = {{"", false, false, false},
              {R"("environmentDepth": true)", true, false, false},
              {R"("peopleOcclusion": true, "meshing": true)", false, true, true}};
  for (const Row& r : rows) {
    Build(r.features);
    SCOPED_TRACE(r.features);
    EXPECT_EQ(depth->interactable(), r.env);
    EXPECT_EQ(human->interactable(), r.people);
    EXPECT_EQ(mesh->interactable(), r.meshing);
    EXPECT_EQ(limitation->DepthOccusionToggleDefaultInteractable(), r.env);
    EXPECT_EQ(limitation->HumanOcclusionToggleDefaultInteractable(), r.people);
    EXPECT_EQ(limitation->MeshOcclusionToggleDefaultInteractable(), r.meshing);
    EXPECT_FALSE(limitation->CaptureModeToggleDefaultInteractable());  // the motion panel sets it
    // Capture on and off again: a feature the device lacks stays greyed out.
    capture->setIsOn(true);
    EXPECT_FALSE(depth->interactable());
    EXPECT_FALSE(human->interactable());
    EXPECT_FALSE(mesh->interactable());
    // Turning capture off restores each toggle to its default, not simply to usable. With only
    // environmentDepth, depth goes true, false, true, while human and mesh stay false throughout.
    capture->setIsOn(false);
    EXPECT_EQ(depth->interactable(), r.env);
    EXPECT_EQ(human->interactable(), r.people);
    EXPECT_EQ(mesh->interactable(), r.meshing);
  }
}

TEST_F(OcclusionPanelTest, EnvironmentDepthWinsOverPeopleAndBothOffDisables) {
  Build(R"("environmentDepth": true, "peopleOcclusion": true)");
  // Not applied at start: the manager's own initial request stands until a toggle changes.
  const OcclusionPreferenceMode initial = occlusion->requestedOcclusionPreferenceMode;
  PlayerLoop::Step();
  EXPECT_EQ(occlusion->requestedOcclusionPreferenceMode, initial);

  human->setIsOn(true);
  ExpectDepthRequest(EnvironmentDepthMode::Disabled, HumanSegmentationStencilMode::Medium,
                     OcclusionPreferenceMode::PreferHumanOcclusion);
  depth->setIsOn(true);
  ExpectDepthRequest(EnvironmentDepthMode::Medium, HumanSegmentationStencilMode::Disabled,
                     OcclusionPreferenceMode::PreferEnvironmentOcclusion);
  EXPECT_TRUE(human->isOn());  // the toggles stay independent
  // The human toggle was never turned off, so its request comes back without anyone touching it.
  depth->setIsOn(false);
  ExpectDepthRequest(EnvironmentDepthMode::Disabled, HumanSegmentationStencilMode::Medium,
                     OcclusionPreferenceMode::PreferHumanOcclusion);
  human->setIsOn(false);
  ExpectDepthRequest(EnvironmentDepthMode::Disabled, HumanSegmentationStencilMode::Disabled,
                     OcclusionPreferenceMode::NoOcclusion);
}

TEST_F(OcclusionPanelTest, PlaneTogglesChooseDetectionModes) {
  Build("");
  struct Row {
    bool h, v;
    PlaneDetectionMode mode;
  } rows[] = {{true, false, PlaneDetectionMode::Horizontal},
              {true, true, PlaneDetectionMode::Horizontal | PlaneDetectionMode::Vertical},
              {false, true, PlaneDetectionMode::Vertical},
              {false, false, PlaneDetectionMode::None}};
  // Both toggles start off, and each row changes exactly one of them: horizontal on, vertical on,
  // horizontal off, vertical off. Each mode is thus reached through a single change, and the last
  // row shows that no flag is left over.
  for (const Row& r : rows) {
    horizontal->setIsOn(r.h);
    vertical->setIsOn(r.v);
    EXPECT_EQ(planes->requestedDetectionMode, r.mode) << r.h << r.v;
    EXPECT_EQ(planeManager->horizontalPlaneOcclusionEnabled, r.h);
    EXPECT_EQ(planeManager->verticalPlaneOcclusionEnabled, r.v);
  }
}

TEST_F(OcclusionPanelTest, MeshFollowsItsToggleFromTheStart) {
  Build(R"("meshing": true)", /*meshToggleOn=*/false);
  EXPECT_FALSE(meshManager->IsEnable());  // applied once at start
  mesh->setIsOn(true);
  EXPECT_TRUE(meshManager->IsEnable());
  EXPECT_TRUE(meshTemplate->GetComponent<MeshRenderer>()->enabled());
  mesh->setIsOn(false);
  EXPECT_FALSE(meshManager->IsEnable());
  EXPECT_FALSE(meshTemplate->GetComponent<MeshRenderer>()->enabled());
}

TEST_F(OcclusionPanelTest, ShowGeometrySwitchesPlaneAndMeshMaterials) {
  Build(R"("meshing": true)", true);
  // Planes appear only after the simulated delay of 0.2 s, so this steps until both surfaces are
  // found, but for at most 120 frames. One plane is enough for the checks that follow.
  for (int i = 0; i < 120 && planes->trackableCount() < 2; ++i) PlayerLoop::Step();
  ASSERT_GE(planes->trackableCount(), 1);
  ASSERT_FALSE(meshes->meshes().empty());
  show->setIsOn(true);
  EXPECT_TRUE(planeManager->debugPlaneEnabled);
  // Templates and live objects are checked apart: the template sets the look of what is detected
  // later, and the loops cover what is already in the scene.
  EXPECT_EQ(planeTemplate->GetComponent<MeshRenderer>()->sharedMaterial(), debugMaterial);
  EXPECT_EQ(meshTemplate->GetComponent<MeshRenderer>()->sharedMaterial(), debugMaterial);
  for (ARPlane* p : planes->trackables()) EXPECT_EQ(p->GetComponent<MeshRenderer>()->sharedMaterial(), debugMaterial);
  for (GameObject* m : meshes->meshes()) EXPECT_EQ(m->GetComponent<MeshRenderer>()->sharedMaterial(), debugMaterial);
  show->setIsOn(false);
  EXPECT_EQ(planeTemplate->GetComponent<MeshRenderer>()->sharedMaterial(), occlusionMaterial);
  EXPECT_EQ(meshTemplate->GetComponent<MeshRenderer>()->sharedMaterial(), occlusionMaterial);
}

TEST_F(OcclusionPanelTest, ResetButtonForgetsPlanesAndDeletesMeshesWhereThereAreAny) {
  for (bool meshing : {true, false}) {
    Build(meshing ? R"("meshing": true)" : "", meshing);
    horizontal->setIsOn(true);
    vertical->setIsOn(true);
    for (int i = 0; i < 120 && planes->trackableCount() < 2; ++i) PlayerLoop::Step();
    ASSERT_GE(planes->trackableCount(), 1);
    // Dereferencing begin() needs at least one plane, which the assertion above ensures. The Ref
    // then follows this very object, so a plane detected again after the reset cannot be mistaken
    // for it.
    Ref<ARPlane> plane(*planes->trackables().begin());
    Ref<GameObject> firstMesh(meshing ? meshes->meshes().front() : nullptr);
    LogCapture log;
    resetButton->Press();
    PlayerLoop::Step();
    EXPECT_FALSE(plane) << meshing;
    // Without meshing, firstMesh is null from the start, and the check would prove nothing.
    if (meshing) {
      EXPECT_FALSE(firstMesh);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "no meshing"), 0u);  // nothing asked of absent meshing
  }
}

TEST_F(OcclusionPanelTest, InterlockGreysOutTheOtherSideOnlyOnChanges) {
  Build(R"("environmentDepth": true, "peopleOcclusion": true, "meshing": true)");
  // The default is false after Build, and with it capture could not become usable again in the
  // steps below.
  limitation->SetCaptureModeToggleDefaultInteractable(true);

  // Capture on: the three occlusion toggles are greyed out but keep their state and effect.
  depth->SetIsOnWithoutNotify(true);
  capture->setIsOn(true);
  EXPECT_FALSE(mesh->interactable());
  EXPECT_FALSE(depth->interactable());
  EXPECT_FALSE(human->interactable());
  EXPECT_TRUE(depth->isOn());
  EXPECT_TRUE(capture->interactable());  // a capture change leaves the capture toggle as it is
  capture->setIsOn(false);
  EXPECT_TRUE(mesh->interactable() && depth->interactable() && human->interactable());

  // Any of the three on: capture is greyed out; all off makes it usable again.
  for (Toggle* t : {mesh, depth, human}) {
    t->SetIsOnWithoutNotify(false);
  }
  mesh->setIsOn(true);
  EXPECT_FALSE(capture->interactable());
  // Human goes on before mesh goes off, so at least one occlusion is on until the last change.
  // Capture must stay greyed out until then, which means the interlock looks at the other toggles
  // too and not just at the one that changed.
  human->setIsOn(true);
  mesh->setIsOn(false);
  EXPECT_FALSE(capture->interactable());
  human->setIsOn(false);
  EXPECT_TRUE(capture->interactable());
  EXPECT_FALSE(capture->isOn());

  // Without body tracking, capture stays greyed out after the occlusions go off.
  limitation->SetCaptureModeToggleDefaultInteractable(false);
  // The interlock acts on toggle changes, so depth is switched on and off to make it apply the new
  // default.
  depth->setIsOn(true);
  depth->setIsOn(false);
  EXPECT_FALSE(capture->interactable());
}

TEST_F(OcclusionPanelTest, MissingReferenceFailsItsStepWithAMessage) {
  Build("");
  LogCapture log;
  auto* broken = GameObject::Create("broken")->AddComponentWith<OcclutionSettingsUIManager>(
      [&](OcclutionSettingsUIManager& p) { p.deletePlanesButton = resetButton; });
  PlayerLoop::Step();
  // Inside the player loop the failure ends up as a log entry naming the field; when a method is
  // called directly, a missing reference reaches the caller as a logic_error.
  EXPECT_GE(log.Count(LogLevel::Error, "horizontalPlaneOcclusionToggle is not set"), 1u);
  EXPECT_THROW(broken->UpdateDepthOcclusion(), std::logic_error);
}

TEST_F(OcclusionPanelTest, ControlsOutlivingThePanelNoLongerCallIt) {
  Build(R"("environmentDepth": true, "meshing": true)");
  limitation->SetCaptureModeToggleDefaultInteractable(true);
  Object::DestroyImmediate(panel);
  Object::DestroyImmediate(limitation);
  const auto before = occlusion->requestedOcclusionPreferenceMode;
  depth->setIsOn(true);
  mesh->setIsOn(true);
  capture->setIsOn(true);
  resetButton->Press();
  EXPECT_EQ(occlusion->requestedOcclusionPreferenceMode, before);
  // With the interlock alive, depth going on would have greyed out capture, and capture going on
  // would have greyed out depth.
  EXPECT_TRUE(capture->interactable());
  EXPECT_TRUE(depth->interactable());
}

TEST(BecameToggleOnEventTest, RaisesOnEveryTurnOnAndNeverOnTurnOff) {
  PlayerLoop::Reset();
  GameObject* g = GameObject::Create("toggle");
  Toggle* toggle = g->AddComponent<Toggle>();
  // Starts the toggle off without raising anything, so that the next setIsOn(true) is a real
  // change.
  toggle->SetIsOnWithoutNotify(false);
  auto* e = g->AddComponent<BecameToggleOnEvent>();
  int raised = 0;
  e->myEvent.Add([&] { ++raised; });
  toggle->setIsOn(true);
  toggle->setIsOn(false);
  EXPECT_EQ(raised, 1);
  toggle->setIsOn(true);
  EXPECT_EQ(raised, 2);
  // Gone with its component: the toggle no longer calls into it.
  Object::DestroyImmediate(e);
  // Off and then on gives one more real turn-on, which would raise the count to 3 if the listener
  // were still attached.
  toggle->setIsOn(false);
  toggle->setIsOn(true);
  EXPECT_EQ(raised, 2);
  PlayerLoop::Reset();
}

}  // namespace
