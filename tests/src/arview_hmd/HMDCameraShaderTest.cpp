/*
 * Checks where a head-mounted eye image is placed on the phone screen, and the command buffer that
 * draws it. The placement is read in two ways: straight from the static CalcHmdShaderParam, or
 * from the vector that an eye component writes into its material. Many tests compare the second
 * with the first, so the worked phone example is the anchor for the rest. Screen size and density
 * are global state set in SetUp, which the placement reads; a test that changes them relies on the
 * next SetUp to put them back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "src/arview/HMDCameraShader.h"

using namespace quillora;

using namespace engine;

namespace {

// Builds a perspective matrix in which only the two scales vary. A larger scale means a narrower
// view: (1.0, 1.5) is wider than high, a landscape view, and (1.5, 1.0) is portrait. The depth
// terms, read by the OpenGL clip convention, put the near plane at about 0.2 / 2.01 = 0.1 and the
// far plane at 0.2 / 0.01 = 20.
Matrix4x4 Projection(float m00, float m11) {
  Matrix4x4 p = Matrix4x4::identity;
  p.m00 = m00;
  p.m11 = m11;
  p.m22 = -1.01f;
  p.m23 = -0.2f;
  p.m32 = -1;
  p.m33 = 0;
  return p;
}

// The four checks are non-fatal, so one failure still reports the other components. The reported
// line is in here, not at the caller.
void ExpectNear(const Vector4& a, const Vector4& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
  EXPECT_NEAR(a.w, b.w, tol);
}

// Holds one head and the camera of the eye made last. The eyes are parented to the head, so their
// local x is their offset from its middle.
class HMDCameraShaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    Screen::Reset();
    // 1920 x 1080 at 420 dots per inch is the phone of the worked example, about 116 mm by 65 mm.
    Screen::SetSize(1920, 1080);
    Screen::SetDpi(420);
    head = GameObject::Create("Head");
  }
  void TearDown() override { PlayerLoop::Reset(); }

  // An eye object at local x under an (unmoved) head; the eye is active, so Start runs at the next step.
  HMDCameraShader* MakeEye(float x, bool withMaterial = true) {
    // The y and z offsets are small but not zero, so that a test can see whether moving the eye
    // along x leaves them alone.
    GameObject* go = GameObject::Create("Eye", head->transform());
    go->transform()->setLocalPosition({x, 0.01f, 0.02f});
    // Each call overwrites the member, so with several eyes it refers to the newest one.
    camera = go->AddComponent<Camera>();
    return go->AddComponentWith<HMDCameraShader>([&](HMDCameraShader& e) {
      if (withMaterial) e.material = Material::Create(nullptr);
    });
  }
  // Needs an eye with a material, as the pointer is followed unchecked.
  Vector4 TransformOf(const HMDCameraShader& eye) const {
    return eye.material->GetVector(HMDCameraShader::ShaderPropTransform);
  }

  GameObject* head = nullptr;
  Camera* camera = nullptr;
};

TEST_F(HMDCameraShaderTest, ParameterOfTheWorkedPhoneExample) {
  // The image is 2 * 0.06 / 1.0 = 0.12 m wide and 2 * 0.06 / 1.5 = 0.08 m high. Divided by half
  // the long side, 0.05806 m, and by the short side, that gives x = 2.067 and y = 1.225. The
  // centre lies at 1 - 0.032 / 0.05806 = 0.449, so z = 0.449 - 1.033 = -0.584. The last value puts
  // the top edge at w + y = 1.
  Vector4 t = HMDCameraShader::CalcHmdShaderParam(Projection(1.0f, 1.5f), -0.032f, 0.06f, 0.0f);
  // L = 1920 / (420 / 0.0254) = 0.11611 m, S = 0.06531 m, a = 0.12 m.
  ExpectNear(t, {2.0670f, 1.2247f, -0.5845f, -0.2247f}, 2e-3f);
  // The vertical position lowers the image's bottom edge by as many screen heights.
  EXPECT_NEAR(HMDCameraShader::CalcHmdShaderParam(Projection(1.0f, 1.5f), -0.032f, 0.06f, 0.1f).w, t.w - 0.1f, 1e-5f);
}

TEST_F(HMDCameraShaderTest, EyeImagesAreCentredOnTheEyesAndMirrorEachOther) {
  for (float e : {0.02f, 0.032f, 0.04f}) {
    Vector4 left = HMDCameraShader::CalcHmdShaderParam(Projection(1.2f, 2.0f), -e, 0.05f, 0.0f);
    Vector4 right = HMDCameraShader::CalcHmdShaderParam(Projection(1.2f, 2.0f), e, 0.05f, 0.0f);
    ExpectNear({left.x, left.y, left.w, 0}, {right.x, right.y, right.w, 0});
    // Centres in half-screen widths from each half's left edge: 1 - e/(L/2) and e/(L/2).
    const float halfLong = 0.5f * 1920 / (420 / 0.0254f);
    // With e = 0.032 the centres are at 0.449 of the left half and 0.551 of the right half, the
    // same distance from the screen's middle.
    EXPECT_NEAR(left.z + left.x / 2, 1 - e / halfLong, 1e-4f);
    EXPECT_NEAR(right.z + right.x / 2, e / halfLong, 1e-4f);
  }
}

TEST_F(HMDCameraShaderTest, ScreenOrientationDoesNotChangeThePlacement) {
  Vector4 landscape = HMDCameraShader::CalcHmdShaderParam(Projection(1.0f, 1.5f), -0.032f, 0.06f, 0.05f);
  // Swapping width and height must change nothing: the placement goes by the long and the short
  // side, not by which one is called the width.
  Screen::SetSize(1080, 1920);
  ExpectNear(HMDCameraShader::CalcHmdShaderParam(Projection(1.0f, 1.5f), -0.032f, 0.06f, 0.05f), landscape);

  // A portrait eye projection is read as the landscape one.
  HMDCameraShader* eye = MakeEye(-0.032f);
  eye->verticalPosition = 0.05f;
  camera->setProjectionMatrix(Projection(1.5f, 1.0f));
  eye->UpdateScreen();
  ExpectNear(TransformOf(*eye), landscape);
  camera->setProjectionMatrix(Projection(1.0f, 1.5f));
  // Clears the stored vector first, so the next comparison can't pass on the value left by the
  // portrait case.
  eye->material->SetVector(HMDCameraShader::ShaderPropTransform, {});
  eye->UpdateScreen();
  ExpectNear(TransformOf(*eye), landscape);
}

TEST_F(HMDCameraShaderTest, UnknownPhysicalSizeFillsTheEyeHalf) {
  Screen::SetDpi(0);
  // Full width, full height and no offset is the fallback, both for a density of zero and for a
  // horizontal scale of zero, where a division would have no usable result.
  ExpectNear(HMDCameraShader::CalcHmdShaderParam(Projection(1.0f, 1.5f), -0.032f, 0.06f, 0.0f), {1, 1, 0, 0});
  Screen::SetDpi(420);
  ExpectNear(HMDCameraShader::CalcHmdShaderParam(Projection(0.0f, 1.5f), -0.032f, 0.06f, 0.0f), {1, 1, 0, 0});
}

TEST_F(HMDCameraShaderTest, SetIpdKeepsTheSideAndTheOtherAxes) {
  struct Case {
    float x, ipd, expected;
  } cases[] = {{-0.032f, 0.07f, -0.035f}, {0.0f, 0.07f, 0.035f}, {0.02f, 0.06f, 0.03f}, {-0.001f, 0.05f, -0.025f}};
  for (const Case& c : cases) {
    HMDCameraShader* eye = MakeEye(c.x);
    eye->SetIpd(c.ipd);
    EXPECT_FLOAT_EQ(eye->eyePosition(), c.expected) << c.x;
    EXPECT_FLOAT_EQ(eye->ipd(), c.ipd);
    EXPECT_FLOAT_EQ(eye->transform()->localPosition().y, 0.01f);
    EXPECT_FLOAT_EQ(eye->transform()->localPosition().z, 0.02f);
  }
}

TEST_F(HMDCameraShaderTest, AutoUpdateGatesEveryRefresh) {
  HMDCameraShader* eye = MakeEye(-0.032f);
  camera->setProjectionMatrix(Projection(1.0f, 1.5f));
  eye->UpdateScreen();
  const Vector4 before = TransformOf(*eye);

  // While updates are off the setters still store their values, but the material keeps the old
  // placement.
  eye->setAutoUpdate(false);
  eye->SetEyeScreenDistance(0.08f);
  eye->SetImageVerticalPosition(0.1f);
  eye->SetIpd(0.07f);
  ExpectNear(TransformOf(*eye), before);
  EXPECT_FLOAT_EQ(eye->eyeScreenDistance, 0.08f);

  eye->setAutoUpdate(true);
  // Switching updates back on refreshes at once, with no frame in between, and takes in the three
  // changes together: eye at -0.035, distance 0.08, height 0.1.
  ExpectNear(TransformOf(*eye), HMDCameraShader::CalcHmdShaderParam(Projection(1.0f, 1.5f), -0.035f, 0.08f, 0.1f));

  eye->SetEyeScreenDistance(0.05f);  // refreshed at once while on
  ExpectNear(TransformOf(*eye), HMDCameraShader::CalcHmdShaderParam(Projection(1.0f, 1.5f), -0.035f, 0.05f, 0.1f));
}

TEST_F(HMDCameraShaderTest, StartBuildsTheImagePassAndPlacesFromTheMainCamera) {
  GameObject* main = GameObject::Create("AR Camera");
  main->setTag("MainCamera");
  Camera* mainCamera = main->AddComponent<Camera>();
  mainCamera->setProjectionMatrix(Projection(1.5f, 1.0f));  // portrait: used as it is, not exchanged
  HMDCameraShader* eye = MakeEye(-0.032f);
  // The eye's own projection differs from the main camera's, so the result tells which of the two
  // Start has used.
  camera->setProjectionMatrix(Projection(1.0f, 1.5f));
  PlayerLoop::Step();

  ExpectNear(TransformOf(*eye), HMDCameraShader::CalcHmdShaderParam(Projection(1.5f, 1.0f), -0.032f, 0.06f, 0.0f));
  ASSERT_TRUE(eye->commandBuffer());
  auto attached = camera->GetCommandBuffers(CameraEvent::BeforeImageEffects);
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0], eye->commandBuffer());

  using K = CommandBuffer::Kind;
  const auto& cmds = eye->commandBuffer()->commands();
  // Fatal on purpose, because the checks below index the list up to 4.
  ASSERT_EQ(cmds.size(), 5u);
  const int temp = Shader::PropertyToID("_PostEffectTempTexture");
  EXPECT_EQ(cmds[0].kind, K::Blit);
  EXPECT_EQ(cmds[0].source.builtin, BuiltinRenderTextureType::CurrentActive);
  EXPECT_EQ(cmds[0].dest.builtin, BuiltinRenderTextureType::CameraTarget);
  // The picture goes to a temporary texture by a plain copy and comes back through the eye's
  // material, since a pass can't reliably read the target it is writing. The texture is released
  // last, after its final use.
  EXPECT_EQ(cmds[1].kind, K::GetTemporaryRT);
  EXPECT_EQ(cmds[1].nameID, temp);
  EXPECT_EQ(cmds[1].width, -1);
  EXPECT_EQ(cmds[1].height, -1);
  EXPECT_EQ(cmds[2].kind, K::Blit);
  EXPECT_EQ(cmds[2].source.builtin, BuiltinRenderTextureType::CameraTarget);
  EXPECT_EQ(cmds[2].dest.nameID, temp);
  EXPECT_FALSE(cmds[2].material);
  EXPECT_EQ(cmds[3].kind, K::Blit);
  EXPECT_EQ(cmds[3].source.nameID, temp);
  EXPECT_EQ(cmds[3].dest.builtin, BuiltinRenderTextureType::CameraTarget);
  EXPECT_EQ(cmds[3].material, eye->material);
  EXPECT_EQ(cmds[4].kind, K::ReleaseTemporaryRT);
  EXPECT_EQ(cmds[4].nameID, temp);

  // Built once per object, across deactivation and activation.
  eye->gameObject()->SetActive(false);
  eye->gameObject()->SetActive(true);
  PlayerLoop::Step();
  EXPECT_EQ(camera->GetCommandBuffers(CameraEvent::BeforeImageEffects).size(), 1u);
}

TEST_F(HMDCameraShaderTest, WithoutMaterialNothingBreaks) {
  HMDCameraShader* eye = MakeEye(0.032f, false);
  PlayerLoop::Step();
  // Without a material there is nowhere to store a placement, but the eye must still move, here to
  // 0.06 / 2 = 0.03, and Start must still build its command buffer.
  eye->SetIpd(0.06f);
  eye->UpdateScreen();
  EXPECT_FLOAT_EQ(eye->eyePosition(), 0.03f);
  EXPECT_TRUE(eye->commandBuffer());
}

}  // namespace
