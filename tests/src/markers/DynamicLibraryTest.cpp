/*
 * Runs DynamicLibrary against a simulated AR platform. The fixture puts the session, the image
 * manager and the library on one object; a test then gives the manager a runtime library and calls
 * AddImage or UpdateLibrary, whose task ends when the platform's job does. Frames have to be
 * stepped for that, which PumpUntilDone does for at most 5 frames here. Results are read from the
 * task's status or exception and from the count of the runtime library.
 */
#include <gtest/gtest.h>

#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/ARTrackedImageManager.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/qr/QrWriter.h"
#include "src/markers/DynamicLibrary.h"
#include "tests/src/markers/MarkersTestSupport.h"

using namespace quillora;

using namespace engine;
using markerstest::MatrixTexture;
using markerstest::PumpUntilDone;

namespace {

class DynamicLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    Screen::Reset();
    ARPlatform::Start(std::make_shared<sim::ARSimulator>(sim::ParseWorld(R"({
      "surfaces": [{"name": "floor", "size": [4, 4], "position": [0, 0, 0]}],
      "device": {"camera": {"imageSize": [64, 48], "horizontalFov": 60}, "features": {"imageTracking": true}},
      "camera": {"waypoints": [{"time": 0, "position": [0, 1.5, 0], "rotation": [90, 0, 0]}]}
    })")));
    GameObject* go = GameObject::Create("AR session origin");
    go->AddComponent<ARSession>();
    manager = go->AddComponent<ARTrackedImageManager>();
    // Added after the manager, because the library looks for it on its own object at creation.
    library = go->AddComponent<DynamicLibrary>();
  }
  void TearDown() override { PlayerLoop::Reset(); }

  // Draws the symbol at 10 pixels a module with no margin, so 21 modules give a texture of 210 by
  // 210.
  std::shared_ptr<Texture2D> Code(const std::string& text) {
    return MatrixTexture(qr::QrWriter::Encode(text), 10, 0, TextureFormat::RGBA32);
  }
  // Installs the runtime library in the manager and returns the same object, so a test can watch
  // its count change as jobs finish.
  std::shared_ptr<MutableRuntimeReferenceImageLibrary> MakeMutable() {
    auto runtime = manager->CreateRuntimeLibrary();
    manager->setReferenceLibrary(runtime);
    return runtime;
  }

  ARTrackedImageManager* manager = nullptr;
  DynamicLibrary* library = nullptr;
};

}  // namespace

TEST_F(DynamicLibraryTest, AddingToAMutableLibraryCompletesWithTheJobsStatusInALaterFrame) {
  ASSERT_EQ(library->manager.get(), manager) << "found on its own object at creation";
  auto runtime = MakeMutable();
  ASSERT_TRUE(library->isAvalable());
  const std::string name = "QRCodeImage:0b4b8f1e-6f8a-4c39-9c7e-1b0a3a5f2d11";
  auto task = library->AddImage(Code("https://example.test/m.glb"), name, 0.21f);
  EXPECT_FALSE(task.IsCompleted()) << "the platform's job finishes in a later frame";
  ASSERT_TRUE(PumpUntilDone(task, 5));
  EXPECT_EQ(task.GetResult(), AddReferenceImageJobStatus::Success);
  ASSERT_EQ(runtime->count(), 1);
  EXPECT_EQ((*runtime)[0].name(), name);
  EXPECT_FLOAT_EQ((*runtime)[0].size().x, 0.21f);
}

TEST_F(DynamicLibraryTest, AJobThatRejectsTheImageFaultsTheTaskInsteadOfReportingSuccess) {
  auto runtime = MakeMutable();
  // Every byte is 128, a uniform picture with no detail to track, which the job is expected to
  // reject.
  std::vector<uint8_t> flat(64 * 64 * 4, 128);
  auto task = library->AddImage(Texture2D::CreateFromRawData(64, 64, TextureFormat::RGBA32, false, std::move(flat)),
                                "ImageMarker:flat", 0.1f);
  ASSERT_TRUE(PumpUntilDone(task, 5));
  ASSERT_TRUE(task.IsFaulted());
  // Caught by hand instead of with EXPECT_THROW because the status and image name inside the
  // exception are checked too.
  try {
    task.GetResult();
    FAIL() << "no failure";
  } catch (const AddReferenceImageJobFailed& e) {
    EXPECT_EQ(e.status(), AddReferenceImageJobStatus::ErrorInvalidImage);
    EXPECT_EQ(e.imageName(), "ImageMarker:flat");
  }
  EXPECT_EQ(runtime->count(), 0);
}

TEST_F(DynamicLibraryTest, WithoutAMutableLibraryNothingIsScheduled) {
  EXPECT_FALSE(library->isAvalable()) << "no library";
  // The refusal is thrown by the call itself, so there is no task to pump. UpdateLibrary refuses
  // as well, although trackingImages is empty at this point.
  auto expectRefused = [&] {
    try {
      (void)library->AddImage(Code("https://a.b/c"), "QRCodeImage:x", 0.2f);
      FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "The reference image library is not mutable.");
    }
    EXPECT_THROW((void)library->UpdateLibrary(), std::runtime_error);
  };
  expectRefused();
  // Image tracking not running: the manager keeps the scene's library asset.
  manager->setEnabled(false);
  auto asset = std::make_shared<XRReferenceImageLibrary>();
  manager->setReferenceLibrary(asset);
  EXPECT_FALSE(library->isAvalable());
  expectRefused();
  EXPECT_EQ(asset->count(), 0);

  // Arguments the platform refuses fail the call itself.
  MakeMutable();
  // A mutable library is in place now, so what fails is the argument: a missing texture, then a
  // width of 0.
  EXPECT_THROW((void)library->AddImage(nullptr, "QRCodeImage:x", 0.2f), std::invalid_argument);
  EXPECT_THROW((void)library->AddImage(Code("https://a.b/c"), "QRCodeImage:x", 0.0f), std::invalid_argument);
}

TEST_F(DynamicLibraryTest, UpdateLibrarySchedulesEachEntryOnce) {
  auto runtime = MakeMutable();
  library->trackingImages.push_back({Code("https://a.b/1"), "ImageMarker:1", 0.1f, std::nullopt});
  library->trackingImages.push_back({Code("https://a.b/2"), "ImageMarker:2", 0.2f, std::nullopt});
  auto all = library->UpdateLibrary();
  // The tasks are stored during the call, before any frame is stepped; they are what marks an
  // entry as already scheduled.
  ASSERT_TRUE(library->trackingImages[0].addImageTask && library->trackingImages[1].addImageTask);
  ASSERT_TRUE(PumpUntilDone(all, 5));
  EXPECT_TRUE(all.IsCompletedSuccessfully());
  EXPECT_EQ(runtime->count(), 2);
  // Both entries hold a task by now, so the count stays at 2 instead of reaching 4, and the
  // returned task still completes.
  auto again = library->UpdateLibrary();
  ASSERT_TRUE(PumpUntilDone(again, 5));
  EXPECT_EQ(runtime->count(), 2) << "entries with a task are not added again";
}
