/*
 * Drives the marker form from its text fields through the tracker to the image library, without a
 * network. The tracker's picture download is replaced by a stub that records the URL and returns
 * generated noise, and its detection event is recorded as well. Together the two records tell
 * input the form refused (no download) from input dropped later (a download but no detection). The
 * picture enters the library after simulated time has passed, so a test that looks there has to
 * step frames first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/ar/ARTrackedImageManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Task.h"
#include "engine/ui/InputField.h"
#include "src/markers/DynamicLibrary.h"
#include "src/markers/LoadMarkerMenuManager.h"
#include "src/markers/QRCodeTracker.h"

using namespace quillora;

namespace {

// Awaits nothing, so the tests can expect the detection straight after the button press, without
// stepping a frame.
engine::Task<std::shared_ptr<engine::Texture2D>> Picture() {
  // Seeded noise: enough detail for the library's validation.
  std::mt19937 random(7);
  // Three bytes for each RGB24 pixel: 128 * 128 * 3 = 49152.
  std::vector<uint8_t> pixels(128 * 128 * 3);
  for (auto& p : pixels) p = static_cast<uint8_t>(random() & 0xFF);
  co_return engine::Texture2D::CreateFromRawData(128, 128, engine::TextureFormat::RGB24, false, std::move(pixels));
}

class LoadMarkerMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerLoop::Reset();
    auto* origin = engine::GameObject::Create("AR Session Origin");
    manager = origin->AddComponent<engine::ARTrackedImageManager>();
    manager->setReferenceLibrary(manager->CreateRuntimeLibrary());
    auto* library = origin->AddComponent<DynamicLibrary>();
    tracker = engine::GameObject::Create("QRCodeTracker")->AddComponentWith<QRCodeTracker>([&](QRCodeTracker& t) {
      t.dynamicLibrary = library;
    });
    tracker->setEnabled(false);
    tracker->markerImageDownloader = [this](std::string url) {
      downloads.push_back(url);
      return Picture();
    };
    tracker->OnQRCodeDetected.Add([this](ModelLoadingInfoPtr info, std::string id) {
      detected.push_back({info->ModelURI(), id});
    });
    hint = engine::GameObject::Create("HintPopup");
    formRoot = engine::GameObject::Create("LoadMarkerMenu");
    // The initialiser runs before form is assigned, so the fields must be set through m.
    form = formRoot->AddComponentWith<LoadMarkerMenuManager>([&](LoadMarkerMenuManager& m) {
      m.modelURLInputField =
          engine::GameObject::Create("ModelURL", formRoot->transform())->AddComponent<engine::InputField>();
      m.markerURLInputField =
          engine::GameObject::Create("MarkerURL", formRoot->transform())->AddComponent<engine::InputField>();
      m.physicalWidthSizeInputField =
          engine::GameObject::Create("Width", formRoot->transform())->AddComponent<engine::InputField>();
      m.qrCodeTracker = tracker;
      m.HintPopupMenuRoot = hint;
      m.LoadMarkerMenuRoot = formRoot;
    });
  }
  void TearDown() override { engine::PlayerLoop::Reset(); }

  void Fill(const std::string& model, const std::string& marker, const std::string& width) {
    form->modelURLInputField->setText(model);
    form->markerURLInputField->setText(marker);
    form->physicalWidthSizeInputField->setText(width);
  }
  // Past the tracker's wait before it adds a marker picture to the library.
  void Seconds(float seconds) {
    // The summed float steps make the frame count approximate: Seconds(4) is about 40 frames of
    // 0.1 s.
    for (float t = 0; t < seconds; t += 0.1f) engine::PlayerLoop::Step(1, 0.1f);
  }

  struct Detected {
    std::string model;
    std::string id;
  };
  engine::ARTrackedImageManager* manager = nullptr;
  QRCodeTracker* tracker = nullptr;
  engine::GameObject* hint = nullptr;
  engine::GameObject* formRoot = nullptr;
  LoadMarkerMenuManager* form = nullptr;
  std::vector<std::string> downloads;
  std::vector<Detected> detected;
};

// A typed 210 becomes 210 / 1000 = 0.21 in the library. The library entry must carry the same id
// as the detection, since that id is what ties the picture to its model URL.
TEST_F(LoadMarkerMenuTest, WidthInMillimetresRegistersThePictureInMetres) {
  Fill("https://models.test/m.glb", "https://pictures.test/p.png", "210");
  form->OnLoadModelButton();
  EXPECT_EQ(downloads, (std::vector<std::string>{"https://pictures.test/p.png"}));
  ASSERT_EQ(detected.size(), 1u);
  EXPECT_EQ(detected[0].model, "https://models.test/m.glb");
  EXPECT_TRUE(detected[0].id.starts_with("ImageMarker:"));
  Seconds(4);
  const auto& library = *manager->referenceLibrary();
  ASSERT_EQ(library.count(), 1);
  EXPECT_EQ(library[0].name(), detected[0].id);
  EXPECT_NEAR(library[0].size().x, 0.21f, 1e-6f);
  // The form stays filled for another marker.
  EXPECT_EQ(form->physicalWidthSizeInputField->text(), "210");
}

TEST_F(LoadMarkerMenuTest, MalformedInputRegistersNothing) {
  struct Case {
    const char* model;
    const char* marker;
    const char* width;
  };
  // Each row spoils one field and leaves the other two valid, so a refusal has a single cause. The
  // C library's number parsing accepts inf and nan, and stops after the digits of 210mm, so a
  // parse that merely yields a number is not enough to refuse these rows.
  const Case cases[] = {
      {"https://models.test/m.glb", "https://pictures.test/p.png", "wide"},
      {"https://models.test/m.glb", "https://pictures.test/p.png", ""},
      {"https://models.test/m.glb", "https://pictures.test/p.png", "inf"},
      {"https://models.test/m.glb", "https://pictures.test/p.png", "nan"},
      {"https://models.test/m.glb", "https://pictures.test/p.png", "210mm"},
      {"https://models.test/m.glb", "https://pictures.test/my picture.png", "210"},
      {"https://models.test/my model.glb", "https://pictures.test/p.png", "210"},
      {"https://models.test/m.glb", "pictures.test/p.png", "210"},
      {"https://models.test/m.glb", "https://", "210"},
      {"https://models.test/m.glb", "https://pictures.test/%zz.png", "210"},
      {"", "https://pictures.test/p.png", "210"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " | " + c.marker + " | " + c.width);
    Fill(c.model, c.marker, c.width);
    form->OnLoadModelButton();
    // Neither list is cleared between rows, so one row that gets through makes the later ones fail
    // too; the first failing trace names the cause.
    EXPECT_TRUE(downloads.empty());
    EXPECT_TRUE(detected.empty());
  }
}

// Zero is a finite number, unlike the refused widths: the one recorded download shows it left the
// form, and the empty detection list shows that no marker came of it.
TEST_F(LoadMarkerMenuTest, ZeroWidthPassesTheFormAndTheTrackerIgnoresIt) {
  Fill("https://models.test/m.glb", "https://pictures.test/p.png", "0");
  form->OnLoadModelButton();
  EXPECT_EQ(downloads.size(), 1u);
  EXPECT_TRUE(detected.empty());
}

TEST_F(LoadMarkerMenuTest, PressingTwiceRegistersTwoMarkers) {
  // Also covers a fraction and spaces around the number, both of which must be accepted.
  Fill("https://models.test/m.glb", "https://pictures.test/p.png", " 297.5 ");
  form->OnLoadModelButton();
  form->OnLoadModelButton();
  ASSERT_EQ(detected.size(), 2u);
  // Both presses use the same URLs and width, so the id cannot be derived from the input alone.
  EXPECT_NE(detected[0].id, detected[1].id);
}

// After each call just one of the two objects is active. The form component sits on formRoot, so
// hiding deactivates its own object, and the test goes on through the stored pointers.
TEST_F(LoadMarkerMenuTest, FormAndHintPopupSwap) {
  form->ShowLoadMarkerMenu();
  EXPECT_FALSE(hint->activeSelf());
  EXPECT_TRUE(formRoot->activeSelf());
  form->HideLoadMarkerMenu();
  EXPECT_TRUE(hint->activeSelf());
  EXPECT_FALSE(formRoot->activeSelf());
}

}  // namespace
