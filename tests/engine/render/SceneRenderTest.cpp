#include <gtest/gtest.h>

#include <thread>

#include "RenderTestUtil.h"
#include "engine/core/Debug.h"
#include "engine/render/Light.h"

namespace engine::test {
namespace {

const Color32 kBlack{0, 0, 0, 255};
const Color32 kRed{255, 0, 0, 255};
const Color32 kGreen{0, 255, 0, 255};
const Color32 kBlue{0, 0, 255, 255};
const Color32 kWhite{255, 255, 255, 255};

using SceneRender = RenderFixture;

TEST_F(SceneRender, TexturedQuadLandsWhereTheProjectionSays) {
  // 2×2 texture, one colour per quadrant; point filtering keeps the edges sharp.
  auto tex = Texture2D::Create(2, 2, TextureFormat::RGBA32);
  tex->SetPixel(0, 0, Color::red);    // bottom left
  tex->SetPixel(1, 0, Color::green);  // bottom right
  tex->SetPixel(0, 1, Color::blue);   // top left
  tex->SetPixel(1, 1, Color::white);  // top right
  tex->setFilterMode(FilterMode::Point);
  tex->Apply();
  auto mat = Unlit(Color::white);
  mat->setMainTexture(tex);
  // Off-centre so a mirrored or flipped projection cannot pass by symmetry.
  GameObject* quad = AddMesh(Quad(1, 1), mat, {0.7f, -0.4f, 5});
  camera->fieldOfView = 50;
  auto img = RenderAndRead();

  struct Probe {
    Vector3 local;
    Color32 want;
  } probes[] = {{{-0.5f, -0.5f, 0}, kRed}, {{0.5f, -0.5f, 0}, kGreen}, {{-0.5f, 0.5f, 0}, kBlue},
                {{0.5f, 0.5f, 0}, kWhite}, {{-1.6f, 0, 0}, kBlack},    {{0, 1.6f, 0}, kBlack}};
  for (const Probe& p : probes) {
    Vector3 s = camera->WorldToScreenPoint(quad->transform()->TransformPoint(p.local));
    ExpectColor(At(*img, s.x, s.y), p.want, 2, "probe");
  }
  // Engine space is left-handed: +X world is on the right of the picture, +Y at the top.
  Vector3 c = camera->WorldToScreenPoint({0.7f, -0.4f, 5});
  EXPECT_GT(c.x, W / 2.0f);
  EXPECT_LT(c.y, H / 2.0f);
  EXPECT_NEAR(c.z, 5.0f, 1e-4f);
}

// A texture made on another thread through its shared context is complete and samples right on the main one.
TEST_F(SceneRender, TextureUploadedOffTheMainThreadDrawsOnTheMainContext) {
  std::shared_ptr<Texture2D> tex;
  std::thread worker([&] {
    std::vector<uint8_t> level0 = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::vector<std::vector<uint8_t>> mips = {{128, 128, 128, 255}};
    tex = Texture2D::CreateOnWorkerContext(2, 2, TextureFormat::RGBA32, std::move(level0), std::move(mips));
  });
  worker.join();
  ASSERT_TRUE(tex && tex->valid());
  EXPECT_FALSE(tex->isReadable());
  EXPECT_EQ(tex->mipmapCount(), 2);
  tex->setFilterMode(FilterMode::Point);
  auto mat = Unlit(Color::white);
  mat->setMainTexture(tex);
  GameObject* quad = AddMesh(Quad(1, 1), mat, {0, 0, 5});
  auto img = RenderAndRead();
  const struct {
    Vector3 local;
    Color32 want;
  } probes[] = {
      {{-0.5f, -0.5f, 0}, kRed}, {{0.5f, -0.5f, 0}, kGreen}, {{-0.5f, 0.5f, 0}, kBlue}, {{0.5f, 0.5f, 0}, kWhite}};
  for (const auto& p : probes) {
    Vector3 s = camera->WorldToScreenPoint(quad->transform()->TransformPoint(p.local));
    ExpectColor(At(*img, s.x, s.y), p.want, 2, "probe");
  }
  // The main thread has its own context: it is never handed a worker's.
  std::vector<uint8_t> pixels(4, 0);
  std::vector<std::vector<uint8_t>> none;
  EXPECT_EQ(Texture2D::CreateOnWorkerContext(1, 1, TextureFormat::RGBA32, std::move(pixels), std::move(none)), nullptr);
}

TEST_F(SceneRender, ReadBackRowZeroIsTheBottomRow) {
  // An orthographic camera sees y in [-1, 1]; a quad over the bottom half only.
  camera->orthographic = true;
  camera->orthographicSize = 1;
  AddMesh(Quad(2, 0.5f), Unlit(Color::red), {0, -0.5f, 5});
  auto img = RenderAndRead();
  ExpectColor(At(*img, W / 2, 2), kRed, 1, "row 2");
  ExpectColor(At(*img, W / 2, H - 3), kBlack, 1, "top rows");
  // The raw bytes say the same: the first row of data is the bottom of the picture.
  auto raw = img->GetRawTextureData();
  EXPECT_EQ(raw[0], 255);
  EXPECT_EQ(raw[raw.size() - 4], 0);
}

TEST_F(SceneRender, DepthOnlyGeometryHidesWhatIsBehindItButLeavesTheBackground) {
  camera->backgroundColor = Color::blue;
  AddMesh(Quad(3, 3), Unlit(Color::red), {0, 0, 10});
  // Occluder over the left half, in front of the red quad.
  auto occluder = Material::Create(Shader::Find("Quillora/DepthOnly"));
  AddMesh(Quad(1, 2), occluder, {-1, 0, 5});
  auto img = RenderAndRead();
  Vector3 hidden = camera->WorldToScreenPoint({-1, 0, 5});
  Vector3 shown = camera->WorldToScreenPoint({2, 0, 10});
  ExpectColor(At(*img, hidden.x, hidden.y), kBlue, 1, "behind the occluder");
  ExpectColor(At(*img, shown.x, shown.y), kRed, 1, "beside the occluder");
}

TEST_F(SceneRender, ViewportRectCullingMaskAndClearFlags) {
  camera->rect = Rect(0.5f, 0, 0.5f, 1);  // right half only
  camera->backgroundColor = Color::green;
  GameObject* hiddenLayer = AddMesh(Quad(5, 5), Unlit(Color::red), {0, 0, 5});
  hiddenLayer->setLayer(3);
  camera->cullingMask = ~(1 << 3);
  auto img = RenderAndRead();
  ExpectColor(At(*img, W * 0.75f, H / 2), kGreen, 1, "inside the rect, culled layer");
  ExpectColor(At(*img, W * 0.25f, H / 2), kBlack, 1, "outside the rect stays as created");

  // Depth-only clearing keeps the colour of the previous render.
  camera->clearFlags = CameraClearFlags::Depth;
  camera->backgroundColor = Color::blue;
  img = RenderAndRead();
  ExpectColor(At(*img, W * 0.75f, H / 2), kGreen, 1, "depth-only clear");
}

TEST_F(SceneRender, MaterialInstanceLeavesTheSharedMaterialAlone) {
  auto shared = Unlit(Color::red);
  GameObject* a = AddMesh(Quad(0.5f, 0.5f), shared, {-1, 0, 5});
  GameObject* b = AddMesh(Quad(0.5f, 0.5f), shared, {1, 0, 5});
  auto* ra = a->GetComponent<MeshRenderer>();
  auto* rb = b->GetComponent<MeshRenderer>();
  EXPECT_EQ(ra->sharedMaterial(), rb->sharedMaterial());
  ra->material()->SetColor("_Color", Color::green);
  EXPECT_NE(ra->sharedMaterial(), rb->sharedMaterial());
  EXPECT_EQ(rb->sharedMaterial(), shared);
  auto img = RenderAndRead();
  Vector3 pa = camera->WorldToScreenPoint({-1, 0, 5}), pb = camera->WorldToScreenPoint({1, 0, 5});
  ExpectColor(At(*img, pa.x, pa.y), kGreen, 1, "instance");
  ExpectColor(At(*img, pb.x, pb.y), kRed, 1, "shared");
  // Changing the shared material reaches every holder of it.
  shared->SetColor("_Color", Color::blue);
  img = RenderAndRead();
  ExpectColor(At(*img, pb.x, pb.y), kBlue, 1, "shared after change");
}

TEST_F(SceneRender, ToonShadesByTheDirectionalLight) {
  auto toon = Material::Create(Shader::Find("VRM/MToon"));
  toon->SetColor("_Color", Color(1, 0, 0, 1));
  toon->SetColor("_ShadeColor", Color(0, 0, 1, 1));
  toon->SetFloat("_IndirectLightIntensity", 0);
  AddMesh(Quad(3, 3), toon, {0, 0, 5});
  GameObject* lg = GameObject::Create("light");
  auto* light = lg->AddComponent<Light>();
  // Light travelling +Z lights the quad's front (it faces -Z): lit colour.
  lg->transform()->setRotation(Quaternion::identity);
  auto img = RenderAndRead();
  ExpectColor(At(*img, W / 2, H / 2), kRed, 2, "lit side");
  // From behind: the shade colour, tinted by the light colour.
  lg->transform()->setRotation(Quaternion::Euler(0, 180, 0));
  light->color = Color::white;
  img = RenderAndRead();
  ExpectColor(At(*img, W / 2, H / 2), kBlue, 2, "shaded side");
}

TEST_F(SceneRender, RenderersSharingMeshAndMaterialEachLandInPlace) {
  // Enough of them to be drawn as one batch; each must still get its own transform.
  auto mesh = Quad(0.2f, 0.2f);
  auto mat = Unlit(Color::red);
  std::vector<Vector3> spots = {{-1.5f, -1, 5}, {-0.5f, 1, 5}, {0.5f, -1, 5}, {1.5f, 1, 5}, {0, 0, 5}};
  for (const Vector3& p : spots) AddMesh(mesh, mat, p);
  auto img = RenderAndRead();
  for (const Vector3& p : spots) {
    Vector3 s = camera->WorldToScreenPoint(p);
    ExpectColor(At(*img, s.x, s.y), kRed, 1, "batched renderer");
  }
  Vector3 gap = camera->WorldToScreenPoint({-1.5f, 1, 5});
  ExpectColor(At(*img, gap.x, gap.y), kBlack, 1, "between them");
}

TEST(CameraMath, ScreenAndViewportConversionsInvertEachOther) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  RenderDevice::SetScreenSize(320, 200);
  GameObject* g = GameObject::Create("cam");
  g->transform()->setPosition({1, 2, -3});
  g->transform()->setRotation(Quaternion::Euler(10, 30, 0));
  auto* cam = g->AddComponent<Camera>();
  for (bool ortho : {false, true}) {
    cam->orthographic = ortho;
    Vector3 world = g->transform()->TransformPoint({0.4f, -0.3f, 6});
    Vector3 screen = cam->WorldToScreenPoint(world);
    EXPECT_NEAR(screen.z, 6.0f, 1e-3f);
    Vector3 back = cam->ScreenToWorldPoint(screen);
    EXPECT_NEAR(Vector3::Distance(back, world), 0, 1e-3f) << "ortho " << ortho;
    Ray ray = cam->ScreenPointToRay(screen);
    Vector3 toPoint = world - ray.origin;
    EXPECT_NEAR(Vector3::Cross(ray.direction, toPoint).magnitude(), 0, 1e-3f);
    EXPECT_GT(Vector3::Dot(ray.direction, g->transform()->forward()), 0);
    Vector3 vp = cam->WorldToViewportPoint(world);
    EXPECT_NEAR(Vector3::Distance(cam->ViewportToWorldPoint(vp), world), 0, 1e-3f);
  }
  // A custom projection sticks until reset.
  cam->orthographic = false;
  Matrix4x4 p = cam->projectionMatrix();
  Matrix4x4 custom = p;
  custom.m00 *= 2;
  cam->setProjectionMatrix(custom);
  cam->fieldOfView = 20;
  EXPECT_EQ(cam->projectionMatrix(), custom);
  cam->ResetProjectionMatrix();
  EXPECT_NE(cam->projectionMatrix(), p);  // follows the new field of view
  PlayerLoop::Reset();
}

}  // namespace
}  // namespace engine::test
