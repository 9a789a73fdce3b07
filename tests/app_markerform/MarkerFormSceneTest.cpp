#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/CodesSceneBuilder.h"
#include "app/MarkerFormSceneBuilder.h"
#include "engine/ar/ARTrackedImageManager.h"
#include "engine/ar/XRReferenceImageLibrary.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/ImageCodec.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "src/markers/DynamicLibrary.h"
#include "src/markers/LoadMarkerMenuManager.h"
#include "src/markers/QRCodeTracker.h"
#include "src/markers/QRModelLoader.h"
#include "tests/engine/net/NetTestSupport.h"

using namespace quillora;

namespace {

using engine::GameObject;
using engine::PlayerLoop;
using engine::Rect;
using engine::RectTransform;
using engine::Screen;

// Seeded noise: enough detail for the run-time library to take it.
std::string NoisePng() {
  std::mt19937 random(11);
  std::vector<uint8_t> pixels(96 * 64 * 3);
  for (auto& p : pixels) p = static_cast<uint8_t>(random() & 0xFF);
  const std::vector<uint8_t> png = engine::ImageCodec::EncodePNG(pixels.data(), 96, 64, 3);
  return std::string(png.begin(), png.end());
}

// A screen rectangle in pixels from a UI object's corners.
Rect ScreenRect(const GameObject* go) {
  engine::Vector3 c[4];
  RectTransform::Of(go)->GetWorldCorners(c);
  return Rect(c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y);
}

bool Inside(const Rect& inner, const Rect& outer) {
  constexpr float e = 0.5f;
  return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
         inner.y + inner.height <= outer.y + outer.height + e;
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The form as the app's scene builds it, on a tracker whose picture download is the app's own engine/net GET. The
// form's URLs name "https://pictures.test/..." and "https://models.test/..."; both downloads are sent to a loopback
// server instead, since plain http is allowed there only.
class MarkerFormSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    Screen::Reset();
    engine::Input::Reset();
    server.Get("/picture.png", [this](const httplib::Request&, httplib::Response& res) {
      ++pictureRequests;
      res.set_content(picture, "image/png");
    });
    server.Get("/missing.png", [this](const httplib::Request&, httplib::Response& res) {
      ++pictureRequests;
      res.status = 404;
    });
    // The model itself is not what these tests are about: bytes that import as nothing, quietly.
    server.Get("/model.glb", [this](const httplib::Request&, httplib::Response& res) {
      ++modelRequests;
      res.set_content("not a model", "model/gltf-binary");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    base = "http://127.0.0.1:" + std::to_string(port);
    serverThread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }

  void TearDown() override {
    nettest::RunUntil([] { return engine::net::HttpClient::InFlightCount() == 0; });
    PlayerLoop::Reset();
    Screen::Reset();
    engine::Input::Reset();
    server.stop();
    if (serverThread.joinable()) serverThread.join();
  }

  std::string Local(const std::string& url) const {
    for (const char* host : {"https://pictures.test", "https://models.test"})
      if (url.starts_with(host)) return base + url.substr(std::string(host).size());
    return url;
  }

  void Build() {
    {
      engine::SceneLoadScope load;
      auto* origin = GameObject::Create("AR Session Origin");
      images = origin->AddComponent<engine::ARTrackedImageManager>();
      // An asset library, as the app's; the enabled manager makes it a mutable run-time one.
      images->setReferenceLibrary(std::make_shared<engine::XRReferenceImageLibrary>());
      auto* library = origin->AddComponent<DynamicLibrary>();
      tracker = GameObject::Create("QRCodeTracker")->AddComponentWith<QRCodeTracker>([&](QRCodeTracker& t) {
        t.dynamicLibrary = library;
      });
      codes = quillora::BuildCodes({tracker, nullptr, nullptr});
    }
    form = codes.markerForm;
    ASSERT_TRUE(form.manager && form.canvas);
    QRCodeTracker::TextureDownloader appDownload = tracker->markerImageDownloader;
    ASSERT_TRUE(appDownload);
    tracker->markerImageDownloader = [this, appDownload](std::string url) { return appDownload(Local(url)); };
    codes.loader->modelDownloader = [this](std::string url) {
      return engine::net::HttpClient::GetBytesAsync(Local(url));
    };
    tracker->OnQRCodeDetected.Add([this](ModelLoadingInfoPtr info, std::string id) {
      detected.push_back({info->ModelURI(), id});
    });
    tracker->OnQRCodeTracked.Add([this](ModelLoadingInfoPtr, std::string id) { tracked.push_back(id); });
    PlayerLoop::Step();
    // The loader switched the tracker on; this scene has no camera for its passes.
    tracker->setEnabled(false);
    PlayerLoop::Step();
  }

  // A frame as the app runs one: the input of the frame first.
  static void Frame() {
    engine::Input::BeginFrame();
    PlayerLoop::Step();
  }
  // A touch at the middle of a control: it begins in the next frame and ends in the one after.
  static void Tap(const GameObject* go) {
    const Rect r = ScreenRect(go);
    engine::Input::FeedTap(engine::Input::kMouseFingerId, {r.x + r.width / 2, r.y + r.height / 2});
    Frame();
    Frame();
  }
  static void Type(engine::InputField* field, const std::string& text) {
    Tap(field->gameObject());
    EXPECT_TRUE(field->isFocused()) << field->gameObject()->name();
    field->setText("");
    field->ProcessText(text);
  }
  void OpenForm() {
    Tap(form.openButton->gameObject());
    ASSERT_TRUE(form.hintPopup->activeSelf());
    Tap(form.showButton->gameObject());
    ASSERT_TRUE(form.form->activeSelf());
    ASSERT_FALSE(form.hintPopup->activeSelf());
    PlayerLoop::Step();  // laid out
  }
  void Submit(const std::string& marker, const std::string& model, const std::string& width) {
    Type(form.markerURL, marker);
    Type(form.modelURL, model);
    Type(form.physicalWidthMillimetres, width);
    Tap(form.loadMarkerButton->gameObject());
  }
  int LibraryCount() const { return images->referenceLibrary() ? images->referenceLibrary()->count() : -1; }
  // Past the tracker's wait before it hands a marker picture to the library.
  static void Seconds(float seconds) {
    for (float t = 0; t < seconds; t += 0.1f) PlayerLoop::Step(1, 0.1f);
  }

  struct Detected {
    std::string model;
    std::string id;
  };
  httplib::Server server;
  std::thread serverThread;
  std::string base;
  std::string picture = NoisePng();
  std::atomic<int> pictureRequests{0};
  std::atomic<int> modelRequests{0};

  engine::ARTrackedImageManager* images = nullptr;
  QRCodeTracker* tracker = nullptr;
  quillora::CodesScene codes;
  quillora::MarkerFormScene form;
  std::vector<Detected> detected;
  std::vector<std::string> tracked;
};

TEST_F(MarkerFormSceneTest, TheFormAddsADownloadedPictureToTheLibrary) {
  engine::LogCapture log;
  Build();
  EXPECT_FALSE(form.hintPopup->activeSelf());
  EXPECT_FALSE(form.form->activeSelf());
  OpenForm();
  ASSERT_EQ(LibraryCount(), 0);

  Submit("https://pictures.test/picture.png", "https://models.test/model.glb", "210");
  ASSERT_TRUE(nettest::RunUntil([&] { return !detected.empty(); }));
  EXPECT_EQ(pictureRequests.load(), 1);
  EXPECT_EQ(detected[0].model, "https://models.test/model.glb");
  EXPECT_TRUE(detected[0].id.starts_with("ImageMarker:"));
  // The loader fetches the marker's model as soon as the marker is announced.
  EXPECT_TRUE(nettest::RunUntil([&] { return modelRequests.load() == 1; }));

  Seconds(3.5f);
  ASSERT_TRUE(nettest::RunUntil([&] { return !tracked.empty(); }));
  ASSERT_EQ(LibraryCount(), 1);
  const engine::XRReferenceImage& image = (*images->referenceLibrary())[0];
  EXPECT_EQ(image.name(), detected[0].id);
  EXPECT_NEAR(image.size().x, 0.21f, 1e-6f);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Failed to download marker image"), 0u);

  // The form stays open and filled; Back returns to the hint, and the open button closes it.
  EXPECT_TRUE(form.form->activeSelf());
  EXPECT_EQ(form.physicalWidthMillimetres->text(), "210");
  Tap(form.hideButton->gameObject());
  EXPECT_FALSE(form.form->activeSelf());
  EXPECT_TRUE(form.hintPopup->activeSelf());
  Tap(form.openButton->gameObject());
  EXPECT_FALSE(form.hintPopup->activeSelf());
  EXPECT_FALSE(form.form->activeSelf());
}

TEST_F(MarkerFormSceneTest, AWidthThatIsNoNumberRegistersNothing) {
  engine::LogCapture log;
  Build();
  OpenForm();
  for (const char* width : {"inf", "nan", "0x10", "", "-inf", "210mm"}) {
    SCOPED_TRACE(width);
    Submit("https://pictures.test/picture.png", "https://models.test/model.glb", width);
    for (int i = 0; i < 3; ++i) PlayerLoop::Step();
    EXPECT_EQ(pictureRequests.load(), 0);
    EXPECT_TRUE(detected.empty());
    EXPECT_TRUE(form.form->activeSelf());
  }
  Seconds(3.5f);
  EXPECT_EQ(LibraryCount(), 0);
  // The form says nothing about it, and nothing else does either.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(MarkerFormSceneTest, AFailedDownloadIsReportedAndTheFormStaysUsable) {
  engine::LogCapture log;
  Build();
  OpenForm();
  Submit("https://pictures.test/missing.png", "https://models.test/model.glb", "150");
  ASSERT_TRUE(nettest::RunUntil(
      [&] { return log.Count(engine::LogLevel::Warning, "Failed to download marker image: ") == 1; }));
  EXPECT_TRUE(detected.empty());
  Seconds(3.5f);
  EXPECT_EQ(LibraryCount(), 0);
  EXPECT_TRUE(form.form->activeSelf());

  // The same form, another picture: registered.
  Submit("https://pictures.test/picture.png", "https://models.test/model.glb", "150");
  ASSERT_TRUE(nettest::RunUntil([&] { return !detected.empty(); }));
  Seconds(3.5f);
  ASSERT_TRUE(nettest::RunUntil([&] { return !tracked.empty(); }));
  ASSERT_EQ(LibraryCount(), 1);
  EXPECT_NEAR((*images->referenceLibrary())[0].size().x, 0.15f, 1e-6f);
  EXPECT_EQ(pictureRequests.load(), 2);
}

// A phone with a notch, held upright and then turned: the form and its controls stay inside the safe area and
// clear of the open button, which stays where a tap reaches it.
TEST_F(MarkerFormSceneTest, TheFormFitsTheSafeAreaInBothOrientations) {
  Screen::SetSize(1080, 2400);
  Screen::SetSafeArea(Rect(0, 60, 1080, 2220));
  Build();
  OpenForm();
  struct Turn {
    int width, height;
    Rect safe;
  };
  const Turn turns[] = {{1080, 2400, Rect(0, 60, 1080, 2220)}, {2400, 1080, Rect(120, 0, 2220, 1080)}};
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.width > turn.height ? "landscape" : "portrait");
    Screen::SetSize(turn.width, turn.height);
    Screen::SetSafeArea(turn.safe);
    PlayerLoop::Step(2);
    const Rect panel = ScreenRect(form.form);
    const Rect open = ScreenRect(form.openButton->gameObject());
    EXPECT_TRUE(Inside(panel, turn.safe)) << panel.x << "," << panel.y << " " << panel.width << "x" << panel.height;
    EXPECT_TRUE(Inside(open, turn.safe));
    EXPECT_FALSE(Overlap(panel, open));
    const GameObject* controls[] = {form.markerURL->gameObject(), form.modelURL->gameObject(),
                                    form.physicalWidthMillimetres->gameObject(), form.loadMarkerButton->gameObject(),
                                    form.hideButton->gameObject()};
    for (const GameObject* c : controls) {
      const Rect r = ScreenRect(c);
      EXPECT_TRUE(Inside(r, panel)) << c->name();
      EXPECT_GT(r.height, 40) << c->name();
      EXPECT_GT(r.width, 200) << c->name();
    }
    // Every row is reachable by a touch: the fields take focus where they are drawn.
    Type(form.physicalWidthMillimetres, "100");
    EXPECT_EQ(form.physicalWidthMillimetres->text(), "100");

    Tap(form.hideButton->gameObject());
    ASSERT_TRUE(form.hintPopup->activeSelf());
    PlayerLoop::Step();
    const Rect hint = ScreenRect(form.hintPopup);
    EXPECT_TRUE(Inside(hint, turn.safe));
    EXPECT_FALSE(Overlap(hint, open));
    // The hint leaves the model list of the main menu's panel (560 units at the bottom) free to tap.
    const float scale = std::sqrt(turn.width / 1080.0f * (turn.height / 1920.0f));
    EXPECT_GT(hint.y, 560 * scale);
    Tap(form.showButton->gameObject());
    ASSERT_TRUE(form.form->activeSelf());
  }
}

}  // namespace
