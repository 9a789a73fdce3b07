// One fully alive built-in avatar per frame: animator on the shared state machine, reactions to the camera, gaze
// with eye darts, arm gestures on the full-body IK, blinking, breathing, expression mixing, hand poses and the
// skinning submit (bone matrices to the GPU for every skinned renderer).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/ik/IKSolverFullBodyBiped.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/tasks/ThreadPool.h"
#include "src/character/CharacterPositionManager.h"
#include "src/character/MotionManager.h"
#include "src/character/PlanePointer.h"
#include "src/character/body/ConstraintLookAtIK.h"
#include "src/character/body/HumanoidHandPose.h"
#include "src/character/face/VRMBlendShapeAnimator.h"
#include "src/character/hub/AttractiveCamera.h"
#include "app/CharacterSceneBuilder.h"
#include "src/models/BuiltInAvatar.h"
#include "src/models/VRMLoader.h"

#include "bench/support/CountingAllocator.h"

using namespace quillora;

namespace {

using engine::GameObject;

constexpr double kBudgetMs = 0.5;
constexpr double kPhoneFrameMs = 16.7;

struct Scene {
  CharacterManager* hub = nullptr;
  GameObject* model = nullptr;
  AttractiveCamera* camera = nullptr;
  HumanoidHandPose* hands = nullptr;
  std::shared_ptr<quillora::VRMImporter> importer;
};

// The packaged avatar is made by the build; point the asset path at the build's folder.
void UseBuildAssets() {
  if (std::getenv("QUILLORA_ASSETS_DIR")) return;
  std::string dir = QUILLORA_BUILD_ASSETS_DIR;
  if (const char* build = std::getenv("QUILLORA_BUILD_DIR")) dir = std::string(build) + "/assets";
  ::setenv("QUILLORA_ASSETS_DIR", dir.c_str(), 1);
}

void RunFrames(int n) {
  for (int i = 0; i < n; ++i) {
    engine::ThreadPool::WaitIdle(std::chrono::seconds(30));
    engine::PlayerLoop::Step();
  }
}

// The app's character scene without the AR platform: a plane pointer, the hub, and a camera that looks
// at the avatar's face from 1.2 m, so the reactions come round too.
bool Build(Scene& s, benchmark::State& state) {
  engine::Debug::SetConsoleEnabled(false);
  UseBuildAssets();
  if (!std::filesystem::exists(quillora::BuiltInAvatarPath())) {
    state.SkipWithError(("no avatar at " + quillora::BuiltInAvatarPath()).c_str());
    return false;
  }
  if (!engine::RenderDevice::EnsureContext()) {
    state.SkipWithError("no GLES context");
    return false;
  }
  engine::PlayerLoop::Reset();
  engine::Graphics::Install();  // the render step, where the skinned renderers submit their bones
  auto* anchor = GameObject::Create("CharacterAnchor");
  auto* arCamera = GameObject::Create("AR Camera");
  arCamera->transform()->setPosition({0, 1.35f, -1.2f});
  auto* pointerObject = GameObject::Create("PlanePointer");
  pointerObject->AddComponent<engine::MeshRenderer>();
  auto* pointer =
      pointerObject->AddComponentWith<PlanePointer>([&](PlanePointer& p) { p.lookAtTarget = arCamera->transform(); });
  auto* placement =
      GameObject::Create("Placement")->AddComponentWith<CharacterPositionManager>([&](CharacterPositionManager& m) {
        m.characterAnchor = anchor->transform();
        m.planePointer = pointer;
      });
  auto* loader = GameObject::Create("VRMLoader")->AddComponent<quillora::VRMLoader>();
  s.hub = CharacterSceneBuilder::Build({anchor->transform(), placement, loader, arCamera});
  s.camera = arCamera->GetComponent<AttractiveCamera>();
  RunFrames(1);  // the hub subscribes to the loader in its Start

  auto load = quillora::LoadBuiltInAvatar(*loader);
  for (int i = 0; i < 600 && !load.IsCompleted(); ++i) RunFrames(1);
  if (!load.IsCompleted() || !load.IsCompletedSuccessfully()) {
    state.SkipWithError("the avatar did not load");
    return false;
  }
  s.importer = load.GetResult();
  s.model = s.hub->GetCharacterModel();
  // No AR platform raycasts here: give the pointer its hit for the call; a shown character stays when it goes.
  pointerObject->GetComponent<engine::MeshRenderer>()->setEnabled(true);
  pointer->updateLastTransformAvailable();
  s.hub->AppearCharacter();
  if (!s.model || !s.model->activeSelf()) {
    state.SkipWithError("the character was not shown");
    return false;
  }
  // A scene places the hand poses on the avatar; the hub does not add them.
  s.hands = s.model->AddComponentWith<HumanoidHandPose>([](HumanoidHandPose& h) {
    h._LeftShape = HumanoidHandPose::HandPose::HandOpen;
    h._RightShape = HumanoidHandPose::HandPose::Victory;
  });
  arCamera->transform()->LookAt(anchor->transform()->position() + engine::Vector3(0, 1.3f, 0));
  RunFrames(120);
  return true;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(benchmark::State& state, double totalMs, long allocs) {
  const double perFrame = totalMs / static_cast<double>(state.iterations());
  state.counters["ms/frame"] = perFrame;
  state.counters["of_0.5ms"] = perFrame / kBudgetMs;
  state.counters["of_16.7ms"] = perFrame / kPhoneFrameMs;
  state.counters["allocs/frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

// Whole engine frames: the character's share of a frame on one core.
void BM_AliveCharacterFrame(benchmark::State& state) {
  Scene s;
  if (!Build(s, state)) return;
  double total = 0;
  long allocs = 0;
  for (auto _ : state) {
    const long before = quillora::bench::AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    engine::PlayerLoop::Step();
    total += Ms(std::chrono::steady_clock::now() - start);
    allocs += quillora::bench::AllocationCount() - before;
  }
  Report(state, total, allocs);
  engine::PlayerLoop::Reset();
}
BENCHMARK(BM_AliveCharacterFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The behaviour steps alone, in frame order, as the loop and the solvers' hooks call them (the animator's own
// evaluation and the skinning submit left out); counts their heap allocations.
void BM_AliveCharacterSteps(benchmark::State& state) {
  Scene s;
  if (!Build(s, state)) return;
  auto* motion = s.model->GetComponent<MotionManager>();
  auto* driver = s.model->GetComponent<VRMBlendShapeAnimator>();
  auto* look = s.model->GetComponent<ConstraintLookAtIK>();
  auto* fullBody = s.model->GetComponent<engine::FullBodyBipedIK>();
  double total = 0;
  long allocs = 0;
  for (auto _ : state) {
    engine::Time::AdvanceFrame(1.0f / 60);
    const long before = quillora::bench::AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    motion->Update();
    s.camera->Update();
    s.camera->LateUpdate();
    s.hands->LateUpdate();
    driver->LateUpdate();
    fullBody->FixTransforms();
    look->solver.Update();
    fullBody->solver.Update();
    total += Ms(std::chrono::steady_clock::now() - start);
    allocs += quillora::bench::AllocationCount() - before;
  }
  Report(state, total, allocs);
  engine::PlayerLoop::Reset();
}
BENCHMARK(BM_AliveCharacterSteps)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
