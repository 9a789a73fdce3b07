/*
 * Follows one picture marker from its PNG file through the simulated room to image tracking. The
 * packaged room is started and the viewer is placed where the camera path looks at the marker. The
 * same file is then decoded and added to a runtime image library. After a few player loop steps,
 * the test compares the camera image with the file's colour and the tracked position with the
 * marker's true pose.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ar/ARSession.h"
#include "engine/ar/ARTrackedImageManager.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/RenderedCameraImageSource.h"
#include "engine/ar/sim/SimulatorSetup.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderDevice.h"

using namespace engine;

namespace {

// The result ends in a slash, so callers append a bare file name.
std::string BuildWorlds() {
  const char* b = std::getenv("QUILLORA_BUILD_DIR");
  return std::string(b ? b : ".") + "/assets/worlds/";
}

// The default room from the build's assets: its picture marker is rendered from the generated file, and a
// library entry made from that file tracks it at the distance its width gives.
TEST(RenderedRoom, PictureMarkerIsRenderedFromItsFileAndTracked) {
  // Comes first, since the camera image is rendered on the GPU.
  ASSERT_TRUE(RenderDevice::EnsureContext());
  PlayerLoop::Reset();
  Screen::Reset();
  std::string error;
  auto device = sim::StartSimulatedAR(BuildWorlds() + "room.json", &error);
  ASSERT_TRUE(device) << error;
  const sim::World& w = device->world();
  // Fixes the order of prints in room.json: the marker has to be the second, as index 1 is used
  // for the scene's layout too.
  ASSERT_EQ(w.prints[1].name, "PemvikMarker");
  const sim::PrintLayout& marker = device->scene().prints()[1];
  ASSERT_TRUE(marker.picture);

  std::ifstream in(BuildWorlds() + "pemvik_marker.png", std::ios::binary);
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto png = ImageCodec::Decode(bytes);
  ASSERT_TRUE(png);
  // Both the RGB24 format passed to the library and the stride of 3 used further down depend on
  // this.
  ASSERT_EQ(png->channels, 3);

  // Where the path looks at the picture.
  device->SetViewerOverride(sim::SampleCameraPath(w.cameraPath, 13.0f));
  GameObject* go = GameObject::Create("AR");
  go->AddComponent<ARSession>();
  auto* images = go->AddComponent<ARTrackedImageManager>();
  auto library = images->CreateRuntimeLibrary();
  images->setReferenceLibrary(library);
  // The last argument is the picture's width in metres. It sets the distance at which the image is
  // tracked, so the position check below holds only if it matches the printed width.
  library->ScheduleAddImageWithValidationJob(png->pixels, {png->width, png->height}, TextureFormat::RGB24,
                                             "ImageMarker:pemvik", 0.297f);
  PlayerLoop::Step(5, 1.0f / 60.0f);

  auto frame = device->AcquireFrame();
  ASSERT_TRUE(frame);
  // The picture's centre pixel, seen in the camera image, has the file's colour there.
  auto px = device->camera().ProjectToImage(marker.pose.position);
  ASSERT_TRUE(px);
  const uint8_t* seen = &frame->rgba[(static_cast<size_t>(px->y) * frame->width + static_cast<size_t>(px->x)) * 4];
  // The centre is used because it stays in place whether rows run from the top or the bottom. The
  // camera image has 4 bytes a pixel, the file 3.
  const uint8_t* file = &png->pixels[(static_cast<size_t>(png->height / 2) * png->width + png->width / 2) * 3];
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen[c], file[c], 40) << "channel " << c;

  auto tracked = images->trackables();
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_EQ(tracked[0]->trackingState(), TrackingState::Tracking);
  glm::vec3 truth = marker.pose.position;
  EXPECT_NEAR(Vector3::Distance(tracked[0]->transform()->position(), {truth.x, truth.y, truth.z}), 0.0f, 1e-3f);
  // This is a plain TEST without a fixture, so it clears the global player loop itself.
  PlayerLoop::Reset();
}

}  // namespace
