/*
 * Feeds the character with motion from outside: either a BVH file picked in the dropdown or a body
 * pose captured from AR or landmark tracking. SetUp runs once, fills the dropdown, finds out which
 * trackers work and binds the capture toggles. A file goes through LoadBVHMotion to the character
 * manager as a pose transfer. A captured pose is first put on the controlled robot, lined up with
 * the character anchor, and handed over when ShowPose is called.
 */
#include "src/bodytracking/ExternalMoationManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/anim/HumanPoseTransfer.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Paths.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/tasks/Awaitables.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Toggle.h"
#include "src/character/hub/CharacterManager.h"

namespace quillora {

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Ignores case, so "Walk.BVH" passes. The unsigned char parameter matters because tolower is
// undefined for negative values, which bytes above 127 can become.
bool EndsWithBvh(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".bvh";
}

void SetInteractable(const Ref<Selectable>& s, bool value) {
  if (Selectable* p = s.get()) p->setInteractable(value);
}

template <class R>
void SetShown(const Ref<R>& renderer, bool shown) {
  if (R* r = renderer.get()) r->setEnabled(shown);
}

// The transform and all below it, inactive ones included, in hierarchy order.
void Flatten(Transform* t, std::vector<Transform*>& out) {
  // Parent first, then each child's subtree. CapturePoseLandmarks pairs two such lists by index,
  // so the order must be the same for both.
  out.push_back(t);
  for (int i = 0; i < t->childCount(); ++i) Flatten(t->GetChild(i), out);
}

}  // namespace

void ExternalMoationManager::Awake() {
  if (GameObject* robot = controlledRobot.get()) {
    controlledRobotBoneController = robot->GetComponent<BoneController>();
    controlledRobotPoseTransfer = robot->GetComponent<HumanPoseTransfer>();
    controlledRobotMeshRenderer = robot->GetComponentInChildren<SkinnedMeshRenderer>(true);
  }
  if (Transform* landmarks = controlledRobotLandmarksTrans.get())
    controlledRobotLandmarksMeshRenderer = landmarks->gameObject()->GetComponentInChildren<SkinnedMeshRenderer>(true);
}

void ExternalMoationManager::OnEnable() {
  // OnEnable can run again after a disable; a second SetUp would add another listener to each
  // toggle.
  if (setUp_) return;
  setUp_ = true;
  SetUp();
}

void ExternalMoationManager::SetUp() {
  // 1. Motion files anywhere below the data folder.
  bvhFilePaths.clear();
  const std::string folder = motionSearchDirectory.empty() ? Paths::persistentDataPath() : motionSearchDirectory;
  // Errors come back as codes instead of exceptions. A missing folder gives an empty list, and a
  // failed step ends the walk with the files found so far.
  std::error_code ec;
  std::vector<std::string> found;
  for (fs::recursive_directory_iterator it(fs::path(folder) / "", fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && EndsWithBvh(it->path().filename().string())) found.push_back(it->path().string());
  }
  // The listing's order is the file system's; sorted, it is the same on every machine.
  std::sort(found.begin(), found.end());
  bvhFilePaths = std::move(found);

  // 2. The chooser.
  if (Dropdown* d = motionSelecter.get()) {
    // "None" takes index 0, so option i stands for bvhFilePaths[i - 1], which OnSelected relies
    // on. Only file names are shown, so equal names in different folders look alike.
    d->ClearOptions();
    std::vector<std::string> options{"None"};
    for (const std::string& p : bvhFilePaths) options.push_back(fs::path(p).filename().string());
    d->AddOptions(options);
    d->RefreshShownValue();
  }

  // 3. AR body tracking.
  const bool arBody = IsARBodyTrackingAvailable();
  if (ICaptureModeToggleLimitation* l = toggleLimitation.get()) l->SetCaptureModeToggleDefaultInteractable(arBody);
  SetInteractable(captureMethodToggleARBody, arBody);
  if (arBody) InitARBodyTracking();

  // 4. Landmarks, once the tracker has finished its set-up.
  WatchLandmarksAvailability().Forget();

  // 5.
  SetInteractable(showPoseButton, false);
  SetInteractable(stopPoseButton, false);

  // 6.
  const Ref<ExternalMoationManager> self(this);
  // The listeners hold a Ref and test it, so a toggle that outlives this manager does nothing.
  // Only a toggle being switched on acts; the one going off at the same time is ignored.
  auto bind = [self](const Ref<Toggle>& toggle, CaptureMethod m) {
    if (Toggle* t = toggle.get())
      t->onValueChanged += [self, m](bool on) {
        if (on && self) self->OnCaptureModeChanged(m);
      };
  };
  bind(captureDisableToggle, CaptureMethod::Disable);
  bind(captureMethodToggleLandmarks, CaptureMethod::Landmarks);
  bind(captureMethodToggleARBody, CaptureMethod::ARBody);

  // 7.
  if (GameObject* robot = controlledRobot.get()) robot->SetActive(true);
  // Brings trackers, renderers and the capture button into one known state, whatever the scene had
  // set.
  OnCaptureModeChanged(CaptureMethod::Disable);
}

Task<void> ExternalMoationManager::WatchLandmarksAvailability() {
  const Ref<ExternalMoationManager> self(this);
  // A named awaiter: g++ 12 destroys non-trivial temporaries of a co_await expression twice.
  auto known = WaitUntil([self] { return !self || self->IsLandmarksBodyTrackingAvailable() != Availability::Unknown; });
  co_await known;
  // The wait also ends when this manager is destroyed, so this test must come before any member is
  // used.
  if (!self) co_return;
  SetInteractable(captureMethodToggleLandmarks, IsLandmarksBodyTrackingAvailable() == Availability::Available);
}

// Each mode switches its own tracker on and the other one off, so the two do not run together;
// Disable stops both.
void ExternalMoationManager::OnCaptureModeChanged(CaptureMethod m) {
  const bool landmarks = m == CaptureMethod::Landmarks, arBody = m == CaptureMethod::ARBody;
  if (HumanBodyTrackerLandmarks* t = landmarksBodyTracker.get()) t->paused = !landmarks;
  if (JointPositioner* j = jointPositioner.get()) j->setEnabled(landmarks);
  SetShown(controlledRobotLandmarksMeshRenderer, landmarks);

  if (HumanBodyTracker* t = humanBodyTracker.get()) t->setEnabled(arBody);
  if (ARHumanBodyManager* b = arHumanBodyManager.get()) b->setEnabled(arBody);

  // The controlled robot is shown only if it has a captured pose to display. For landmarks the
  // sign is the show button, which CapturePose makes interactable; for AR it is the stored joints.
  bool showControlled = false;
  if (landmarks)
    showControlled = showPoseButton && showPoseButton->interactable();
  else if (arBody)
    showControlled = xrHumanBodyJoints.has_value();
  SetShown(controlledRobotMeshRenderer, showControlled);

  SetInteractable(captureButton, m != CaptureMethod::Disable);
}

void ExternalMoationManager::OnSelected(int index) {
  CharacterManager* hub = characterManager.get();
  if (index == 0) {
    if (hub) hub->DisableExternalAnimationMode();
    return;
  }
  // Guards the lookup below: with three files, indices 1 to 3 are accepted, and index 2 loads the
  // second path.
  if (index < 1 || index > static_cast<int>(bvhFilePaths.size())) return;
  HumanPoseTransfer* transfer = LoadBVHMotion(bvhFilePaths[static_cast<size_t>(index - 1)], false);
  // If loading gave no transfer, the character manager is not called and keeps its current mode.
  if (transfer && hub) hub->EnableExternalAnimationMode(transfer, true);
}

HumanPoseTransfer* ExternalMoationManager::LoadBVHMotion(const std::string& path, bool showSourceAvatar) {
  // Parsed before the loaded motion goes: a bad file leaves the character following the motion it had.
  auto context = std::make_unique<BvhImportContext>();
  try {
    context->Parse(path);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("Exeption: ") + e.what());
    return nullptr;
  }
  if (bvhContext) {
    bvhContext->Destroy();
    bvhContext.reset();
  }
  bvhContext = std::move(context);
  GameObject* root = bvhContext->Load();
  if (!root) return nullptr;
  Transform* t = root->transform();
  // Multiplying from the left makes this a half turn about the world's up axis, not the root's
  // own.
  t->setRotation(Quaternion::AngleAxis(180.0f, Vector3::up) * t->rotation());
  if (auto* r = root->GetComponent<SkinnedMeshRenderer>()) r->setEnabled(showSourceAvatar);
  // An incomplete skeleton only causes a warning; the transfer is still created with whatever
  // avatar there is.
  if (!bvhContext->avatar() || !bvhContext->avatar()->isValid())
    Debug::LogWarning("ExternalMoationManager: the motion file has no complete humanoid skeleton: " + path +
                      (bvhContext->mappingProblem().empty() ? "" : "; " + bvhContext->mappingProblem()));
  // The component sits on the object loaded by bvhContext, and the next file that parses calls
  // Destroy on that context, so the returned pointer should not be kept beyond that.
  return root->AddComponentWith<HumanPoseTransfer>([this](HumanPoseTransfer& p) { p.avatar = bvhContext->avatar(); });
}

// Stores the body's position and rotation, copies the pose to the controlled robot, then aligns
// the robot with the character anchor. The alignment reads the stored values, so it has to come
// last.
void ExternalMoationManager::CapturePose() {
  if (captureMethodToggleLandmarks && captureMethodToggleLandmarks->isOn()) {
    if (Transform* l = controlledRobotLandmarksTrans.get()) {
      xrHumanBodyPosition = l->localPosition();
      xrHumanBodyRotation = l->localRotation();
    }
    CapturePoseLandmarks();
  } else if (captureMethodToggleARBody && captureMethodToggleARBody->isOn()) {
    BoneController* bc = humanBodyTracker ? humanBodyTracker->GetFirstBoneController() : nullptr;
    // No body has been found yet. Leaving here keeps an earlier capture and the buttons as they
    // were.
    if (!bc) return;
    xrHumanBodyJoints = bc->GetLastXRHumanBodyJoints();
    xrHumanBodyPosition = bc->LastPosition();
    xrHumanBodyRotation = bc->LastRotation();
    if (BoneController* own = controlledRobotBoneController.get()) own->ApplyBodyPose(*xrHumanBodyJoints);
  } else {
    Debug::LogError("invalid capture method toggle");
    return;
  }
  FixControlledRobotBoneControllerTransform();
  // Besides allowing ShowPose, this marks that a pose exists; OnCaptureModeChanged reads it in
  // landmarks mode.
  SetInteractable(showPoseButton, true);
  SetShown(controlledRobotMeshRenderer, true);
}

void ExternalMoationManager::CapturePoseLandmarks() {
  GameObject* robot = controlledRobot.get();
  Transform* landmarks = controlledRobotLandmarksTrans.get();
  if (!robot || !landmarks) return;
  std::vector<Transform*> to, from;
  Flatten(robot->transform(), to);
  Flatten(landmarks, from);
  // The two proxies are one model; should they differ, only the transforms both have are copied.
  const size_t n = std::min(to.size(), from.size());
  // Index 0 is the root itself, so the robot's own local pose is overwritten too; CapturePose sets
  // it afresh afterwards through the alignment step.
  for (size_t i = 0; i < n; ++i) to[i]->SetLocalPositionAndRotation(from[i]->localPosition(), from[i]->localRotation());
}

// Splits the body's pose between the robot and its parent. The parent takes the body's x and z
// with the anchor's height and rotation, and the robot takes the remaining height. With an
// upright, unscaled parent, an anchor at height 0.5 and a body at (3, 1.4, 4), the parent goes to
// (3, 0.5, 4) and the robot to a local height of 0.9.
void ExternalMoationManager::FixControlledRobotBoneControllerTransform() {
  CharacterManager* hub = characterManager.get();
  Transform* anchor = hub ? hub->CharacterAnchor() : nullptr;
  GameObject* robot = controlledRobot.get();
  if (!anchor || !robot) return;
  const Vector3 a = anchor->position();
  const Vector3& p = xrHumanBodyPosition;
  if (Transform* parent = robot->transform()->parent())
    parent->SetPositionAndRotation(Vector3(p.x, a.y, p.z), anchor->rotation());
  // The inverse cancels the anchor rotation given to the parent, so the robot ends up with the
  // body's rotation in the world.
  robot->transform()->SetLocalPositionAndRotation(Vector3(0, p.y - a.y, 0),
                                                  Quaternion::Inverse(anchor->rotation()) * xrHumanBodyRotation);
}

void ExternalMoationManager::ShowPose() {
  // Aligned again because the anchor may have moved since the capture.
  FixControlledRobotBoneControllerTransform();
  if (CharacterManager* hub = characterManager.get())
    hub->EnableExternalAnimationMode(controlledRobotPoseTransfer.get(), true);
  SetInteractable(stopPoseButton, true);
}

void ExternalMoationManager::StopPose() {
  if (CharacterManager* hub = characterManager.get()) hub->DisableExternalAnimationMode();
  SetInteractable(stopPoseButton, false);
}

bool ExternalMoationManager::IsARBodyTrackingAvailable() const {
  ARHumanBodyManager* m = arHumanBodyManager.get();
  const XRHumanBodySubsystemDescriptor* d = m ? m->descriptor() : nullptr;
  return d && d->supportsHumanBody3D;
}

// Without a tracker the answer is NotAvailable at once, so WatchLandmarksAvailability does not
// wait for a set-up that cannot finish. With one, it stays Unknown until setupFinished is set.
ExternalMoationManager::Availability ExternalMoationManager::IsLandmarksBodyTrackingAvailable() const {
  HumanBodyTrackerLandmarks* t = landmarksBodyTracker.get();
  if (!t) return Availability::NotAvailable;
  if (!t->setupFinished) return Availability::Unknown;
  return t->IsReady() ? Availability::Available : Availability::NotAvailable;
}

// AR tracking is asked first, so Unknown can be returned only when AR tracking is unavailable and
// the landmark tracker is still setting up.
ExternalMoationManager::Availability ExternalMoationManager::IsBodyTrackingAvailable() const {
  return IsARBodyTrackingAvailable() ? Availability::Available : IsLandmarksBodyTrackingAvailable();
}

void ExternalMoationManager::InitARBodyTracking() {
  // Depends on the bone controller that Awake looked up; without one, nothing is initialised.
  if (BoneController* b = controlledRobotBoneController.get()) b->InitializeSkeletonJoints();
}

}  // namespace quillora
