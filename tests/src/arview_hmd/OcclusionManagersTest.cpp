/*
 * Runs the depth, mesh and plane occlusion managers against a simulated room with one floor and
 * one wall. Each fixture starts the simulator, then builds an object with an AR session, the
 * engine's manager and the manager under test, which is handed the engine's one as it is added.
 * The tests call the manager under test and look for the effect on the engine side: requested
 * modes, renderers, materials and detected planes. Requests and visibility are mostly checked
 * straight after the call, while meshes, planes and the device's current modes need PlayerLoop
 * steps first.
 */
#include <gtest/gtest.h>

#include <cmath>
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
#include "src/arview/ARPlaneMeshVisualizer.h"
#include "src/arview/DepthOcclusionManager.h"
#include "src/arview/MeshOcclusionManager.h"
#include "src/arview/PlaneVisibilityManager.h"

using namespace quillora;

using namespace engine;

namespace {

// A floor and a wall ahead, both in view of a camera 1.5 m up looking 30 degrees down.
std::shared_ptr<sim::ARSimulator> StartRoom(const std::string& features = "") {
  // Starts from an empty engine, so that this can be called more than once within a test, as the
  // availability test does.
  PlayerLoop::Reset();
  Screen::Reset();
  auto device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(R"({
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
  return device;
}

// ---- depth and people

class DepthOcclusionManagerTest : public ::testing::Test {
 protected:
  void Start(const std::string& features) {
    StartRoom(features);
    GameObject* go = GameObject::Create("AR");
    go->AddComponent<ARSession>();
    // Has to come before the manager below, whose set-up function copies this pointer.
    occlusion = go->AddComponent<AROcclusionManager>();
    manager = go->AddComponentWith<DepthOcclusionManager>(
        [&](DepthOcclusionManager& m) { m.arOcclusionManager = occlusion; });
  }
  void TearDown() override { PlayerLoop::Reset(); }
  AROcclusionManager* occlusion = nullptr;
  DepthOcclusionManager* manager = nullptr;
};

TEST_F(DepthOcclusionManagerTest, EachOperationRequestsItsModes) {
  // One operation and the five requests it must leave behind. The operations are lambdas without
  // captures, so they convert to plain function pointers.
  struct Row {
    void (*op)(DepthOcclusionManager&);
    EnvironmentDepthMode env;
    bool smoothing;
    HumanSegmentationDepthMode humanDepth;
    HumanSegmentationStencilMode stencil;
    OcclusionPreferenceMode preference;
  } rows[] = {
      {[](DepthOcclusionManager& m) { m.EnableEnvironmentOcclusion(); }, EnvironmentDepthMode::Medium, true,
       HumanSegmentationDepthMode::Disabled, HumanSegmentationStencilMode::Disabled,
       OcclusionPreferenceMode::PreferEnvironmentOcclusion},
      {[](DepthOcclusionManager& m) { m.EnableHumanOcclusion(); }, EnvironmentDepthMode::Disabled, false,
       HumanSegmentationDepthMode::Best, HumanSegmentationStencilMode::Medium,
       OcclusionPreferenceMode::PreferHumanOcclusion},
      {[](DepthOcclusionManager& m) { m.DisableOcclusion(); }, EnvironmentDepthMode::Disabled, false,
       HumanSegmentationDepthMode::Disabled, HumanSegmentationStencilMode::Disabled,
       OcclusionPreferenceMode::NoOcclusion},
  };
  Start(R"("environmentDepth": true, "peopleOcclusion": true)");
  // Every row after every other, so no field keeps a value from an earlier request by chance.
  for (const Row& before : rows) {
    // The pairs include an operation followed by itself, so repeating a request is covered as
    // well: 3 x 3 = 9 combinations.
    for (const Row& r : rows) {
      before.op(*manager);
      r.op(*manager);
      // No step is needed here: these are the requests, which the manager writes during the call.
      EXPECT_EQ(occlusion->requestedEnvironmentDepthMode, r.env);
      EXPECT_EQ(occlusion->environmentDepthTemporalSmoothingRequested, r.smoothing);
      EXPECT_EQ(occlusion->requestedHumanDepthMode, r.humanDepth);
      EXPECT_EQ(occlusion->requestedHumanStencilMode, r.stencil);
      EXPECT_EQ(occlusion->requestedOcclusionPreferenceMode, r.preference);
    }
  }
  manager->EnableHumanOcclusion();
  // The current modes are the device's answer to the requests, so frames have to run before they
  // can be compared.
  PlayerLoop::Step(2);
  EXPECT_EQ(occlusion->currentHumanStencilMode(), HumanSegmentationStencilMode::Medium);
  EXPECT_EQ(occlusion->currentHumanDepthMode(), HumanSegmentationDepthMode::Best);
  EXPECT_EQ(occlusion->currentEnvironmentDepthMode(), EnvironmentDepthMode::Disabled);
}

// Human and environment occlusion are separate features, so the rows cover the four combinations
// of having and lacking them.
TEST_F(DepthOcclusionManagerTest, AvailabilityFollowsTheDevice) {
  struct Row {
    const char* features;
    bool human, environment;
  } rows[] = {{"", false, false},
              {R"("environmentDepth": true)", false, true},
              {R"("peopleOcclusion": true)", true, false},
              {R"("environmentDepth": true, "peopleOcclusion": true)", true, true}};
  for (const Row& r : rows) {
    Start(r.features);
    // Asked right after the start, without a frame in between, so the answer can't depend on a
    // running session.
    EXPECT_EQ(manager->IsHumanOcclusionAvailable(), r.human) << r.features;
    EXPECT_EQ(manager->IsEnvironmentOcclusionAvailable(), r.environment) << r.features;
  }
  // Without a running AR platform there is no descriptor to ask.
  ARPlatform::Stop();
  EXPECT_FALSE(manager->IsHumanOcclusionAvailable());
  EXPECT_FALSE(manager->IsEnvironmentOcclusionAvailable());
  // This component has no occlusion manager assigned. Asking it must give false, and enabling must
  // pass without effect; the last call has no check beyond returning normally.
  DepthOcclusionManager* unset = GameObject::Create("unset")->AddComponent<DepthOcclusionManager>();
  EXPECT_FALSE(unset->IsEnvironmentOcclusionAvailable());
  unset->EnableEnvironmentOcclusion();  // no manager: nothing to request
}

// ---- meshes

class MeshOcclusionManagerTest : public ::testing::Test {
 protected:
  void Start(const std::string& features) {
    StartRoom(features);
    occlusionMaterial = Material::Create(nullptr);
    debugMaterial = Material::Create(nullptr);
    // The trailing underscore is needed because the plain word is a C++ keyword.
    template_ = GameObject::Create("Mesh template");
    template_->AddComponent<MeshFilter>();
    // Starts with the occlusion material, which is therefore what meshes carry until a switch is
    // made.
    template_->AddComponent<MeshRenderer>()->setSharedMaterial(occlusionMaterial);
    GameObject* go = GameObject::Create("AR");
    go->AddComponent<ARSession>();
    meshManager = go->AddComponentWith<ARMeshManager>([&](ARMeshManager& m) { m.meshPrefab = template_; });
    manager = go->AddComponentWith<MeshOcclusionManager>([&](MeshOcclusionManager& m) {
      m.arMeshManager = meshManager;
      m.debugMaterial = debugMaterial;
      m.occlusionMaterial = occlusionMaterial;
    });
  }
  void TearDown() override { PlayerLoop::Reset(); }
  // Every mesh's renderer, and the template's, has this state and material.
  void ExpectRenderers(bool enabled, const std::shared_ptr<Material>& material) {
    // Without this check the loop would pass on an empty list and prove nothing.
    ASSERT_FALSE(meshManager->meshes().empty());
    for (GameObject* g : meshManager->meshes()) {
      auto* r = g->GetComponent<MeshRenderer>();
      ASSERT_TRUE(r);
      EXPECT_EQ(r->enabled(), enabled);
      EXPECT_EQ(r->sharedMaterial(), material);
    }
    // The template must agree with the meshes, or meshes made after a switch would appear in the
    // old state.
    EXPECT_EQ(template_->GetComponent<MeshRenderer>()->enabled(), enabled);
    EXPECT_EQ(template_->GetComponent<MeshRenderer>()->sharedMaterial(), material);
  }

  GameObject* template_ = nullptr;
  ARMeshManager* meshManager = nullptr;
  MeshOcclusionManager* manager = nullptr;
  std::shared_ptr<Material> occlusionMaterial, debugMaterial;
};

// Visibility and material are two independent settings: changing the material of hidden meshes
// leaves them hidden, and showing them again keeps the material chosen meanwhile.
TEST_F(MeshOcclusionManagerTest, SwitchingHidesAndShowsMeshesWithoutLosingThem) {
  Start(R"("meshing": true)");
  ASSERT_TRUE(manager->IsMeshingAvailable());
  PlayerLoop::Step();
  EXPECT_TRUE(manager->IsEnable());
  // The room has two surfaces, and two meshes are expected after a single frame.
  ASSERT_EQ(meshManager->meshes().size(), 2u);

  manager->DisableMeshOcclusion();
  EXPECT_FALSE(manager->IsEnable());
  PlayerLoop::Step();
  EXPECT_EQ(meshManager->meshes().size(), 2u);  // kept, hidden
  // Hiding goes through the renderers, so the mesh objects stay in the list and can be shown again
  // without scanning anew.
  ExpectRenderers(false, occlusionMaterial);

  manager->SwichMaterial(true);
  ExpectRenderers(false, debugMaterial);

  manager->EnableMeshOcclusion();
  EXPECT_TRUE(manager->IsEnable());
  ExpectRenderers(true, debugMaterial);
  manager->SwichMaterial(false);
  ExpectRenderers(true, occlusionMaterial);

  manager->DeleteMesh();
  PlayerLoop::Step();  // destroyed at the end of that frame; meshing goes on and meshes again the next
  PlayerLoop::Step();
  ASSERT_EQ(meshManager->meshes().size(), 2u);
  ExpectRenderers(true, occlusionMaterial);  // new meshes take the template's settings
}

TEST_F(MeshOcclusionManagerTest, DeletedMeshesStayGoneWhileMeshingIsOff) {
  Start(R"("meshing": true)");
  PlayerLoop::Step();
  GameObject* first = meshManager->meshes().front();
  // A raw pointer can't tell that its object has been destroyed. The Ref turns false when that
  // happens, which is what the check below asks.
  Ref<GameObject> firstRef(first);
  // Meshing goes off before the deletion; in the other order it could build the meshes again, as
  // the previous test shows.
  manager->DisableMeshOcclusion();
  manager->DeleteMesh();
  PlayerLoop::Step(3);
  EXPECT_FALSE(firstRef);
  EXPECT_TRUE(meshManager->meshes().empty());
}

TEST_F(MeshOcclusionManagerTest, WithoutMeshingTheSwitchDoesNothing) {
  Start("");
  EXPECT_FALSE(manager->IsMeshingAvailable());
  EXPECT_FALSE(manager->IsEnable());
  // Has to exist before the calls whose warnings it counts. Enabling and disabling each give one,
  // hence 2.
  LogCapture log;
  manager->EnableMeshOcclusion();
  manager->DisableMeshOcclusion();
  EXPECT_EQ(log.Count(LogLevel::Warning, "no meshing"), 2u);
  // The refused calls must not touch the template either, not even the one to disable.
  EXPECT_TRUE(template_->GetComponent<MeshRenderer>()->enabled());
  PlayerLoop::Step(2);
  EXPECT_TRUE(meshManager->meshes().empty());
}

// ---- planes

TEST(PlaneVisibilityManagerStatic, HorizontalMeansWithinSixtyDegreesOfUpOrDown) {
  // There is no fixture here, so the test clears the engine itself, before and after.
  PlayerLoop::Reset();
  struct Row {
    float tilt;
    bool horizontal;
  } rows[] = {{0, true}, {45, true}, {59, true}, {61, false}, {70, false}, {90, false}, {135, true}, {180, true}};
  for (const Row& r : rows) {
    GameObject* go = GameObject::Create("plane");
    go->transform()->setRotation(Quaternion::Euler(r.tilt, 30, 0));
    EXPECT_EQ(PlaneVisibilityManager::IsHorizontalPlane(*go->AddComponent<ARPlane>()), r.horizontal) << r.tilt;
  }
  PlayerLoop::Reset();
}

// Planes need no device feature, so the room is the same for each test and is built in SetUp. The
// template carries a visualiser besides its renderer, because a plane is shown or hidden through
// both.
class PlaneVisibilityManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartRoom();
    occlusionMaterial = Material::Create(nullptr);
    debugMaterial = Material::Create(nullptr);
    template_ = GameObject::Create("Plane template");
    template_->AddComponent<MeshFilter>();
    template_->AddComponent<MeshRenderer>()->setSharedMaterial(occlusionMaterial);
    template_->AddComponent<ARPlaneMeshVisualizer>();
    GameObject* go = GameObject::Create("AR");
    go->AddComponent<ARSession>();
    planes = go->AddComponentWith<ARPlaneManager>([&](ARPlaneManager& m) { m.planePrefab = template_; });
    manager = go->AddComponentWith<PlaneVisibilityManager>([&](PlaneVisibilityManager& m) {
      m.arPlaneManager = planes;
      m.debugMaterial = debugMaterial;
      m.occlusionMaterial = occlusionMaterial;
    });
  }
  void TearDown() override { PlayerLoop::Reset(); }

  // Steps until both the floor and the wall are planes.
  void DetectBoth() {
    // A plane appears only after the simulated detection delay, so this waits frame by frame and
    // gives up after 120 steps.
    for (int i = 0; i < 120 && (!Find(true) || !Find(false)); ++i) PlayerLoop::Step();
    ASSERT_TRUE(Find(true) && Find(false)) << planes->trackableCount() << " planes";
  }
  // Returns the first plane of the wanted kind, or null while there is none, which DetectBoth uses
  // as its signal to go on.
  ARPlane* Find(bool horizontal) const {
    for (ARPlane* p : planes->trackables())
      if (PlaneVisibilityManager::IsHorizontalPlane(*p) == horizontal) return p;
    return nullptr;
  }
  // Shown means the visualiser and with it the renderer are on.
  static bool Shown(ARPlane* p) {
    bool v = p->GetComponent<ARPlaneMeshVisualizer>()->enabled();
    // Visualiser and renderer have to agree, so each query for visibility also checks that neither
    // was switched without the other.
    EXPECT_EQ(p->GetComponent<MeshRenderer>()->enabled(), v);
    return v;
  }
  static std::shared_ptr<Material> MaterialOf(ARPlane* p) { return p->GetComponent<MeshRenderer>()->sharedMaterial(); }

  GameObject* template_ = nullptr;
  ARPlaneManager* planes = nullptr;
  PlaneVisibilityManager* manager = nullptr;
  std::shared_ptr<Material> occlusionMaterial, debugMaterial;
};

TEST_F(PlaneVisibilityManagerTest, NewPlanesShowByTheirOrientationsOcclusionFlag) {
  manager->debugPlaneEnabled = true;
  manager->appearOnTheFloorEnabled = true;
  // The arguments are the horizontal flag, then the vertical one. Horizontal detection is
  // requested all the same, because of the appear mode; the floor is thus found but must stay
  // hidden.
  manager->UpdatePlaneOcclusion(false, true);
  EXPECT_EQ(planes->requestedDetectionMode, PlaneDetectionMode::Horizontal | PlaneDetectionMode::Vertical);
  DetectBoth();
  // Added planes follow only the occlusion flags, whatever debug and appear say.
  EXPECT_FALSE(Shown(Find(true)));
  EXPECT_TRUE(Shown(Find(false)));
  ASSERT_TRUE(Find(false)->GetComponent<ARPlaneMeshVisualizer>()->mesh());
  // Three corners are the least that make a surface, so this shows the wall has a real shape and
  // not an empty mesh.
  EXPECT_GE(Find(false)->GetComponent<ARPlaneMeshVisualizer>()->mesh()->vertexCount(), 3);
  EXPECT_EQ(MaterialOf(Find(true)), occlusionMaterial);  // from the template
}

TEST_F(PlaneVisibilityManagerTest, OcclusionFlagsDecideDetectionAndVisibility) {
  // Both planes must be found before the flags go off, since with both false the requested
  // detection is None. No frame runs after this, so the checks below see the direct effect of the
  // calls on planes that already exist.
  DetectBoth();
  ARPlane* floor = Find(true);
  ARPlane* wall = Find(false);

  manager->UpdatePlaneOcclusion(false, false);
  EXPECT_EQ(planes->requestedDetectionMode, PlaneDetectionMode::None);
  EXPECT_FALSE(Shown(floor));
  EXPECT_FALSE(Shown(wall));

  manager->UpdatePlaneOcclusion(true, false);
  EXPECT_TRUE(manager->horizontalPlaneOcclusionEnabled);
  EXPECT_FALSE(manager->verticalPlaneOcclusionEnabled);
  EXPECT_EQ(planes->requestedDetectionMode, PlaneDetectionMode::Horizontal);
  EXPECT_TRUE(Shown(floor));
  EXPECT_FALSE(Shown(wall));

  manager->UpdatePlaneOcclusion(false, true);
  EXPECT_EQ(planes->requestedDetectionMode, PlaneDetectionMode::Vertical);
  EXPECT_FALSE(Shown(floor));
  EXPECT_TRUE(Shown(wall));

  // Appear on the floor: horizontal detection stays on; the floor shows only in debug.
  manager->appearOnTheFloorEnabled = true;
  manager->UpdatePlaneOcclusion(false, true);
  EXPECT_EQ(planes->requestedDetectionMode, PlaneDetectionMode::Horizontal | PlaneDetectionMode::Vertical);
  EXPECT_FALSE(Shown(floor));
  // A plain field, applied by the call after it. With the horizontal flag still false, debug and
  // appear mode together are what show the floor.
  manager->debugPlaneEnabled = true;
  manager->UpdatePlaneOcclusion(false, true);
  EXPECT_TRUE(Shown(floor));
}

TEST_F(PlaneVisibilityManagerTest, DebugMaterialReachesEveryPlaneButLeavesVerticalVisibility) {
  DetectBoth();
  ARPlane* floor = Find(true);
  ARPlane* wall = Find(false);
  manager->appearOnTheFloorEnabled = true;
  manager->UpdatePlaneOcclusion(false, false);
  ASSERT_FALSE(Shown(wall));

  manager->SwitchMaterial(true);
  EXPECT_TRUE(manager->debugPlaneEnabled);
  EXPECT_EQ(MaterialOf(floor), debugMaterial);
  EXPECT_EQ(MaterialOf(wall), debugMaterial);
  // The template changes as well, so that planes found later get the same material.
  EXPECT_EQ(template_->GetComponent<MeshRenderer>()->sharedMaterial(), debugMaterial);
  EXPECT_TRUE(Shown(floor));  // appear on the floor, in debug
  EXPECT_FALSE(Shown(wall));  // not touched

  // Turns the wall on before debug goes off, to prove that switching the material back leaves a
  // visible wall visible, just as it left a hidden one hidden above.
  manager->UpdatePlaneOcclusion(false, true);
  manager->SwitchMaterial(false);
  EXPECT_EQ(MaterialOf(floor), occlusionMaterial);
  EXPECT_EQ(MaterialOf(wall), occlusionMaterial);
  EXPECT_FALSE(Shown(floor));
  EXPECT_TRUE(Shown(wall));
}

TEST_F(PlaneVisibilityManagerTest, AppearModeDecidesHorizontalDetection) {
  DetectBoth();
  ARPlane* floor = Find(true);
  manager->UpdatePlaneOcclusion(false, true);
  // Debug has to be on, or the appear mode would change the detection but leave the floor hidden
  // and its visibility would show nothing.
  manager->SwitchMaterial(true);
  manager->UpdateAppearMode(true);
  EXPECT_TRUE(manager->appearOnTheFloorEnabled);
  EXPECT_EQ(planes->requestedDetectionMode, PlaneDetectionMode::Horizontal | PlaneDetectionMode::Vertical);
  EXPECT_TRUE(Shown(floor));
  manager->UpdateAppearMode(false);
  EXPECT_EQ(planes->requestedDetectionMode, PlaneDetectionMode::Vertical);
  EXPECT_FALSE(Shown(floor));
}

TEST_F(PlaneVisibilityManagerTest, DisabledManagerLeavesNewPlanesAlone) {
  manager->setEnabled(false);
  // With both flags false, a manager that still listened would hide new planes. The call works on
  // the disabled component too and requests no detection, so the next line asks for both kinds by
  // hand.
  manager->UpdatePlaneOcclusion(false, false);
  planes->requestedDetectionMode = PlaneDetectionMode::Horizontal | PlaneDetectionMode::Vertical;
  DetectBoth();
  EXPECT_TRUE(Shown(Find(true)));  // the template's enabled visualiser, untouched
  EXPECT_TRUE(Shown(Find(false)));
}

}  // namespace
