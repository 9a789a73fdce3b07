#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LinkText.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace engine::test {

// Draws a frame onto a cleared W×H screen and reads it back.
class UIDrawTest : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 48;
  void SetUp() override {
    // A fatal failure here leaves SetUp, and gtest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(RenderDevice::EnsureContext()) << "no headless GLES context";
    PlayerLoop::Reset();
    // The device and Screen get the same size, so that one canvas unit is one pixel of the
    // picture.
    RenderDevice::SetScreenSize(W, H);
    Screen::SetSize(W, H);
    GameObject* go = GameObject::Create("Canvas");
    canvas = go->AddComponent<Canvas>();
    root = go->GetComponent<RectTransform>();
  }
  void TearDown() override {
    PlayerLoop::Reset();
    Screen::Reset();
  }
  std::shared_ptr<Texture2D> DrawFrame() {
    // Tests without a camera have no background of their own; starting from black gives blends a
    // known base and removes the previous picture.
    Graphics::Blit(Texture2D::blackTexture(), nullptr);
    PlayerLoop::Step(1);
    // ReadPixels copies from the active render target, and null selects the screen, whatever was
    // bound while drawing.
    RenderTexture::setActive(nullptr);
    auto tex = Texture2D::Create(W, H, TextureFormat::RGBA32);
    tex->ReadPixels(Rect(0, 0, W, H), 0, 0);
    return tex;
  }
  // Anchors and pivot both sit at the parent's bottom-left corner, so the rectangle is given in
  // pixels from there. It equals the screen rectangle only when the parent itself starts at the
  // screen's corner.
  template <class T>
  T* Add(RectTransform* parent, Rect screenRect) {
    GameObject* g = GameObject::Create("g", parent->transform());
    RectTransform* r = RectTransform::Ensure(g);
    r->setAnchorMin({0, 0});
    r->setAnchorMax({0, 0});
    r->setPivot({0, 0});
    r->setAnchoredPosition(screenRect.position());
    r->setSizeDelta(screenRect.size());
    return g->AddComponent<T>();
  }
  // Pixels of the picture that are (nearly) the colour, counted inside and outside a rectangle.
  static void Count(const Texture2D& t, const Color32& c, const RectInt& r, int& inside, int& outside) {
    // Both counters restart on each call, so a test can pass the same pair again.
    inside = outside = 0;
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) {
        Color32 p(t.GetPixel(x, y));
        // Alpha is left out of the comparison; each colour channel may differ by up to 2.
        bool match = std::abs(p.r - c.r) <= 2 && std::abs(p.g - c.g) <= 2 && std::abs(p.b - c.b) <= 2;
        // The far edges are exclusive: a rectangle at x 10 with width 20 holds columns 10 to 29.
        bool in = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        if (match) (in ? inside : outside)++;
      }
  }
  Canvas* canvas = nullptr;
  RectTransform* root = nullptr;
};

TEST_F(UIDrawTest, RedImageCoversExactlyItsRect) {
  Add<Image>(root, Rect(10, 5, 20, 12))->setColor(Color::red);
  auto pic = DrawFrame();
  int in = 0, out = 0;
  Count(*pic, Color32(255, 0, 0, 255), RectInt{10, 5, 20, 12}, in, out);
  EXPECT_EQ(in, 20 * 12);
  EXPECT_EQ(out, 0);
}

TEST_F(UIDrawTest, HierarchyOrderAlphaAndGroups) {
  Add<Image>(root, Rect(0, 0, 32, 32))->setColor(Color::red);
  // Drawn later, so on top; half transparent green over red.
  Add<Image>(root, Rect(16, 0, 32, 32))->setColor(Color(0, 1, 0, 0.5f));
  auto pic = DrawFrame();
  Color32 overlap(pic->GetPixel(20, 10)), redOnly(pic->GetPixel(5, 10)), greenOnly(pic->GetPixel(40, 10));
  // Green at alpha 0.5 over red gives half of 255 in both channels, about 128. Over black only the
  // green half remains.
  EXPECT_NEAR(overlap.r, 128, 2);
  EXPECT_NEAR(overlap.g, 128, 2);
  EXPECT_EQ(redOnly.r, 255);
  EXPECT_NEAR(greenOnly.g, 128, 2);

  // A canvas group at alpha 0.5 over a white image on black.
  GameObject* groupGo = GameObject::Create("group", root->transform());
  RectTransform* gr = RectTransform::Ensure(groupGo);
  // Stretched over the whole root, the group keeps its child's coordinates equal to screen pixels.
  gr->setAnchorMin({0, 0});
  gr->setAnchorMax({1, 1});
  gr->setSizeDelta({0, 0});
  groupGo->AddComponent<CanvasGroup>()->alpha = 0.5f;
  auto* white = Add<Image>(groupGo->GetComponent<RectTransform>(), Rect(0, 40, 8, 8));
  (void)white;
  pic = DrawFrame();
  // The white square covers x 0 to 7 and y 40 to 47, so this pixel is well inside it; 255 × 0.5 is
  // about 128.
  Color32 faded(pic->GetPixel(2, 42));
  EXPECT_NEAR(faded.r, 128, 2);
  EXPECT_NEAR(faded.b, 128, 2);
}

TEST_F(UIDrawTest, RawImageUvRectSpriteAndMask) {
  // Left half red, right half blue.
  auto tex = Texture2D::Create(2, 1, TextureFormat::RGBA32);
  tex->SetPixel(0, 0, Color::red);
  tex->SetPixel(1, 0, Color::blue);
  // Point filtering keeps the two texels apart. With blending between them, pixels near the shared
  // edge would be purple and the exact counts of 400 would fail.
  tex->setFilterMode(FilterMode::Point);
  tex->Apply();
  auto* raw = Add<RawImage>(root, Rect(0, 0, 20, 20));
  raw->setTexture(tex);
  raw->setUvRect(Rect(0.5f, 0, 0.5f, 1));  // the blue half only
  auto* img = Add<Image>(root, Rect(30, 0, 20, 20));
  // The sprite rectangle is in texels, unlike the UV rectangle above, which is in fractions of the
  // texture.
  img->setSprite(Sprite::Create(tex, Rect(0, 0, 1, 1)));  // the red pixel only
  auto pic = DrawFrame();
  int in = 0, out = 0;
  Count(*pic, Color32(0, 0, 255, 255), RectInt{0, 0, 20, 20}, in, out);
  EXPECT_EQ(in, 400);
  EXPECT_EQ(out, 0);
  Count(*pic, Color32(255, 0, 0, 255), RectInt{30, 0, 20, 20}, in, out);
  EXPECT_EQ(in, 400);
  EXPECT_EQ(out, 0);

  // A mask keeps a child to its own rectangle.
  img->gameObject()->SetActive(false);
  raw->gameObject()->SetActive(false);
  auto* maskImg = Add<Image>(root, Rect(10, 10, 20, 20));
  // The mask's own image is fully transparent, which shows that clipping follows its rectangle and
  // not its alpha.
  maskImg->setColor(Color(0, 0, 0, 0));
  maskImg->gameObject()->AddComponent<RectMask2D>();
  GameObject* child = GameObject::Create("child", maskImg->transform());
  RectTransform* cr = RectTransform::Ensure(child);
  cr->setAnchorMin({0, 0});
  cr->setAnchorMax({0, 0});
  cr->setPivot({0, 0});
  // On screen the child spans x 5 to 45 and y 20 to 60. The mask spans 10 to 30 both ways, so 20 ×
  // 10 = 200 pixels remain.
  cr->setAnchoredPosition({-5, 10});
  cr->setSizeDelta({40, 40});
  child->AddComponent<Image>()->setColor(Color::green);
  pic = DrawFrame();
  Count(*pic, Color32(0, 255, 0, 255), RectInt{10, 20, 20, 10}, in, out);
  EXPECT_EQ(in, 200);
  EXPECT_EQ(out, 0);
}

TEST_F(UIDrawTest, DrawnOverTheCamerasOfTheFrame) {
  auto* cam = GameObject::Create("camera")->AddComponent<Camera>();
  // The camera fills the screen with blue, which would wipe out the red square if the canvas were
  // drawn before it.
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::blue;
  Add<Image>(root, Rect(0, 0, 8, 8))->setColor(Color::red);
  auto pic = DrawFrame();
  EXPECT_EQ(Color32(pic->GetPixel(4, 4)).r, 255);
  EXPECT_EQ(Color32(pic->GetPixel(4, 4)).b, 0);
  EXPECT_EQ(Color32(pic->GetPixel(30, 30)).b, 255);
  // A canvas with a target texture draws there instead of the screen.
  auto rt = RenderTexture::Create(W, H, 0);
  canvas->targetTexture = rt;
  pic = DrawFrame();
  // The canvas now draws into the texture, so the camera's blue shows where the red square was.
  EXPECT_EQ(Color32(pic->GetPixel(4, 4)).b, 255);
  // Binding the texture makes ReadPixels take from it. It is unbound again afterwards so that
  // later reads use the screen.
  RenderTexture::setActive(rt);
  auto off = Texture2D::Create(W, H, TextureFormat::RGBA32);
  off->ReadPixels(Rect(0, 0, W, H), 0, 0);
  RenderTexture::setActive(nullptr);
  EXPECT_EQ(Color32(off->GetPixel(4, 4)).r, 255);
}

TEST_F(UIDrawTest, SortOrderAndDisabledCanvas) {
  Add<Image>(root, Rect(0, 0, 10, 10))->setColor(Color::red);
  GameObject* topGo = GameObject::Create("Top");
  auto* top = topGo->AddComponent<Canvas>();
  top->sortingOrder = 5;
  Add<Image>(topGo->GetComponent<RectTransform>(), Rect(0, 0, 10, 10))->setColor(Color::blue);
  // The higher order wins, 10 over 5, even though the blue canvas was created later.
  canvas->sortingOrder = 10;  // now the red canvas is on top
  auto pic = DrawFrame();
  EXPECT_EQ(Color32(pic->GetPixel(5, 5)).r, 255);
  canvas->setEnabled(false);
  pic = DrawFrame();
  EXPECT_EQ(Color32(pic->GetPixel(5, 5)).b, 255);
  EXPECT_EQ(Color32(pic->GetPixel(5, 5)).r, 0);
}

// Plain backgrounds, textured quads on them and a translucent plain quad over both: like quads that overlap
// nothing in between share a draw, while every overlap keeps its order; an own material keeps its look.
TEST_F(UIDrawTest, BatchesJoinLikeQuadsAndKeepOverlapsInOrder) {
  auto green = Texture2D::Create(1, 1, TextureFormat::RGBA32);
  green->SetPixel(0, 0, Color::green);
  green->Apply();
  for (float x : {2.0f, 30.0f}) {
    Add<Image>(root, Rect(x, 2, 20, 20))->setColor(Color::blue);
    Add<RawImage>(root, Rect(x + 4, 6, 8, 8))->setTexture(green);
  }
  Add<Image>(root, Rect(36, 8, 20, 4))->setColor(Color(1, 0, 0, 0.5f));
  Add<Image>(root, Rect(54, 8, 2, 4))->setColor(Color::blue);
  auto pic = DrawFrame();
  // Both backgrounds in one draw, both textured quads in one, then the red one and the blue one on it.
  EXPECT_EQ(UISystem::lastDrawCallCount(), 4);
  struct Probe {
    int x, y;
    Color32 expected;
  } probes[] = {
      {4, 4, {0, 0, 255, 255}},     // background
      {8, 8, {0, 255, 0, 255}},     // texture on the first background
      {38, 9, {128, 128, 0, 255}},  // red over the second texture
      {46, 9, {128, 0, 128, 255}},  // red over the second background
      {53, 9, {128, 0, 0, 255}},    // red over nothing
      {54, 9, {0, 0, 255, 255}},    // blue over the red
      {38, 12, {0, 255, 0, 255}},   // texture just above the red
  };
  for (const Probe& p : probes) {
    Color32 c(pic->GetPixel(p.x, p.y));
    EXPECT_NEAR(c.r, p.expected.r, 2) << p.x << "," << p.y;
    EXPECT_NEAR(c.g, p.expected.g, 2) << p.x << "," << p.y;
    EXPECT_NEAR(c.b, p.expected.b, 2) << p.x << "," << p.y;
  }

  // A white image with its own material draws in that material's colour, still under the red quad.
  auto tinted = Material::Create(Shader::Find("UI/Default"));
  tinted->SetColor("_Color", Color(1, 1, 0, 1));
  auto* own = Add<Image>(root, Rect(50, 0, 10, 20));
  own->material = tinted;
  own->transform()->SetSiblingIndex(0);
  pic = DrawFrame();
  EXPECT_EQ(Color32(pic->GetPixel(58, 2)), Color32(255, 255, 0, 255));
  Color32 under(pic->GetPixel(53, 9));
  EXPECT_NEAR(under.r, 255, 2);
  EXPECT_NEAR(under.g, 128, 2);
}

// A quad fainter than half a step of an 8-bit target changes none of its pixels and is left out; anything
// brighter, or any quad on a float target, is drawn.
TEST_F(UIDrawTest, OnlyQuadsTooFaintForTheTargetAreLeftOut) {
  struct Case {
    float alpha;
    bool floatTarget;
    int draws;
  } cases[] = {{0.001f, false, 0}, {1.0f / 255, false, 1}, {0.001f, true, 1}, {0, true, 0}};
  auto* img = Add<Image>(root, Rect(0, 0, W, H));
  for (const Case& c : cases) {
    img->setColor(Color(1, 1, 1, c.alpha));
    canvas->targetTexture = c.floatTarget ? RenderTexture::Create(W, H, 0, RenderTextureFormat::ARGBFloat) : nullptr;
    auto pic = DrawFrame();
    EXPECT_EQ(UISystem::lastDrawCallCount(), c.draws) << c.alpha << (c.floatTarget ? " float" : " 8-bit");
    if (!c.floatTarget) {
      EXPECT_EQ(Color32(pic->GetPixel(5, 5)).r, c.alpha > 0.5f / 255 ? 1 : 0) << c.alpha;
    }
  }
}

// Bounding box of the pixels brighter than black.
static RectInt LitBox(const Texture2D& t, int& count) {
  // The corners start beyond any pixel, so the first lit one sets all four. The maxima are
  // inclusive, hence the + 1 in the size. A picture with nothing lit gives an empty box instead of
  // these start values.
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  count = 0;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) {
      Color32 p(t.GetPixel(x, y));
      // Very dark pixels, such as the faint rims of smoothed glyphs, do not widen the box.
      if (p.r + p.g + p.b < 60) continue;
      ++count;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  return count ? RectInt{x0, y0, x1 - x0 + 1, y1 - y0 + 1} : RectInt{0, 0, 0, 0};
}

// Gives text more room than the base screen. Its tests call Frame, since DrawFrame reads back only
// the smaller W × H area.
class UITextDrawTest : public UIDrawTest {
 protected:
  static constexpr int TW = 160, TH = 120;
  void SetUp() override {
    // The base builds the canvas at the small size first; the canvas takes the new screen size
    // when the first frame is stepped.
    UIDrawTest::SetUp();
    RenderDevice::SetScreenSize(TW, TH);
    Screen::SetSize(TW, TH);
  }
  std::shared_ptr<Texture2D> Frame() {
    Graphics::Blit(Texture2D::blackTexture(), nullptr);
    PlayerLoop::Step(1);
    RenderTexture::setActive(nullptr);
    auto tex = Texture2D::Create(TW, TH, TextureFormat::RGBA32);
    tex->ReadPixels(Rect(0, 0, TW, TH), 0, 0);
    return tex;
  }
};

TEST_F(UITextDrawTest, GlyphsLandInsideTheRectAndWrapAtItsWidth) {
  Text* t = Add<Text>(root, Rect(20, 10, 120, 100));
  t->setFontSize(16);
  t->setColor(Color::white);
  t->setText("Hello");
  auto pic = Frame();
  int lit = 0;
  RectInt one = LitBox(*pic, lit);
  // Later checks compare against this box, so the test stops here if hardly anything was drawn.
  ASSERT_GT(lit, 30);
  // Upper-left aligned: starts at the left edge, below the top edge, within the rect.
  EXPECT_GE(one.x, 20);
  // The rectangle spans x 20 to 140 and y 10 to 110, with y growing upwards. The slack of 3 and 6
  // pixels allows for the blank space a glyph has beside and above it.
  EXPECT_LE(one.x, 23);
  EXPECT_LE(one.y + one.height, 110);
  EXPECT_GE(one.y + one.height, 110 - 6);
  EXPECT_LE(one.x + one.width, 140);

  // Too long for 120 px: wraps to more lines, all inside the rect's width.
  t->setText("Hello Hello Hello Hello");
  pic = Frame();
  RectInt wrapped = LitBox(*pic, lit);
  EXPECT_GE(wrapped.x, 20);
  EXPECT_LE(wrapped.x + wrapped.width, 140);
  // A second line lowers the bottom of the box while its top stays, so the height must grow by
  // clearly more than rounding.
  EXPECT_GT(wrapped.height, one.height + 10);
  EXPECT_EQ(t->GetLineCount(120), 2);

  // Red colour tag, centred alignment.
  t->setText("<color=#ff0000>Hi</color>");
  t->setAlignment(TextAnchor::MiddleCenter);
  pic = Frame();
  RectInt mid = LitBox(*pic, lit);
  float cx = mid.x + mid.width / 2.0f, cy = mid.y + mid.height / 2.0f;
  // The middle of the rectangle is (20 + 60, 10 + 50). The vertical slack is larger because glyphs
  // do not fill their line evenly.
  EXPECT_NEAR(cx, 80, 3);
  EXPECT_NEAR(cy, 60, 4);
  Color32 c(pic->GetPixel(static_cast<int>(cx), static_cast<int>(cy)));
  bool reddish = false;
  for (int y = mid.y; y < mid.y + mid.height; ++y)
    for (int x = mid.x; x < mid.x + mid.width; ++x) {
      Color32 p(pic->GetPixel(x, y));
      if (p.r > 200 && p.g < 30 && p.b < 30) reddish = true;
      // The text's own colour is still white, so any green here would mean that the tag had not
      // replaced it. Smoothed edges are only darker red.
      EXPECT_LE(p.g, 30);
    }
  (void)c;
  EXPECT_TRUE(reddish);

  // Link text: the match is drawn in its colour, the rest in the text's.
  t->setEnabled(false);
  // The other text is switched off first, so the pixels found below belong to the link text alone.
  auto* links = Add<LinkText>(root, Rect(0, 60, 160, 40));
  links->setFontSize(16);
  links->setText("go http://a.io");
  links->AddLink("http://[a-z.]+", Color::blue, nullptr);
  pic = Frame();
  bool blue = false, white = false;
  for (int y = 60; y < 100; ++y)
    for (int x = 0; x < 160; ++x) {
      Color32 p(pic->GetPixel(x, y));
      // Blue needs low red and green, so a white pixel, which is also high in blue, is not counted
      // as a link.
      if (p.b > 200 && p.r < 30 && p.g < 30) blue = true;
      if (p.r > 200 && p.g > 200 && p.b > 200) white = true;
    }
  EXPECT_TRUE(blue);
  EXPECT_TRUE(white);
  links->setEnabled(false);
  t->setEnabled(true);

  // Japanese glyphs come from the fallback face.
  t->setText("日本語");
  pic = Frame();
  LitBox(*pic, lit);
  // The text object still has its size, white colour and centring from above; the count shows that
  // the characters left visible marks.
  EXPECT_GT(lit, 60);
}

}  // namespace engine::test
