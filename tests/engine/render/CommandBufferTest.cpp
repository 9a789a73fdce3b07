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
