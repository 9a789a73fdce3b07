/*
 * Times the renderer on scenes built from game objects: submitting many small meshes, preparing a
 * skinned avatar on the CPU, and drawing that avatar as a whole frame. Each benchmark makes sure
 * of a graphics context before it creates meshes and materials, does one untimed pass and waits
 * for the GPU, so that first-use work stays out of the loop. Each ends by resetting the player
 * loop, which the scenes share.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SkinnedMeshRenderer.h"

using namespace engine;

namespace {

std::shared_ptr<Mesh> SmallQuad() {
  auto m = Mesh::Create("quad");
  m->SetVertices({{-0.1f, -0.1f, 0}, {-0.1f, 0.1f, 0}, {0.1f, 0.1f, 0}, {0.1f, -0.1f, 0}});
  m->SetTriangles({0, 1, 2, 0, 2, 3});
  return m;
}

// Sets the screen and the camera's target texture to the same size, so the pass draws off screen
// at exactly w × h.
Camera* MakeCamera(int w, int h) {
  RenderDevice::SetScreenSize(w, h);
  GameObject* g = GameObject::Create("camera");
  auto* c = g->AddComponent<Camera>();
  c->clearFlags = CameraClearFlags::SolidColor;
  c->setTargetTexture(RenderTexture::Create(w, h, 24));
  return c;
}

// CPU time of one camera pass over 1,000 mesh renderers (10 shared materials); GPU work is waited for
// outside the timed part.
void BM_SubmitThousandMeshRenderers(benchmark::State& state) {
  Debug::SetConsoleEnabled(false);
  RenderDevice::EnsureContext();
  Camera* cam = MakeCamera(256, 256);
  auto mesh = SmallQuad();
  std::vector<std::shared_ptr<Material>> mats;
  for (int i = 0; i < 10; ++i) {
    auto m = Material::Create(Shader::Find("Unlit/Texture"));
    // Red runs from 0 to 0.9, so no two of the ten materials are alike.
    m->SetColor("_Color", Color(i / 10.0f, 0.5f, 1, 1));
    mats.push_back(m);
  }
  for (int i = 0; i < 1000; ++i) {
    GameObject* g = GameObject::Create("r");
    // Lays the quads out in 40 columns and 25 rows, using integer division for the row: x runs
    // from -5 to 4.75 and y from -3 to 3. The step of 0.25 is wider than the 0.2 quad, so they do
    // not overlap.
    g->transform()->setPosition({(i % 40 - 20) * 0.25f, (i / 40 - 12) * 0.25f, 10});
    g->AddComponent<MeshFilter>()->setSharedMesh(mesh);
    g->AddComponent<MeshRenderer>()->setSharedMaterial(mats[static_cast<size_t>(i % 10)]);
  }
  cam->Render();
  RenderDevice::Finish();
  for (auto _ : state) {
    cam->Render();
    state.PauseTiming();
    // Draining the GPU in every iteration keeps queued work from piling up and stalling a later
    // timed Render.
    RenderDevice::Finish();
    state.ResumeTiming();
  }
  state.counters["renderers"] = 1000;
  PlayerLoop::Reset();
}
BENCHMARK(BM_SubmitThousandMeshRenderers)->Unit(benchmark::kMillisecond);

// Holds plain pointers into the scene and owns nothing, so it must not be used once the scene
// objects are gone.
struct Avatar {
  SkinnedMeshRenderer* renderer;
  std::vector<Transform*> bones;
};

// A grid of `vertices` vertices over 100 chained bones with 8 blend shapes.
Avatar MakeAvatar(int vertices) {
  const int bones = 100, shapes = 8;
  // Rounded down to a square grid: 20,000 gives 141 × 141 = 19,881 vertices and 200,000 gives 447
  // × 447 = 199,809.
  int side = static_cast<int>(std::sqrt(static_cast<double>(vertices)));
  auto mesh = Mesh::Create("avatar");
  std::vector<Vector3> v;
  std::vector<Vector3> n;
  std::vector<BoneWeight> w;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      v.push_back({x / static_cast<float>(side) - 0.5f, y / static_cast<float>(side) * 2 - 1, 0});
      n.push_back({0, 0, -1});
      BoneWeight bw;
      // Bones follow the rows from bottom to top: with 141 rows, row 70 gets bone 7000 / 141 = 49
      // and row 140 bone 99. The second index is capped at 99, so the top rows name the same bone
      // twice and the weights still add up to 1.
      bw.boneIndex0 = y * bones / side;
      bw.boneIndex1 = std::min(bones - 1, bw.boneIndex0 + 1);
      bw.weight0 = 0.7f;
      bw.weight1 = 0.3f;
      w.push_back(bw);
    }
  std::vector<int> tris;
  for (int y = 0; y + 1 < side; ++y)
    for (int x = 0; x + 1 < side; ++x) {
      int i = y * side + x;
      // Two triangles for each grid cell, sharing the diagonal from i to i + side + 1.
      tris.insert(tris.end(), {i, i + side, i + side + 1, i, i + side + 1, i + 1});
    }
  mesh->SetVertices(v);
  mesh->SetNormals(n);
  mesh->SetBoneWeights(w);
  mesh->SetTriangles(tris);
  for (int s = 0; s < shapes; ++s) {
    std::vector<Vector3> d(v.size(), {0, 0, 0});
    // Each shape moves every seventh vertex, starting at its own number: shape 2 moves vertices 2,
    // 9, 16 and so on.
    for (size_t i = static_cast<size_t>(s); i < d.size(); i += 7) d[i] = {0, 0, -0.05f};
    mesh->AddBlendShapeFrame("shape" + std::to_string(s), 100, d);
  }
  GameObject* root = GameObject::Create("avatar");
  root->transform()->setPosition({0, 0, 3});
  Avatar a;
  Transform* parent = root->transform();
  std::vector<Matrix4x4> bind;
  std::vector<Ref<Transform>> refs;
  for (int b = 0; b < bones; ++b) {
    Transform* t = GameObject::Create("bone", parent)->transform();
    // The chain starts at the grid's lower edge, y = -1, and each further bone sits 2 / 100 = 0.02
    // above its parent, so it spans the grid's height of 2.
    t->setLocalPosition({0, b == 0 ? -1.0f : 2.0f / bones, 0});
    // Takes a vertex from the avatar's space into the bone's space at rest. It must be computed
    // after the bone is placed and before any bone turns, and pushed in the order the bone indices
    // use.
    bind.push_back(t->worldToLocalMatrix() * root->transform()->localToWorldMatrix());
    a.bones.push_back(t);
    refs.emplace_back(t);
    parent = t;
  }
  mesh->SetBindposes(bind);
  a.renderer = root->AddComponent<SkinnedMeshRenderer>();
  a.renderer->setSharedMesh(mesh);
  a.renderer->setBones(refs);
  a.renderer->setRootBone(a.bones[0]);
  auto mat = Material::Create(Shader::Find("VRM/MToon"));
  a.renderer->setSharedMaterial(mat);
  return a;
}

// CPU cost of a frame's skinning and blend-shape update: 100 bones move, 3 weights change. Time must not grow
// with the vertex count (20k against 200k).
void BM_SkinnedUpdateCpu(benchmark::State& state) {
  Debug::SetConsoleEnabled(false);
  RenderDevice::EnsureContext();
  Avatar a = MakeAvatar(static_cast<int>(state.range(0)));
  // Goes up with every PrepareFrame call, so no two calls here pass the same number.
  uint64_t pass = uint64_t{1} << 50;
  a.renderer->PrepareFrame(pass++);
  RenderDevice::Finish();
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    // Sets angles of 0 to 6 degrees that differ from the frame before for every bone, so no bone
    // keeps its old pose.
    for (size_t b = 0; b < a.bones.size(); ++b)
      a.bones[b]->setLocalRotation(Quaternion::AngleAxis(static_cast<float>((frame + b) % 7), {0, 0, 1}));
    // Three neighbouring shapes, wrapping round: frame 6 sets shapes 6, 7 and 0.
    for (int s = 0; s < 3; ++s) a.renderer->SetBlendShapeWeight((frame + s) % 8, static_cast<float>(frame % 100));
    a.renderer->PrepareFrame(pass++);
  }
  state.counters["vertices"] = static_cast<double>(a.renderer->sharedMesh()->vertexCount());
  PlayerLoop::Reset();
}
BENCHMARK(BM_SkinnedUpdateCpu)->Arg(20000)->Arg(200000)->Unit(benchmark::kMicrosecond);

// A whole 1280×720 frame of the 200k-vertex avatar on the GPU (llvmpipe: informational).
void BM_SkinnedFrame720p(benchmark::State& state) {
  Debug::SetConsoleEnabled(false);
  RenderDevice::EnsureContext();
  Camera* cam = MakeCamera(1280, 720);
  GameObject* lg = GameObject::Create("light");
  lg->AddComponent<Light>();
  Avatar a = MakeAvatar(200000);
  a.renderer->SetBlendShapeWeight(0, 50);
  cam->Render();
  RenderDevice::Finish();
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    // Bone 50 is halfway up the chain, so the bones above it swing along.
    a.bones[50]->setLocalRotation(Quaternion::AngleAxis(static_cast<float>(frame % 20), {0, 0, 1}));
    cam->Render();
    // The wait is inside the timing here, so the GPU's work counts; real time is used below
    // because waiting takes little CPU time.
    RenderDevice::Finish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  PlayerLoop::Reset();
}
BENCHMARK(BM_SkinnedFrame720p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
