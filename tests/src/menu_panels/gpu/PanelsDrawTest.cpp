/*
 * Draws menu widgets on a small headless screen and judges them by the pixels read back or, for
 * screenshots, by the PNG files that appear. The base fixture rebuilds the player loop, input,
 * screen size and canvas for each test. A test places objects under that canvas, steps frames,
 * then counts or samples colours. The screenshot fixture builds on it: it empties two output
 * folders, paints half the screen green and lets tests feed keys that trigger captures.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/core/Core.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Screen.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LinkText.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "src/common/Sturmanel/SS/ScreenShot.h"
#include "src/menu/FixedRaitoFitter.h"
#include "src/menu/OpenableLinkText.h"
#include "src/menu/ShowHideMarkerOnOff.h"

using namespace quillora;

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Draws frames onto a cleared W×H screen and reads them back.
class PanelsDrawTest : public ::testing::Test {
 protected:
  static constexpr int W = 160, H = 90;
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, though TearDown still runs.
    ASSERT_TRUE(RenderDevice::EnsureContext()) << "no headless GLES context";
    PlayerLoop::Reset();
    Input::Reset();
    // The drawing target and the size that Screen reports are set separately. They must agree,
    // since the pixel checks assume W×H for both.
    RenderDevice::SetScreenSize(W, H);
    Screen::SetSize(W, H);
    GameObject* go = GameObject::Create("Canvas");
    go->AddComponent<Canvas>();
    root = go->GetComponent<RectTransform>();
  }
  void TearDown() override {
    PlayerLoop::Reset();
    Input::Reset();
    Screen::Reset();
  }
  static void Step() {
    // A null target is the screen. It is cleared before the loop draws, so that pixels of an
    // earlier frame are not counted.
    Graphics::Blit(Texture2D::blackTexture(), nullptr);
    // Input advances ahead of the loop, so that keys fed before the step are seen by this frame's
    // updates.
    Input::BeginFrame();
    PlayerLoop::Step(1);
  }
  std::shared_ptr<Texture2D> DrawFrame() {
    Step();
    // ReadPixels reads the active target, so the screen has to be made active first.
    RenderTexture::setActive(nullptr);
    auto tex = Texture2D::Create(W, H, TextureFormat::RGBA32);
    tex->ReadPixels(Rect(0, 0, W, H), 0, 0);
    return tex;
  }
  // Zero anchors and pivot make r a rectangle measured from the lower-left corner of the canvas:
  // Rect(10, 10, 40, 40) covers 10 to 50 on both axes.
  RectTransform* Place(Rect r) {
    RectTransform* t = RectTransform::Ensure(GameObject::Create("g", root->transform()));
    t->setAnchorMin({0, 0});
    t->setAnchorMax({0, 0});
    t->setPivot({0, 0});
    t->setAnchoredPosition(r.position());
    t->setSizeDelta(r.size());
    return t;
  }
  // The predicate's bool adds 0 or 1 for each pixel. It is a plain function pointer, so a lambda
  // passed here cannot capture anything.
  static int CountWhere(const Texture2D& t, bool (*pred)(Color32)) {
    int n = 0;
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) n += pred(Color32(t.GetPixel(x, y)));
    return n;
  }
  RectTransform* root = nullptr;
};

TEST_F(PanelsDrawTest, WebLinksAreDrawnBlueAndTheRestInTheTextColour) {
  RectTransform* r = Place(Rect(0, 40, W, 40));
  auto* text = r->gameObject()->AddComponent<LinkText>();
  text->setFontSize(16);
  text->setColor(Color::white);
  text->setText("go http://a.io now");
  // The two predicates cannot both hold for a pixel, and the gap between their limits leaves out
  // the half-dark edges of glyphs.
  auto blue = [](Color32 c) { return c.b > 150 && c.r < 60 && c.g < 60; };
  auto white = [](Color32 c) { return c.r > 150 && c.g > 150 && c.b > 150; };
  // Drawn before the opener exists. The zero shows that the blue comes from the opener's pattern
  // and not from LinkText itself.
  auto plain = DrawFrame();
  EXPECT_EQ(CountWhere(*plain, blue), 0);
  r->gameObject()->AddComponent<OpenableLinkText>()->Reset();
  auto linked = DrawFrame();
  // A low bound on purpose, since the exact number of pixels depends on how the font is
  // rasterised.
  EXPECT_GT(CountWhere(*linked, blue), 20);
  EXPECT_GT(CountWhere(*linked, white), 20);  // "go" and "now" keep their colour
}

TEST_F(PanelsDrawTest, MarkerIconFadesWhenItsToggleIsOff) {
  RectTransform* r = Place(Rect(10, 10, 40, 40));
  auto* icon = r->gameObject()->AddComponent<RawImage>();
  auto* dim = r->gameObject()->AddComponent<ShowHideMarkerOnOff>();
  // One frame runs first, so that the components have started before the toggle is simulated.
  Step();
  dim->OnToggle(false);
  Color32 off(DrawFrame()->GetPixel(30, 30));
  // A white icon at alpha 0.3 over black gives 0.3 × 255 = 76.5; the tolerance of 3 covers
  // rounding. The sample at (30, 30) is the middle of the icon.
  EXPECT_NEAR(off.r, 0.3 * 255, 3);
  EXPECT_EQ(off.r, off.g);
  dim->OnToggle(true);
  Color32 on(DrawFrame()->GetPixel(30, 30));
  EXPECT_GE(on.r, 253);
  EXPECT_EQ(icon->color().a, 1);
}

TEST_F(PanelsDrawTest, FixedRatioWindowIsACentredBandOfTheScreen) {
  // A 160×90 landscape screen and a 4:3 window: a full-height band 120 wide, centred.
  RectTransform* window = RectTransform::Ensure(GameObject::Create("window", root->transform()));
  window->gameObject()->AddComponent<Image>()->setColor(Color::red);
  auto* fitter = window->gameObject()->AddComponent<FixedRaitoFitter>();
  fitter->windowRaitoLandscape = {4, 3};
  Step();  // the canvas takes the screen's size
  // The handler is called by hand, as nothing in the test turns a screen.
  fitter->OnScreenRotated(ScreenOrientation::LandscapeLeft, ScreenOrientation::Portrait);
  auto pic = DrawFrame();
  auto red = [](Color32 c) { return c.r > 200 && c.g < 40; };
  // 90 × 4 / 3 = 120 columns, starting at (160 - 120) / 2 = 20 and ending at 139. The samples at
  // 19 and 140 therefore lie just outside, and the exact count rules out soft edges.
  EXPECT_EQ(CountWhere(*pic, red), 120 * 90);
  EXPECT_TRUE(red(Color32(pic->GetPixel(20, 45))));
  EXPECT_FALSE(red(Color32(pic->GetPixel(19, 45))));
  EXPECT_TRUE(red(Color32(pic->GetPixel(139, 45))));
  EXPECT_FALSE(red(Color32(pic->GetPixel(140, 45))));
}

// The picture is green on the left and black on the right, so a blank or mirrored capture fails
// the colour checks.
class ScreenShotTest : public PanelsDrawTest {
 protected:
  void SetUp() override {
    PanelsDrawTest::SetUp();
    captureDir = fs::path(Paths::temporaryCachePath()) / "captures";
    // Pictures left by an earlier run would be counted as new ones.
    fs::remove_all(captureDir);
    fs::remove_all(Sturmanel::SS::ScreenShot::AlphaFolder());
    Place(Rect(0, 0, W / 2, H))->gameObject()->AddComponent<Image>()->setColor(Color::green);
    shot = GameObject::Create("ScreenShot")->AddComponent<Sturmanel::SS::ScreenShot>();
    shot->captureFolder = captureDir.string();
  }
  static std::vector<fs::path> Pngs(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    // With an error code, a folder that does not exist gives an empty range and no exception. The
    // tests rely on this where no picture was taken.
    for (auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".png") out.push_back(e.path());
    return out;
  }
  // Returns void because the ASSERT macros need it. A failed ASSERT leaves this helper, not the
  // test that called it.
  static void ExpectScreenPicture(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto img = ImageCodec::Decode(bytes);
    ASSERT_TRUE(img) << file;
    EXPECT_EQ(img->width, W);
    EXPECT_EQ(img->height, H);
    // Samples the middle row at columns 10 and 150. Multiplying by the channel count makes the
    // index right with or without alpha; byte 0 is red and byte 1 green.
    const uint8_t* left = &img->pixels[static_cast<size_t>((H / 2) * W + 10) * static_cast<size_t>(img->channels)];
    const uint8_t* right = &img->pixels[static_cast<size_t>((H / 2) * W + W - 10) * static_cast<size_t>(img->channels)];
    EXPECT_GT(left[1], 200);
    EXPECT_LT(left[0], 40);
    EXPECT_LT(right[1], 40);
    // The name is the local time, "yyyy-MM-dd_HH-mm-ss.png".
    const std::string name = file.filename().string();
    // 19 characters of time plus 4 for ".png". Checked first, because the lines below index into
    // the name.
    ASSERT_EQ(name.size(), 23u) << name;
    EXPECT_EQ(name[4], '-');
    EXPECT_EQ(name[10], '_');
    EXPECT_EQ(name[13], '-');
  }
  fs::path captureDir;
  Sturmanel::SS::ScreenShot* shot = nullptr;
};

TEST_F(ScreenShotTest, ShiftSAndShiftGInOneFrameTakeBoth) {
  Input::FeedKey(KeyCode::LeftShift, true);
  Input::FeedKey(KeyCode::S, true);
  Input::FeedKey(KeyCode::G, true);
  Step();
  auto captures = Pngs(captureDir);
  auto alpha = Pngs(Sturmanel::SS::ScreenShot::AlphaFolder());
  // Asserted, since the first element of both lists is used below.
  ASSERT_EQ(captures.size(), 1u);
  ASSERT_EQ(alpha.size(), 1u);
  ExpectScreenPicture(captures[0]);
  ExpectScreenPicture(alpha[0]);
}

TEST_F(ScreenShotTest, NoShiftNoPicture) {
  Input::FeedKey(KeyCode::G, true);
  Input::FeedKey(KeyCode::S, true);
  Step();
  Input::FeedKey(KeyCode::G, false);
  Input::FeedKey(KeyCode::S, false);
  Input::FeedKey(KeyCode::LeftShift, true);  // Shift alone, with G still up
  Step();
  // A second step gives a capture that had been wrongly started the time to reach the disk.
  Step();
  EXPECT_TRUE(Pngs(captureDir).empty());
  EXPECT_TRUE(Pngs(Sturmanel::SS::ScreenShot::AlphaFolder()).empty());
  // The call takes one at the end of the frame.
  shot->TakeScreenShotWithAlpha();
  // Still empty: the call merely asks for a picture, and the frame has to end before the file
  // exists.
  EXPECT_TRUE(Pngs(Sturmanel::SS::ScreenShot::AlphaFolder()).empty());
  Step();
  EXPECT_EQ(Pngs(Sturmanel::SS::ScreenShot::AlphaFolder()).size(), 1u);
}

}  // namespace
