#pragma once

// Checks shared by the software and the rendered camera sources: both must give the same occlusion data.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/ar/AROcclusionManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/PersonMotion.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"

namespace occlusion_checks {

using namespace engine;

// A 1.8 m person 3 m ahead facing the camera, a floor and a far wall; the camera level at 1.2 m.
inline std::string PersonWorld(const std::string& features) {
  return R"({
    "surfaces": [{"name": "floor", "size": [8, 12], "position": [0, 0, 4], "colour": "#808080"},
                 {"name": "wall", "size": [8, 4], "position": [0, 2, 8], "rotation": [-90, 0, 0], "colour": "#c0c0c0"}],
    "person": {"height": 1.8, "position": [0, 0, 3], "rotation": [0, 180, 0], "pose": {"LeftArm": [0, 0, -60]}},
    "device": {"screen": {"width": 480, "height": 640}, "camera": {"imageSize": [640, 480], "horizontalFov": 70},
               "features": {)" +
         features + R"(}},
    "camera": {"waypoints": [{"time": 0, "position": [0, 1.2, 0], "rotation": [0, 0, 0]}]}
  })";
}

// The person's box colours as the camera image holds them.
inline bool PersonColour(const uint8_t* px) {
  static const uint8_t kColours[4][3] = {{56, 87, 148}, {219, 173, 143}, {46, 46, 61}, {26, 20, 18}};
  for (const auto& c : kColours)
    if (std::abs(px[0] - c[0]) <= 2 && std::abs(px[1] - c[1]) <= 2 && std::abs(px[2] - c[2]) <= 2) return true;
  return false;
}

struct OcclusionSeen {
  int events = 0;
  AROcclusionFrameEventArgs last;
};
struct OcclusionRun {
  AROcclusionManager* manager = nullptr;
  std::shared_ptr<OcclusionSeen> seen = std::make_shared<OcclusionSeen>();
};

// Starts the device under an AR session with every occlusion kind requested, and runs two frames.
inline OcclusionRun RunOcclusion(const std::shared_ptr<sim::ARSimulator>& device, int frames = 2) {
  ARPlatform::Start(device);
  GameObject* go = GameObject::Create("AR");
  go->AddComponent<ARSession>();
  OcclusionRun run;
  run.manager = go->AddComponent<AROcclusionManager>();
  run.manager->requestedEnvironmentDepthMode = EnvironmentDepthMode::Best;
  run.manager->requestedHumanStencilMode = HumanSegmentationStencilMode::Best;
  run.manager->requestedHumanDepthMode = HumanSegmentationDepthMode::Best;
  run.manager->frameReceived += [seen = run.seen](const AROcclusionFrameEventArgs& a) {
    ++seen->events;
    seen->last = a;
  };
  for (int i = 0; i < frames; ++i) PlayerLoop::Step(1, 1.0f / 60.0f);
  return run;
}

// The camera pixel an occlusion texel samples (texture row 0 the picture's bottom).
inline glm::ivec2 CameraPixel(int tx, int ty, int w, int h, int sw, int sh) {
  int y = h - 1 - ty;
  return {std::min(sw - 1, static_cast<int>((tx + 0.5f) * sw / w)),
          std::min(sh - 1, static_cast<int>((y + 0.5f) * sh / h))};
}

inline float Red(const Texture2D& t, int x, int y) { return t.GetPixel(x, y).r; }

// The stencil is set exactly on the person's pixels of the camera image, the human depth is the distance to the
// person's front, and the environment depth at the floor is the floor's distance.
inline void CheckPersonOcclusion(sim::ARSimulator& device, const OcclusionRun& run) {
  auto stencil = run.manager->humanStencilTexture();
  auto depth = run.manager->humanDepthTexture();
  auto env = run.manager->environmentDepthTexture();
  ASSERT_TRUE(stencil && depth && env);
  EXPECT_EQ(stencil->format(), TextureFormat::R8);
  EXPECT_EQ(depth->format(), TextureFormat::RFloat);
  EXPECT_EQ(env->format(), TextureFormat::RFloat);
  ASSERT_EQ(stencil->width(), 256);
  ASSERT_EQ(stencil->height(), 192);
  ASSERT_EQ(env->width(), 256);
  ASSERT_EQ(env->height(), 192);

  auto frame = device.AcquireFrame();
  ASSERT_TRUE(frame);
  int set = 0, mismatched = 0;
  for (int ty = 0; ty < 192; ++ty)
    for (int tx = 0; tx < 256; ++tx) {
      glm::ivec2 p = CameraPixel(tx, ty, 256, 192, frame->width, frame->height);
      bool person = PersonColour(&frame->rgba[(static_cast<size_t>(p.y) * frame->width + p.x) * 4]);
      bool s = Red(*stencil, tx, ty) > 0.5f;
      set += s;
      mismatched += s != person;
      float d = Red(*depth, tx, ty);
      if (s) {
        EXPECT_GT(d, 2.75f);
        EXPECT_LT(d, 3.2f);
      } else {
        EXPECT_EQ(d, 0.0f);
      }
    }
  EXPECT_GT(set, 800);  // a person of 1.8 m at 3 m fills a good part of the picture
  EXPECT_EQ(mismatched, 0);

  // The torso's front: 3 m less half the torso box depth.
  sim::WorldPose root;
  auto joints = sim::PersonJoints(*device.world().person, static_cast<float>(device.timestamp()), &root);
  glm::vec3 chest = root.position + root.rotation * joints[15].bodyPosition;
  auto px = device.camera().ProjectToImage(chest);
  ASSERT_TRUE(px);
  int tx = static_cast<int>(px->x * 256 / frame->width), ty = 191 - static_cast<int>(px->y * 192 / frame->height);
  EXPECT_EQ(Red(*stencil, tx, ty), 1.0f);
  EXPECT_NEAR(Red(*depth, tx, ty), 3.0f - 0.1f * 1.8f / 1.7f, 0.03f);
  EXPECT_NEAR(Red(*env, tx, ty), Red(*depth, tx, ty), 0.01f);  // the person stands in front of the room

  // Floor texels (the picture turns with the phone, so look for them by their rays): the floor's distance along
  // the optical axis.
  const glm::vec3 forward = device.camera().sensorRotation() * glm::vec3(0, 0, 1);
  int floorTexels = 0;
  for (int fy = 0; fy < 192; fy += 3)
    for (int fx = 0; fx < 256; fx += 3) {
      if (Red(*stencil, fx, fy) != 0.0f) continue;
      glm::ivec2 c = CameraPixel(fx, fy, 256, 192, frame->width, frame->height);
      sim::Ray ray = device.camera().ImageRay(c.x + 0.5f, c.y + 0.5f);
      if (ray.direction.y > -0.2f) continue;
      float along = -ray.origin.y / ray.direction.y;
      glm::vec3 hit = ray.origin + along * ray.direction;
      if (std::abs(hit.x) > 3.9f || hit.z < -1.9f || hit.z > 7.9f) continue;
      ++floorTexels;
      ASSERT_NEAR(Red(*env, fx, fy), along * glm::dot(ray.direction, forward), 0.01f) << fx << "," << fy;
    }
  EXPECT_GT(floorTexels, 200);

  ASSERT_EQ(run.seen->last.textures.size(), 3u);
  ASSERT_EQ(run.seen->last.propertyNameIds.size(), 3u);
  EXPECT_EQ(run.seen->last.textures[1], stencil);
  EXPECT_EQ(run.seen->last.propertyNameIds[0], Shader::PropertyToID("_EnvironmentDepth"));
  EXPECT_EQ(run.seen->last.propertyNameIds[1], Shader::PropertyToID("_HumanStencil"));
  EXPECT_EQ(run.seen->last.propertyNameIds[2], Shader::PropertyToID("_HumanDepth"));
}

}  // namespace occlusion_checks
