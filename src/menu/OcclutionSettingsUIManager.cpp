/*
 * Connects the settings panel's controls to the plane, depth and mesh occlusion managers. Reset
 * finds the references while the scene is built; at run time Start hooks up the handlers and greys
 * out what the device can't do. From then on a toggle change reaches a small handler, which calls
 * an Update method that reads the toggles again and passes the result to a manager. Start also
 * records the controls it subscribed to, and OnDestroy works from that record, not from the public
 * fields.
 */
#include "src/menu/OcclutionSettingsUIManager.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "src/menu/MenuRequire.h"

namespace quillora {

using engine::GameObject;
using engine::Toggle;
using menu_detail::Require;

namespace {

constexpr const char* kOwner = "OcclutionSettingsUIManager";

// First object of that name over the whole scene, inactive ones included, in hierarchy order.
GameObject* FindByName(GameObject* g, std::string_view name) {
  // The object itself is tested before its children, so a parent wins over a descendant of the
  // same name.
  if (g->name() == name) return g;
  for (engine::Transform* c : g->transform()->children())
    if (GameObject* f = FindByName(c->gameObject(), name)) return f;
  return nullptr;
}

// Finds a control by object name, then by type on that object or below it, inactive ones included.
// The first object with the name decides: if it holds no T, the search throws and doesn't try a
// later namesake.
template <class T>
T* ControlNamed(std::string_view name) {
  for (GameObject* root : engine::Scene::active().GetRootGameObjects()) {
    if (GameObject* g = FindByName(root, name)) {
      if (T* c = g->GetComponentInChildren<T>(true)) return c;
      throw std::runtime_error(std::string(kOwner) + ": \"" + std::string(name) + "\" holds no control");
    }
  }
  throw std::runtime_error(std::string(kOwner) + ": no object named \"" + std::string(name) + "\"");
}

template <class T>
T* FirstOfType() {
  return engine::Scene::active().FindObjectOfType<T>(true);
}

}  // namespace

// The managers are looked up by type, but the controls need names because six of them are toggles.
// A failed name lookup throws at once, so the fields above it are already assigned and those below
// keep their old values.
void OcclutionSettingsUIManager::Reset() {
  arSession = FirstOfType<engine::ARSession>();
  planeVisibilityManager = FirstOfType<PlaneVisibilityManager>();
  depthOcclusionManager = FirstOfType<DepthOcclusionManager>();
  meshOcclusionManager = FirstOfType<MeshOcclusionManager>();
  toggleLimitation = FirstOfType<BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation>();
  deletePlanesButton = ControlNamed<engine::Button>("ResetARButton");
  horizontalPlaneOcclusionToggle = ControlNamed<Toggle>("HorizontalPlaneOcclusionSetting");
  verticalPlaneOcclusionToggle = ControlNamed<Toggle>("VerticalPlaneOcclusionSetting");
  meshOcclusionToggle = ControlNamed<Toggle>("MeshOcclusionSetting");
  humanOcclusionToggle = ControlNamed<Toggle>("HumanOcclusionSetting");
  depthOcclusionToggle = ControlNamed<Toggle>("DepthOcclusionSetting");
  showOcclusionMeshToggle = ControlNamed<Toggle>("ShowOcclusionSetting");
}

// Each optional feature goes through the same steps: ask the manager whether it is available, set
// the toggle's interactable state, tell the limitation, then subscribe. A toggle for an
// unavailable feature still gets its handler.
void OcclutionSettingsUIManager::Start() {
  // Recorded first: a step that fails half-way still takes its handlers off later.
  subscribedToggles_ = {horizontalPlaneOcclusionToggle, verticalPlaneOcclusionToggle, showOcclusionMeshToggle,
                        depthOcclusionToggle,           humanOcclusionToggle,         meshOcclusionToggle};
  subscribedButton_ = Require(deletePlanesButton, kOwner, "deletePlanesButton");
  // A lambda can't be removed by object and method as the toggle handlers are, so its token is
  // kept for OnDestroy.
  buttonToken_ = subscribedButton_->onClick.Add([this] { ResetArSession(); });
  Require(horizontalPlaneOcclusionToggle, kOwner, "horizontalPlaneOcclusionToggle")
      ->onValueChanged.Add(this, &OcclutionSettingsUIManager::OnPlaneToggleChanged);
  Require(verticalPlaneOcclusionToggle, kOwner, "verticalPlaneOcclusionToggle")
      ->onValueChanged.Add(this, &OcclutionSettingsUIManager::OnPlaneToggleChanged);
  Require(showOcclusionMeshToggle, kOwner, "showOcclusionMeshToggle")
      ->onValueChanged.Add(this, &OcclutionSettingsUIManager::OnShowOcclusionChanged);

  // All three are fetched before the first availability check, because the steps below share them.
  DepthOcclusionManager* depth = Require(depthOcclusionManager, kOwner, "depthOcclusionManager");
  MeshOcclusionManager* mesh = Require(meshOcclusionManager, kOwner, "meshOcclusionManager");
  BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation* limitation =
      Require(toggleLimitation, kOwner, "toggleLimitation");

  Toggle* depthToggle = Require(depthOcclusionToggle, kOwner, "depthOcclusionToggle");
  const bool environment = depth->IsEnvironmentOcclusionAvailable();
  depthToggle->setInteractable(environment);
  // The limitation receives the same flag as the toggle, so its default agrees with what the
  // device supports. The human and mesh toggles below do likewise.
  limitation->SetDepthOccusionToggleDefaultInteractable(environment);
  depthToggle->onValueChanged.Add(this, &OcclutionSettingsUIManager::OnDepthToggleChanged);

  Toggle* humanToggle = Require(humanOcclusionToggle, kOwner, "humanOcclusionToggle");
  const bool human = depth->IsHumanOcclusionAvailable();
  humanToggle->setInteractable(human);
  limitation->SetHumanOcclusionToggleDefaultInteractable(human);
  // This is the handler the depth toggle uses too, because the two settings share one occlusion
  // mode and must be judged together.
  humanToggle->onValueChanged.Add(this, &OcclutionSettingsUIManager::OnDepthToggleChanged);

  Toggle* meshToggle = Require(meshOcclusionToggle, kOwner, "meshOcclusionToggle");
  const bool meshing = mesh->IsMeshingAvailable();
  meshToggle->setInteractable(meshing);
  limitation->SetMeshOcclusionToggleDefaultInteractable(meshing);
  meshToggle->onValueChanged.Add(this, &OcclutionSettingsUIManager::OnMeshToggleChanged);

  // Only the mesh follows its toggle from the start; planes and depth keep the managers' own state.
  if (meshing) UpdateMeshOcclusion();
}

// Takes the handlers off controls that may outlive the panel; a handler left behind would call
// into a destroyed object. If Start never ran, the toggle list is empty and the loop does nothing.
void OcclutionSettingsUIManager::OnDestroy() {
  if (engine::Button* b = subscribedButton_.get()) b->onClick.Remove(buttonToken_);
  for (auto& t : subscribedToggles_) {
    Toggle* toggle = t.get();
    // The control may have been destroyed before the panel, or never been set.
    if (!toggle) continue;
    // The record doesn't say which handler went to which toggle, so all four are tried. A pass
    // ends at the first successful removal, and the loop repeats until none of them is found,
    // which also clears duplicates.
    auto& e = toggle->onValueChanged;
    while (e.Remove(this, &OcclutionSettingsUIManager::OnPlaneToggleChanged) ||
           e.Remove(this, &OcclutionSettingsUIManager::OnShowOcclusionChanged) ||
           e.Remove(this, &OcclutionSettingsUIManager::OnDepthToggleChanged) ||
           e.Remove(this, &OcclutionSettingsUIManager::OnMeshToggleChanged)) {}
  }
  subscribedToggles_.clear();
}

// Both values are sent together, so changing one toggle also resends the current state of the
// other.
void OcclutionSettingsUIManager::UpdatePlaneOcclusion() {
  bool horizontal = Require(horizontalPlaneOcclusionToggle, kOwner, "horizontalPlaneOcclusionToggle")->isOn();
  bool vertical = Require(verticalPlaneOcclusionToggle, kOwner, "verticalPlaneOcclusionToggle")->isOn();
  Require(planeVisibilityManager, kOwner, "planeVisibilityManager")->UpdatePlaneOcclusion(horizontal, vertical);
}

// Picks one mode from two toggles. With both on, environment occlusion is enabled; switching depth
// off then falls through to human occlusion, and switching that off too disables occlusion.
void OcclutionSettingsUIManager::UpdateDepthOcclusion() {
  DepthOcclusionManager* depth = Require(depthOcclusionManager, kOwner, "depthOcclusionManager");
  // Environment depth wins over people when both are on.
  if (Require(depthOcclusionToggle, kOwner, "depthOcclusionToggle")->isOn()) {
    depth->EnableEnvironmentOcclusion();
  } else if (Require(humanOcclusionToggle, kOwner, "humanOcclusionToggle")->isOn()) {
    depth->EnableHumanOcclusion();
  } else {
    depth->DisableOcclusion();
  }
}

void OcclutionSettingsUIManager::UpdateMeshOcclusion() {
  MeshOcclusionManager* mesh = Require(meshOcclusionManager, kOwner, "meshOcclusionManager");
  if (Require(meshOcclusionToggle, kOwner, "meshOcclusionToggle")->isOn()) {
    mesh->EnableMeshOcclusion();
  } else {
    mesh->DisableMeshOcclusion();
  }
}

// Restarts the AR session first and then drops the scanned mesh, which is skipped where meshing is
// unavailable.
void OcclutionSettingsUIManager::ResetArSession() {
  Require(arSession, kOwner, "arSession")->Reset();
  MeshOcclusionManager* mesh = Require(meshOcclusionManager, kOwner, "meshOcclusionManager");
  if (mesh->IsMeshingAvailable()) mesh->DeleteMesh();
}

void OcclutionSettingsUIManager::OnShowOcclusionChanged(bool show) {
  // Planes first, then meshes.
  Require(planeVisibilityManager, kOwner, "planeVisibilityManager")->SwitchMaterial(show);
  // The same flag goes to both managers, so planes and meshes change their material together.
  Require(meshOcclusionManager, kOwner, "meshOcclusionManager")->SwichMaterial(show);
}

}  // namespace quillora
