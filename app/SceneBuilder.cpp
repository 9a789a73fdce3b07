#include "app/SceneBuilder.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "app/CodesSceneBuilder.h"
#include "app/HubSceneBuilder.h"
#include "app/MenuSceneBuilder.h"
#include "app/MotionSceneBuilder.h"
#include "app/PanelsSceneBuilder.h"
#include "app/TestScene.h"
#include "engine/ar/ARCameraBackground.h"
#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARPoseDriver.h"
#include "engine/ar/ARRaycastManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/ARTrackedImageManager.h"
#include "engine/ar/XRReferenceImageLibrary.h"
#include "engine/ar/sim/SimulatorSetup.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Paths.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "src/arview/ARCameraImageContainer.h"
#include "src/character/CharacterPositionManager.h"
#include "src/character/PlanePointer.h"
#include "app/CharacterSceneBuilder.h"
#include "src/common/DebugScripts.h"
#include "src/common/ScreenOrientationManager.h"
#include "src/common/SetTargetFramerate.h"
#include "src/common/SystemScript.h"
#include "src/markers/CharacterMarkerImageManager.h"
#include "src/menu/CanvasEnabledFollower.h"
#include "src/markers/DynamicLibrary.h"
#include "src/markers/HideableImageManager.h"
#include "src/markers/MyTrackedImageInfoManager.h"
#include "src/markers/QRCodeTracker.h"
#include "src/menu/DebugMessageManager.h"
#include "src/models/VRMLoader.h"

namespace quillora {
namespace {

using engine::GameObject;
using engine::Vector3;

// A flat ring on the local X-Z plane with a notch pointing at +Z: the plane pointer's look.
std::shared_ptr<engine::Mesh> PointerMesh() {
  constexpr int kSegments = 48;
  constexpr float kInner = 0.11f, kOuter = 0.14f;
  std::vector<Vector3> v, n;
  std::vector<int> tri;
  // The loop runs to kSegments inclusive, so the last inner and outer pair lies on the first one
  // and closes the ring without index wrap-around. That makes 49 pairs, or 98 vertices. Angle 0
  // points along +Z and grows towards +X.
  for (int i = 0; i <= kSegments; ++i) {
    float a = 2 * engine::Mathf::PI * i / kSegments;
    Vector3 dir(std::sin(a), 0, std::cos(a));
    v.push_back(dir * kInner);
    v.push_back(dir * kOuter);
    n.insert(n.end(), 2, Vector3::up);
  }
  for (int i = 0; i < kSegments; ++i) {
    // Even indices are on the inner edge and odd ones on the outer, so segment i owns vertices 2i
    // to 2i+3. Both triangles are wound so that the cross product of their edges points up,
    // matching the normals; reversing the order would turn the ring's face down.
    int a = 2 * i;
    tri.insert(tri.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
  }
  // The notch gets its own three vertices, starting at index 98, and the same upward winding. Its
  // point is at z = 0.14 + 0.06 = 0.20. The index has to be taken before the vertices are
  // inserted.
  int tip = static_cast<int>(v.size());
  v.insert(v.end(), {Vector3(-0.04f, 0, kOuter), Vector3(0, 0, kOuter + 0.06f), Vector3(0.04f, 0, kOuter)});
  n.insert(n.end(), 3, Vector3::up);
  tri.insert(tri.end(), {tip, tip + 1, tip + 2});
  auto mesh = engine::Mesh::Create("PlanePointer");
  mesh->SetVertices(std::move(v));
  mesh->SetNormals(std::move(n));
  mesh->SetTriangles(std::move(tri));
  return mesh;
}

// The scene's image library: the character marker's picture at its printed size.
std::shared_ptr<engine::XRReferenceImageLibrary> CharacterMarkerLibrary() {
  auto library = std::make_shared<engine::XRReferenceImageLibrary>();
  const std::string path = engine::Paths::assetsPath() + "/worlds/pemvik_marker.png";
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<engine::DecodedImage> image = engine::ImageCodec::Decode(bytes);
  if (!image || (image->channels != 3 && image->channels != 4)) {
    engine::Debug::LogWarning("The character marker's picture " + path +
                              " could not be read; the marker is not tracked");
    return library;
  }
  // Kept readable: the platform compares its pixels, and the marker's quad shows it.
  auto texture = engine::Texture2D::CreateFromRawData(
      image->width, image->height, image->channels == 4 ? engine::TextureFormat::RGBA32 : engine::TextureFormat::RGB24,
      false, std::move(image->pixels));
  library->Add(CharacterManager::characterMarkerName, texture, engine::Vector2(0.297f, 0.21f));
  return library;
}

// QR codes found in the camera picture are sized and handed to image tracking; tracked images are routed to
// their handlers, the character marker to the hub.
void BuildMarkers(GameObject* origin, ARCameraImageContainer* container, CharacterManager* hub) {
  auto* images = origin->GetComponent<engine::ARTrackedImageManager>();
  images->setReferenceLibrary(CharacterMarkerLibrary());
  auto* library = origin->AddComponent<DynamicLibrary>();
  auto* tracker = GameObject::Create("QRCodeTracker")->AddComponentWith<QRCodeTracker>([&](QRCodeTracker& t) {
    t.arCameraImageContainer = container;
    t.dynamicLibrary = library;
  });
  // The run's record of each code's progress.
  tracker->OnQRCodeDetected.Add(
      [](ModelLoadingInfoPtr, std::string id) { engine::Debug::Log("QR code detected: " + id); });
  tracker->OnQRCodePositioned.Add(
      [](ModelLoadingInfoPtr, std::string id) { engine::Debug::Log("QR code positioned: " + id); });
  tracker->OnQRCodeTracked.Add(
      [](ModelLoadingInfoPtr, std::string id) { engine::Debug::Log("QR code tracked: " + id); });

  auto* hideables = GameObject::Create("HideableImageManager")->AddComponent<HideableImageManager>();
  auto* characterMarker = GameObject::Create("CharacterMarkerImageManager")
                              ->AddComponentWith<CharacterMarkerImageManager>([&](CharacterMarkerImageManager& m) {
                                m.imagePlaneShader = engine::Shader::Find("Unlit/Texture");
                                m.depthOnlyMaterial =
                                    engine::Material::Create(engine::Shader::Find("Quillora/DepthOnly"));
                                m.hideableImageManager = hideables;
                                m.markerListener = hub;
                              });
  auto* router = origin->AddComponentWith<MyTrackedImageInfoManager>([&](MyTrackedImageInfoManager& r) {
    r.characterMarkerName = CharacterManager::characterMarkerName;
    r.qrCodeTracker = tracker;
    r.characterMarkerImageManager = characterMarker;
  });
  // Models named by codes are downloaded and put on their prints; marker pictures come over the network.
  BuildCodes({tracker, router, hub});
}

// Runs for both kinds of scene, before either is chosen, so nothing here may depend on the AR
// objects.
void BuildSystemObjects() {
  auto* system = GameObject::Create("SystemScript");
  system->AddComponent<SystemScript>();
  system->AddComponent<SetTargetFramerate>();
  system->AddComponent<DebugScripts>();

  // The menu's orientation-aware pieces become this watcher's children.
  auto* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<ScreenOrientationManager>();
}

// The AR camera under the session's origin, with the camera feed behind it and the camera picture kept for
// the trackers.
GameObject* BuildARCamera(GameObject* origin) {
  auto* arCamera = GameObject::Create("AR Camera", origin->transform());
  arCamera->setTag("MainCamera");
  auto* camera = arCamera->AddComponent<engine::Camera>();
  camera->clearFlags = engine::CameraClearFlags::SolidColor;
  camera->backgroundColor = {0, 0, 0, 1};
  camera->nearClipPlane = 0.05f;
  camera->farClipPlane = 50;
  arCamera->AddComponent<engine::ARPoseDriver>();
  arCamera->AddComponent<engine::ARCameraManager>();
  arCamera->AddComponent<engine::ARCameraBackground>();
  return arCamera;
}

// The ring that shows where a tap on a plane would put the character; hidden until it hits one.
PlanePointer* BuildPlanePointer(engine::ARRaycastManager* raycasts, GameObject* arCamera) {
  auto* pointerObject = GameObject::Create("PlanePointer");
  pointerObject->AddComponent<engine::MeshFilter>()->setSharedMesh(PointerMesh());
  auto pointerMaterial = engine::Material::Create(engine::Shader::Find("Unlit/Color"));
  pointerMaterial->SetColor("_Color", {1.0f, 0.85f, 0.25f, 1});
  auto* pointerRenderer = pointerObject->AddComponent<engine::MeshRenderer>();
  pointerRenderer->setSharedMaterial(pointerMaterial);
  pointerRenderer->setEnabled(false);
  return pointerObject->AddComponentWith<PlanePointer>([&](PlanePointer& p) {
    p.arRaycastManager = raycasts;
    p.lookAtTarget = arCamera->transform();
  });
}

// The loader and the character; the hub subscribes to the loader in its Start, so it is made before the caller
// that starts the load.
CharacterManager* BuildCharacter(PlanePointer* pointer, GameObject* arCamera, VRMLoader** loader) {
  auto* anchor = GameObject::Create("CharacterAnchor");
  auto* placement = GameObject::Create("CharacterPositionManager")
                        ->AddComponentWith<CharacterPositionManager>([&](CharacterPositionManager& m) {
                          m.characterAnchor = anchor->transform();
                          m.planePointer = pointer;
                        });
  *loader = GameObject::Create("VRMLoader")->AddComponent<VRMLoader>();
  return CharacterSceneBuilder::Build({anchor->transform(), placement, *loader, arCamera});
}

bool BuildARScene(const AppOptions& options) {
  std::string error;
  if (!engine::sim::StartSimulatedAR(options.world, &error)) {
    engine::Debug::LogError("The AR world could not start: " + error);
    return false;
  }

  auto* origin = GameObject::Create("AR Session Origin");
  origin->AddComponent<engine::ARSession>();
  origin->AddComponent<engine::ARPlaneManager>();
  auto* raycasts = origin->AddComponent<engine::ARRaycastManager>();
  origin->AddComponent<engine::ARTrackedImageManager>();
  GameObject* arCamera = BuildARCamera(origin);
  auto* imageContainer = arCamera->AddComponent<ARCameraImageContainer>();

  auto* sun = GameObject::Create("Directional Light");
  sun->transform()->setRotation(engine::Quaternion::Euler(50, -30, 0));
  sun->AddComponent<engine::Light>();

  PlanePointer* pointer = BuildPlanePointer(raycasts, arCamera);
  VRMLoader* loader = nullptr;
  CharacterManager* hub = BuildCharacter(pointer, arCamera, &loader);
  // The menu loads the built-in avatar and its call button brings the character; scripted runs tap both.
  const MenuScene menu = BuildMainMenu({loader, hub, arCamera, options.headless, options.model});
  // The hosting service's sign-in, list and usage-terms popup; the menu's start-up calls into it.
  BuildHubScene(menu);
  // A fresh profile would open the walk-through over scripted runs. It stands above the menu with its own
  // blocker; hiding the menu's canvas for it would lose the menu for good, as nothing shows it again.
  const PanelsScene panels = BuildMenuPanels({origin, nullptr, nullptr, !options.headless});
  BuildMarkers(origin, imageContainer, hub);
  // The debug line hides itself when it starts; a disabled manager never starts, so the debug UI stays shown.
  if (options.debugUi && panels.debugLine) panels.debugLine->setEnabled(false);
  // Body capture and motion files; its AR body toggle is the occlusion interlock's capture side.
  MotionSceneRefs motion;
  motion.characterManager = hub;
  motion.arCameraImageContainer = imageContainer;
  motion.arSessionOrigin = origin;
  motion.panelsCanvas = panels.canvas;
  motion.toggleLimitation = panels.toggleLimitation;
  motion.scripted = options.headless;
  BuildMotionScene(motion);
  // Hidden in head-mounted mode, the menu takes the panels' buttons with it: nothing stays over the stereo pair.
  if (menu.canvas) {
    menu.canvas->gameObject()->AddComponentWith<CanvasEnabledFollower>([&](CanvasEnabledFollower& f) {
      f.leader = menu.canvas;
      if (panels.canvas) f.followers.emplace_back(panels.canvas);
      if (GameObject* form = GameObject::Find("MarkerFormCanvas"))
        f.followers.emplace_back(form->GetComponent<engine::Canvas>());
    });
  }
  return true;
}

}  // namespace

// The load scope lives until this function returns, so all objects of either scene are created
// inside it. The lit scene ignores the world option and cannot fail; any scene name other than
// "lit" builds the AR view.
bool BuildMainScene(const AppOptions& options) {
  engine::SceneLoadScope load;
  BuildSystemObjects();
  if (options.scene == "lit") {
    BuildLitTestScene();
    return true;
  }
  return BuildARScene(options);
}

}  // namespace quillora
