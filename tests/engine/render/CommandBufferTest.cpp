#include <gtest/gtest.h>

#include "RenderTestUtil.h"
#include "engine/core/Debug.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Graphics.h"

namespace engine::test {
namespace {

const Color32 kRed{255, 0, 0, 255};
const Color32 kGreen{0, 255, 0, 255};

using CommandBuffers = RenderFixture;

TEST_F(CommandBuffers, RunAtTheirEventsInEventOrder) {
  std::vector<int> order;
  // Added late-event first: the camera must still run them by event.
  auto post = CommandBuffer::Create("post");
  int tmp = Shader::PropertyToID("_PostEffectTempTexture");
  post->IssuePluginEvent([&](int id) { order.push_back(id); }, 18);
  post->GetTemporaryRT(tmp, -1, -1);
  post->Blit(BuiltinRenderTextureType::CameraTarget, RenderTargetIdentifier(tmp));
  auto halve = Unlit(Color(0.5f, 0.5f, 0.5f, 1));
  post->Blit(RenderTargetIdentifier(tmp), BuiltinRenderTextureType::CameraTarget, halve);
  post->ReleaseTemporaryRT(tmp);
  auto pre = CommandBuffer::Create("background");
  pre->IssuePluginEvent([&](int id) { order.push_back(id); }, 10);
  pre->ClearRenderTarget(true, true, Color::red);
  camera->AddCommandBuffer(CameraEvent::BeforeImageEffects, post);
  camera->AddCommandBuffer(CameraEvent::BeforeForwardOpaque, pre);
  AddMesh(Quad(0.5f, 0.5f), Unlit(Color::green), {0, 0, 5});

  // The recording is plain data.
  ASSERT_EQ(post->commands().size(), 5u);
  EXPECT_EQ(post->commands()[3].kind, CommandBuffer::Kind::Blit);
  EXPECT_EQ(post->commands()[3].material, halve);
  EXPECT_EQ(camera->GetCommandBuffers(CameraEvent::BeforeForwardOpaque).size(), 1u);

  auto img = RenderAndRead();
  EXPECT_EQ(order, (std::vector<int>{10, 18}));
  // Background from event 10, the opaque quad over it, then the whole image halved at event 18.
  ExpectColor(At(*img, 2, 2), Color32{128, 0, 0, 255}, 2, "cleared at 10, halved at 18");
  ExpectColor(At(*img, W / 2, H / 2), Color32{0, 128, 0, 255}, 2, "opaque quad, halved at 18");

  camera->RemoveCommandBuffer(CameraEvent::BeforeImageEffects, post);
  order.clear();
  img = RenderAndRead();
  EXPECT_EQ(order, (std::vector<int>{10}));
  ExpectColor(At(*img, 2, 2), kRed, 1, "no post pass");
  ExpectColor(At(*img, W / 2, H / 2), kGreen, 1, "no post pass");
}

// The head-mounted eye's image pass: the camera's picture out to a temporary and back through a material.
std::shared_ptr<CommandBuffer> PostPass(const std::shared_ptr<Material>& material) {
  auto post = CommandBuffer::Create("post");
  int tmp = Shader::PropertyToID("_PostEffectTempTexture");
  post->Blit(BuiltinRenderTextureType::CurrentActive, BuiltinRenderTextureType::CameraTarget);
  post->GetTemporaryRT(tmp, -1, -1);
  post->Blit(BuiltinRenderTextureType::CameraTarget, RenderTargetIdentifier(tmp));
  post->Blit(RenderTargetIdentifier(tmp), BuiltinRenderTextureType::CameraTarget, material);
  post->ReleaseTemporaryRT(tmp);
  return post;
}

// A camera on the right half of its target (a texture, then the screen) runs a post pass: the pass works on
// that half alone and the left half keeps what was there.
TEST_F(CommandBuffers, BlitsToAndFromTheCameraTargetKeepToTheCamerasViewport) {
  const Color32 kBlue{0, 0, 255, 255};
  for (bool toScreen : {false, true}) {
    SCOPED_TRACE(toScreen ? "screen" : "texture");
    std::shared_ptr<RenderTexture> dest = toScreen ? nullptr : target;
    camera->setTargetTexture(dest);
    Graphics::Blit(Texture2D::whiteTexture(), dest, Unlit(Color::blue));
    camera->rect = Rect(0.5f, 0, 0.5f, 1);
    camera->backgroundColor = Color::green;
    camera->RemoveAllCommandBuffers();
    camera->AddCommandBuffer(CameraEvent::BeforeImageEffects, PostPass(Unlit(Color(0.5f, 0.5f, 0.5f, 1))));
    // A red quad straight ahead: the middle of the camera's half.
    GameObject* quad = AddMesh(Quad(0.2f, 0.2f), Unlit(Color::red), {0, 0, 5});
    camera->Render();
    std::shared_ptr<Texture2D> img;
    if (dest) {
      img = ReadBack(dest);
    } else {
      RenderTexture::setActive(nullptr);
      img = Texture2D::Create(W, H, TextureFormat::RGBA32);
      img->ReadPixels(Rect(0, 0, W, H), 0, 0);
    }
    int untouched = 0, halvedGreen = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        Color32 p = At(*img, static_cast<float>(x), static_cast<float>(y));
        if (x < W / 2)
          untouched += p == kBlue;
        else
          halvedGreen += std::abs(p.g - 128) <= 2 && p.r < 3 && p.b < 3;
      }
    EXPECT_EQ(untouched, W / 2 * H);
    // The temporary held the camera's half (not the whole target), put back unstretched: green up to the
    // half's edges, the quad at the half's centre.
    EXPECT_GT(halvedGreen, W / 2 * H * 3 / 4);
    for (int y : {0, H - 1}) ExpectColor(At(*img, W / 2, static_cast<float>(y)), Color32{0, 128, 0, 255}, 2, "edge");
    ExpectColor(At(*img, W * 0.75f, H / 2), Color32{128, 0, 0, 255}, 2, "quad, halved");
    Object::DestroyImmediate(quad);
  }
}

// Cameras on thirds of a target 64 pixels wide cover every column once.
TEST_F(CommandBuffers, CamerasOnAdjacentViewportsTileTheTarget) {
  Camera* thirds[3] = {camera, GameObject::Create("b")->AddComponent<Camera>(),
                       GameObject::Create("c")->AddComponent<Camera>()};
  const Color colours[3] = {Color::red, Color::green, Color::blue};
  Graphics::Blit(Texture2D::blackTexture(), target);
  int widths = 0;
  for (int i = 0; i < 3; ++i) {
    thirds[i]->setTargetTexture(target);
    thirds[i]->clearFlags = CameraClearFlags::SolidColor;
    thirds[i]->backgroundColor = colours[i];
    thirds[i]->rect = Rect(i / 3.0f, 0, 1 / 3.0f, 1);
    thirds[i]->Render();
    widths += thirds[i]->pixelWidth();
  }
  EXPECT_EQ(widths, W);
  auto img = ReadBack(target);
  for (int x = 0; x < W; ++x) {
    Color32 p = At(*img, static_cast<float>(x), H / 2);
    EXPECT_EQ((p.r > 250) + (p.g > 250) + (p.b > 250), 1) << "column " << x;
  }
}

TEST_F(CommandBuffers, GraphicsBlitCopiesAndTints) {
  auto src = Texture2D::Create(4, 4);
  std::vector<Color32> px(16, Color32{200, 100, 50, 255});
  src->SetPixels32(px);
  src->Apply();
  auto dst = RenderTexture::Create(8, 8, 0);
  Graphics::Blit(src, dst);
  auto copy = ReadBack(dst);
  ExpectColor(At(*copy, 4, 4), Color32{200, 100, 50, 255}, 1, "plain copy");
  Graphics::Blit(dst, dst, Unlit(Color(0.5f, 1, 1, 1)));  // in place goes through a copy
  auto tinted = ReadBack(dst);
  ExpectColor(At(*tinted, 4, 4), Color32{100, 100, 50, 255}, 2, "tinted in place");
}

TEST_F(CommandBuffers, InvertCullingFlipsWhichFacesAreCulled) {
  AddMesh(Quad(0.5f, 0.5f), Unlit(Color::green), {0, 0, 5});
  auto cb = CommandBuffer::Create("invert");
  cb->SetInvertCulling(true);
  camera->AddCommandBuffer(CameraEvent::BeforeForwardOpaque, cb);
  auto img = RenderAndRead();
  ExpectColor(At(*img, W / 2, H / 2), Color32{0, 0, 0, 255}, 1, "front face culled when inverted");
}

}  // namespace
}  // namespace engine::test
