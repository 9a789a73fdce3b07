/*
 * Builds the app's main scene four times on one shared display, for two orientations by two
 * languages, and drives it with simulated mouse clicks through its panels, a popup and
 * head-mounted mode. At each stop Expect can save a picture and then asks Violations for a list of
 * layout problems, which must be empty. The stops of one combination share a running scene, so
 * each step has to close or undo what it opened before the next begins; Build clears loop, input
 * and preferences between combinations. Control and blocker rectangles are compared in pixels from
 * the top left, while text is measured in canvas units.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/SceneBuilder.h"
#include "app/UiInspector.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Screen.h"
#include "engine/render/Display.h"
#include "engine/tasks/ThreadPool.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Text.h"
#include "engine/hosting/HubApi.h"
#include "src/menu/HostedModelTexts.h"
#include "src/menu/VRMItemManager.h"
#include "src/menu/VRMLicensePopupManager.h"

using namespace quillora;

// The whole UI as the app builds it, in every panel state, portrait and landscape, English and Japanese: what is
// drawn stays inside the safe area, nothing a person reads or touches lies over something else unless a popup's
// blocker stands between them, and no text is cut, overflows its box or breaks inside a short word.
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Rect;
using engine::Screen;
using engine::ScreenOrientation;

fs::path BuildDir() {
  const char* v = std::getenv("QUILLORA_BUILD_DIR");
  return v ? v : ".";
}
fs::path WorkDir() {
  const char* v = std::getenv("QUILLORA_TEST_ROOT");
  return v ? v : "/tmp";
}

// The packaged room, held portrait or turned landscape from the first frame.
fs::path World(bool landscape) {
  // Parsing a stream that failed to open throws, so a wrong build folder ends the test here
  // instead of leaving an empty world.
  std::ifstream in(BuildDir() / "assets" / "worlds" / "room.json");
  nlohmann::json world = nlohmann::json::parse(in);
  // Pictures are found beside the world file: point at the packaged one.
  for (const char* list : {"prints", "hostedFiles"})
    if (world.contains(list))
      for (auto& entry : world[list])
        if (entry.contains("file"))
          entry["file"] = (fs::absolute(BuildDir()) / "assets" / "worlds" / entry["file"].get<std::string>()).string();
  // Replaces whatever orientation timeline the packaged world has with a single entry at time 0,
  // so the device does not turn by itself halfway through a run.
  world["device"]["orientation"] =
      nlohmann::json::array({{{"time", 0}, {"orientation", landscape ? "LandscapeLeft" : "Portrait"}}});
  fs::path out = WorkDir() / (landscape ? "layout-landscape.json" : "layout-portrait.json");
  // The unnamed stream is closed at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(out) << world.dump();
  return out;
}

// Each frame opens its input first, then waits for the worker pool, then runs the loop with a
// fixed 1/60 s. The fixed step keeps timed UI changes independent of the speed of the machine; the
// wait is capped at 30 s.
void Step(int frames) {
  for (int i = 0; i < frames; ++i) {
    engine::Input::BeginFrame();
    engine::ThreadPool::WaitIdle(std::chrono::seconds(30));
    engine::PlayerLoop::RunFrame(1.0f / 60.0f);
  }
}

// Through the event system's hit tests, as a mouse click.
bool Tap(const std::string& label) {
  // The position is read once, before the press, and the release goes to the same point even if
  // the control has moved meanwhile. When no such label is found the result is false and no frame
  // has run.
  std::optional<engine::Vector2> at = UiInspector::LabelCentre(label);
  if (!at) return false;
  engine::Input::FeedMouseButton(0, true, *at);
  // Press and release need separate frames to be seen as two events. With the three frames after
  // the release a tap costs four frames, which lets the UI react before the caller looks at it.
  Step(1);
  engine::Input::FeedMouseButton(0, false, *at);
  Step(3);
  return true;
}

// Compares whole object names among the active controls, so a control that is hidden and one that
// does not exist both give false.
bool Shown(const std::string& name) {
  for (const UiControl& c : UiInspector::ActiveControls())
    if (c.name == name) return true;
  return false;
}

// True only when the two share more than 1 px on both axes. With a spanning x 0 to 100, a
// neighbour starting at 99 fails 99 + 1 < 100 and is no overlap, while one starting at 98 is.
bool Overlaps(const Rect& a, const Rect& b) {
  constexpr float e = 1.0f;  // shared edges and rounding are no overlap
  return a.x + e < b.x + b.width && b.x + e < a.x + a.width && a.y + e < b.y + b.height && b.y + e < a.y + a.height;
}

// Here the pixel of tolerance works in favour of the inner rectangle: in an outer one spanning 0
// to 540, an inner one from -1 to 541 still counts as contained.
bool Contains(const Rect& outer, const Rect& inner) {
  constexpr float e = 1.0f;
  return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
         inner.y + inner.height <= outer.y + outer.height + e;
}

// Starts at b's parent, so an object is not its own ancestor; callers that care about equality
// compare the pointers as well.
bool IsAncestor(const GameObject* a, const GameObject* b) {
  for (const engine::Transform* t = b->transform()->parent(); t; t = t->parent())
    if (t->gameObject() == a) return true;
  return false;
}

// Turns a rectangle measured from the bottom of the screen into one measured from the top. On a
// screen 1170 high, y 100 with height 50 becomes 1170 - 150 = 1020. It uses the current screen
// height, so a result must not be kept across a rotation.
Rect TopLeft(const Rect& r) {
  return Rect(r.x, static_cast<float>(Screen::height()) - (r.y + r.height), r.width, r.height);
}

std::string Describe(const UiControl& c) {
  return c.name + " \"" + c.text.substr(0, 40) + "\" at " + std::to_string(static_cast<int>(c.rect.x)) + "," +
         std::to_string(static_cast<int>(c.rect.y)) + " " + std::to_string(static_cast<int>(c.rect.width)) + "x" +
         std::to_string(static_cast<int>(c.rect.height));
}

// What breaks the rules in the state shown now; empty when it is sound.
std::vector<std::string> Violations() {
  // Problems are collected instead of stopping at the first, so one failing state reports
  // everything wrong with it. The scene is only read, never changed.
  std::vector<std::string> out;
  // Drawing order: canvases by sorting order, then the hierarchy.
  std::unordered_map<const GameObject*, int> preorder;
  int index = 0;
  // Numbers a parent before its children and siblings in order, so within one canvas order a
  // higher number is drawn later. It is a std::function because the lambda has to call itself.
  std::function<void(const engine::Transform*)> walk = [&](const engine::Transform* t) {
    preorder[t->gameObject()] = index++;
    for (const engine::Transform* c : t->children()) walk(c);
  };
  for (GameObject* root : engine::Scene::active().GetRootGameObjects()) walk(root->transform());
  // Pairs compare by canvas order first and by hierarchy only on a tie: (0, 50) lies below (1, 3).
  // Everything below that speaks of under and over rests on this key.
  auto key = [&](const GameObject* go, int order) { return std::pair<int, int>(order, preorder[go]); };

  // A graphic that catches touches, with its place on screen and in the drawing order.
  struct Blocker {
    const GameObject* object;
    Rect rect;
    std::pair<int, int> key;
  };
  std::vector<Blocker> blockers;
  for (engine::Graphic* g : engine::Scene::active().FindObjectsOfType<engine::Graphic>()) {
    int order = 0;
    // A graphic that is no raycast target lets touches through and so cannot separate two
    // controls. Texts are left out even when they are targets, since a label is content and not a
    // backdrop.
    if (!g->raycastTarget || !g->isActiveAndEnabled() || dynamic_cast<engine::Text*>(g)) continue;
    // Drawn also fills in the canvas order that the key needs, so it has to run before the blocker
    // is stored. A canvas group that lets raycasts pass disqualifies what is inside it.
    if (!UiInspector::Drawn(g->gameObject(), &order) || !engine::CanvasGroup::GroupsBlockRaycasts(g->gameObject()))
      continue;
    const Rect r =
        TopLeft(engine::RectTransformUtility::ScreenRect(engine::RectTransform::Of(g->gameObject()), nullptr));
    blockers.push_back({g->gameObject(), r, key(g->gameObject(), order)});
  }

  // Flipped to the top-left origin, as the rectangles of the controls have it.
  const Rect safe = TopLeft(Screen::safeArea());
  const std::vector<UiControl> controls = UiInspector::ActiveControls();
  for (const UiControl& c : controls)
    if (!Contains(safe, c.rect)) out.push_back("outside the safe area: " + Describe(c));

  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      // Pointers, so that the swap below can reorder the pair without copying controls.
      const UiControl* a = &controls[i];
      const UiControl* b = &controls[j];
      // A control drawn inside another, such as one nested in its parent, is meant to overlap it;
      // only unrelated controls are compared further.
      if (!Overlaps(a->rect, b->rect) || IsAncestor(a->object, b->object) || IsAncestor(b->object, a->object)) continue;
      if (key(b->object, b->canvasOrder) < key(a->object, a->canvasOrder)) std::swap(a, b);  // a below b
      // Taken after the swap, so lower never exceeds upper, which the range test on the blockers
      // relies on.
      const auto lower = key(a->object, a->canvasOrder), upper = key(b->object, b->canvasOrder);
      // A blocker must be drawn above the lower control, no higher than the upper one, and cover
      // the lower one completely. With the lower at (0, 12) and the upper at (5, 42), a
      // full-screen backdrop at (5, 40) excuses the overlap; a backdrop covering half of the lower
      // control does not.
      const bool blocked = std::any_of(blockers.begin(), blockers.end(), [&](const Blocker& k) {
        // Neither part of the lower one nor the upper one's own face: something standing between them.
        return k.key > lower && k.key <= upper && !IsAncestor(k.object, a->object) && k.object != a->object &&
               k.object != b->object && !IsAncestor(b->object, k.object) && Contains(k.rect, a->rect);
      });
      if (!blocked) out.push_back("overlap: " + Describe(*a) + " under " + Describe(*b));
    }

  for (engine::Text* t : engine::Scene::active().FindObjectsOfType<engine::Text>()) {
    int order = 0;
    if (!t->isActiveAndEnabled() || t->text().empty() || !UiInspector::Drawn(t->gameObject(), &order)) continue;
    const Rect box = engine::RectTransform::Of(t->gameObject())->rect();  // canvas units
    // Nothing can be measured in an empty box, and the height is a divisor further down.
    if (box.width <= 0 || box.height <= 0) continue;
    const std::string where = t->gameObject()->name() + " \"" + t->text().substr(0, 40) + "\"";
    engine::TextGenerationSettings s = t->GetGenerationSettings({box.width, 0});
    // Best fit picks a size at run time, so the text is measured at the size it really used. The
    // option is switched off in the copy so that this size is taken as it stands.
    if (t->resizeTextForBestFit()) {
      s.resizeTextForBestFit = false;
      s.fontSize = t->cachedTextGenerator().fontSizeUsedForBestFit();
    }
    engine::TextGenerator measure;
    const float needed = measure.GetPreferredHeight(t->text(), s);
    // One unit is allowed for rounding: in a box 48 high, a need of 48.6 passes and 49.5 is
    // reported as cut.
    if (needed > box.height + 1.0f)
      out.push_back("cut: " + where + " needs " + std::to_string(static_cast<int>(needed)) + " of " +
                    std::to_string(static_cast<int>(box.height)));
    // Only text that may run past its box sideways needs a width check; wrapped text shows a lack
    // of room in its height.
    if (t->horizontalOverflow() == engine::HorizontalWrapMode::Overflow) {
      const float wide = measure.GetPreferredWidth(t->text(), t->GetGenerationSettings({0, 0}));
      if (wide > box.width + 1.0f)
        out.push_back("overflows: " + where + " is " + std::to_string(static_cast<int>(wide)) + " wide in " +
                      std::to_string(static_cast<int>(box.width)));
    }
    // Readable: no glyph, rich-text sizes included, under 1.2 mm on the physical screen.
    int smallest = s.fontSize;
    // Each tag's number starts 6 characters after its "<", and atoi stops at the ">", so
    // "<size=20>" gives 20. A single small run in a larger text is enough to lower the limit for
    // the whole text.
    for (size_t at = t->text().find("<size="); at != std::string::npos; at = t->text().find("<size=", at + 1))
      smallest = std::min(smallest, std::atoi(t->text().c_str() + at + 6));
    // 160 stands in when the screen reports no density. At the suite's 220 dpi the limit below is
    // 1.2 / 25.4 * 220, about 10.4 px.
    const float dpi = Screen::dpi() > 0 ? Screen::dpi() : 160.0f;
    // Pixels per unit as drawn: the canvas scale and every scale on the way down.
    const Rect onScreen = engine::RectTransformUtility::ScreenRect(engine::RectTransform::Of(t->gameObject()), nullptr);
    // The drawn height over the box height gives the total scale. A box 50 units high drawn 25 px
    // high halves the font: size 24 becomes 12 px and passes, size 20 becomes 10 px and is
    // reported.
    const float px = static_cast<float>(smallest) * onScreen.height / box.height;
    if (px < 1.2f / 25.4f * dpi)
      out.push_back("too small to read: " + where + " at " + std::to_string(px).substr(0, 4) + " px");
    // A short word (no blank in it) on two lines was broken inside the word; no-break spaces ask for it.
    const std::string& x = t->text();
    const bool oneWord = x.find_first_of(" \n\t") == std::string::npos && x.find('<') == std::string::npos &&
                         x.find("\xC2\xA0") == std::string::npos;
    // size() counts bytes, so 36 means 36 Latin letters but only 12 Japanese characters of three
    // bytes each. Longer unbroken text may wrap.
    if (oneWord && x.size() <= 36 && t->horizontalOverflow() == engine::HorizontalWrapMode::Wrap) {
      // Copied from s, so the word is laid out at the best-fit size found above.
      engine::TextGenerationSettings w = s;
      w.generationExtents = {box.width, 0};
      measure.Populate(x, w);
      if (measure.lineCount() > 1) out.push_back("broken inside a word: " + where);
    }
  }
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "\n  " + l;
  return s;
}

// Holds one display for the whole suite, while the scene is built anew by each call of Build.
class AppLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The assets as the app reads them, generated avatar included: the model list shows its item.
    ::setenv("QUILLORA_ASSETS_DIR", (fs::absolute(BuildDir()) / "assets").c_str(), 1);
    Screen::SetOrientationFollowsSize(false);
    // Half a phone's pixels at half its dpi: the same physical screen.
    display_ = engine::Display::Create({true, 540, 1170, "layout"}).release();
    // 540 px at 220 dpi is about 2.45 inches, the same width as 1080 px at 440 dpi. The
    // readability check depends on this value.
    Screen::SetDpi(220);
  }
  static void TearDownTestSuite() {
    // The loop is reset while the display still exists, and only then is the display deleted.
    engine::PlayerLoop::Reset();
    delete display_;
    display_ = nullptr;
  }

  // Brings up one combination from a clean state. It returns void because the ASSERT macros leave
  // a function with a plain return.
  void Build(bool landscape, bool japanese) {
    engine::PlayerLoop::Reset();
    engine::Input::Reset();
    // The walk-through is expected only on a fresh profile, so preferences from the previous
    // combination have to go before the scene is built.
    engine::PlayerPrefs::DeleteAll();
    engine::Application::SetSystemLanguageOverride(japanese ? engine::SystemLanguage::Japanese
                                                            : engine::SystemLanguage::English);
    // The screen settings outlive a scene, so all four directions are allowed again and the device
    // starts upright. The world's entry at time 0 then turns it where landscape is wanted.
    Screen::setAutorotateToPortrait(true);
    Screen::setAutorotateToLandscapeLeft(true);
    Screen::setAutorotateToLandscapeRight(true);
    Screen::setAutorotateToPortraitUpsideDown(true);
    Screen::setOrientation(ScreenOrientation::AutoRotation);
    Screen::SetDeviceOrientation(ScreenOrientation::Portrait);
    AppOptions options;
    options.world = World(landscape).string();
    options.headless = false;  // the UI a person gets: walk-through on a fresh profile, no scripted taps
    ASSERT_TRUE(BuildMainScene(options));
    // Gives the rotation and the layout time to settle before the size is checked.
    Step(20);
    ASSERT_EQ(Screen::width() > Screen::height(), landscape);
    // The display has to have followed the screen's rotation, or pictures and measurements would
    // belong to different shapes.
    ASSERT_EQ(display_->width(), Screen::width());
  }

  // Uses EXPECT, so a faulty state is reported and the walk goes on to the next.
  void Expect(const std::string& state) {
    // For a person to look at: QUILLORA_LAYOUT_CAPTURES=folder writes each state's picture there.
    if (const char* dir = std::getenv("QUILLORA_LAYOUT_CAPTURES")) {
      std::string file = state;
      // "portrait English, first run" becomes "portrait-English--first-run". The cast is needed
      // because isalnum is undefined for negative char values.
      for (char& c : file)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
      display_->SavePNG((fs::path(dir) / (file + ".png")).string());
    }
    const std::vector<std::string> v = Violations();
    EXPECT_TRUE(v.empty()) << state << ":" << Join(v);
  }

  // Static because the suite's set-up runs without a fixture object; the suite owns it and deletes
  // it at the end.
  static engine::Display* display_;
};
engine::Display* AppLayoutTest::display_ = nullptr;

struct Combo {
  bool landscape;
  bool japanese;
  std::string Name() const {
    return std::string(landscape ? "landscape" : "portrait") + (japanese ? " Japanese" : " English");
  }
};
const Combo kCombos[] = {{false, false}, {false, true}, {true, false}, {true, true}};

// Panels that a button opens and the same button closes again.
TEST_F(AppLayoutTest, EveryPanelStateFitsTheScreen) {
  for (const Combo& combo : kCombos) {
    SCOPED_TRACE(combo.Name());
    Build(combo.landscape, combo.japanese);
    ASSERT_TRUE(Shown("Next")) << "no walk-through on a fresh profile";
    Expect(combo.Name() + ", first run");
    // Twelve taps bound the loop, and the assertion after it fails if the walk-through has still
    // not ended.
    for (int i = 0; i < 12 && Shown("Next"); ++i) ASSERT_TRUE(Tap("Next"));
    ASSERT_FALSE(Shown("Next"));
    Expect(combo.Name() + ", menu shown");
    // Signed in, the account's icon shows beside the sign-in button.
    for (engine::RawImage* image : engine::Scene::active().FindObjectsOfType<engine::RawImage>(true))
      if (image->gameObject()->name() == "UserIcon") {
        // The icon is switched on by hand, without signing in, and hidden again afterwards so that
        // later states are checked without it.
        image->gameObject()->SetActive(true);
        Step(2);
        Expect(combo.Name() + ", signed in");
        const Rect icon =
            TopLeft(engine::RectTransformUtility::ScreenRect(engine::RectTransform::Of(image->gameObject()), nullptr));
        for (const UiControl& c : UiInspector::ActiveControls())
          EXPECT_FALSE(c.interactable && Overlaps(icon, c.rect)) << "the account icon covers " << Describe(c);
        image->gameObject()->SetActive(false);
      }
    // A hosted model whose download failed: the reason over its picture, the call to tap again below.
    for (VRMItemManager* item : engine::Scene::active().FindObjectsOfType<VRMItemManager>()) {
      // The error is made up here and handed straight to the item, so no download has to time out.
      // One item is enough, and its normal state is restored before the walk goes on.
      engine::hosting::ApiErrorFormat stalled;
      stalled.code = "HTTP_REQUEST_FAILED";
      stalled.details["timed_out"] = true;
      item->ShowFailure(
          HostedModelTexts::TapToRetry(),
          HostedModelTexts::ModelFailed(std::make_exception_ptr(engine::hosting::ApiErrorException(stalled))));
      Step(2);
      Expect(combo.Name() + ", a model failed to load");
      item->ApplyLoadStatus(VrmLoadState::NotLoaded);
      Step(1);
      break;
    }
    if (combo.japanese) {
      for (const UiControl& c : UiInspector::ActiveControls())
        for (const char* english : {"Markers", "Occlusion", "Motion", "Menu", "Call", "Credit"})
          EXPECT_NE(c.text.rfind(english, 0), 0u) << c.name << " reads \"" << c.text << "\" in Japanese";
    }

    // This button toggles the menu, and CallCharacterButton serves as the sign of whether the menu
    // is showing. The second tap brings back the buttons that the panels below need.
    ASSERT_TRUE(Tap("MenuButton"));
    ASSERT_FALSE(Shown("CallCharacterButton"));
    Expect(combo.Name() + ", menu hidden");
    ASSERT_TRUE(Tap("MenuButton"));
    ASSERT_TRUE(Shown("CallCharacterButton"));

    // One row for each panel. Three are closed by their own button; the marker hint has a separate
    // closer.
    struct Panel {
      const char* button;
      const char* shows;  // a control of the open panel
      const char* closer;
    };
    const Panel panels[] = {
        {"OcclusionSettingsButton", "ResetARButton", "OcclusionSettingsButton"},
        {"MotionSettingsButton", "CaptureButton", "MotionSettingsButton"},
        {"LoadMarkerMenuOpenButton", "ShowLoadMarkerMenuButton", "CloseHintButton"},
        {"HMDSettingsButton", "RevertButton", "HMDSettingsButton"},
    };
    for (const Panel& p : panels) {
      EXPECT_TRUE(Tap(p.button)) << p.button;
      if (!Shown(p.shows)) {
        ADD_FAILURE() << p.button << " opened nothing (covered by another control?)";
        // The closer is not tapped for a panel that did not open: where it is the opening button,
        // it could open the panel late and disturb the next row.
        continue;
      }
      Expect(combo.Name() + ", " + p.button);
      if (std::string(p.button) == "LoadMarkerMenuOpenButton") {
        EXPECT_TRUE(Tap("ShowLoadMarkerMenuButton"));
        EXPECT_TRUE(Shown("LoadMarkerButton"));
        Expect(combo.Name() + ", marker form");
        // Leaves the form before the common code taps CloseHintButton, which belongs to the hint
        // the form was opened from.
        EXPECT_TRUE(Tap("HideLoadMarkerMenuButton"));
      }
      EXPECT_TRUE(Tap(p.closer)) << p.closer;
      EXPECT_FALSE(Shown(p.shows)) << p.closer << " did not close it";
    }

    // The usage-terms popup with long names, the way a hosting-service model shows it.
    auto* popup = engine::Scene::active().FindObjectOfType<VRMLicensePopupManager>(true);
    ASSERT_NE(popup, nullptr);
    VRMLicensePopupManager::LicenseInfo info;
    info.characterName = "Aster of the Long Evening Road";
    info.modelName = "Aster (summer clothes, version 2)";
    info.autherName = "A. Modeller and the Friday Workshop";
    info.allowedUser = AllowedUser::Everyone;
    info.violentUssage = UssageLicense::Allow;
    info.sexualUssage = UssageLicense::Disallow;
    info.corporateCommercialUssage = QuilloraCommercialUssageLicense::Profit;
    info.personalCommercialUssage = QuilloraCommercialUssageLicense::NonProfit;
    info.displayCredit = QuilloraDisplayLicense::Necessary;
    popup->ShowPopup(info);
    Step(3);
    ASSERT_TRUE(Shown("AgreeButton"));
    Expect(combo.Name() + ", usage-terms popup");
    // Closed before going on, since its blocker would catch the tap on HMDButton.
    popup->HidePopup();
    Step(2);

    ASSERT_TRUE(Tap("HMDButton"));
    Step(3);
    ASSERT_GT(Screen::width(), Screen::height()) << "head-mounted mode is landscape";
    Expect(combo.Name() + ", head-mounted mode");
    // Hidden in head-mounted mode, the menu leaves nothing on the stereo pair; a tap brings it back.
    ASSERT_TRUE(Tap("MenuButton"));
    EXPECT_FALSE(Shown("CallCharacterButton"));
    Expect(combo.Name() + ", head-mounted mode, menu hidden");
    for (const UiControl& c : UiInspector::ActiveControls())
      EXPECT_FALSE(c.interactable) << c.name << " stays over the stereo pair with the menu hidden";
    // With the menu hidden there is no control to name, so the tap goes to the middle of the
    // screen by coordinates.
    const engine::Vector2 centre(Screen::width() / 2.0f, Screen::height() / 2.0f);
    engine::Input::FeedMouseButton(0, true, centre);
    Step(1);
    engine::Input::FeedMouseButton(0, false, centre);
    Step(3);
    ASSERT_TRUE(Shown("HMDButton"));
    ASSERT_TRUE(Tap("HMDButton"));
    Step(3);
    // Leaving head-mounted mode has to give back the orientation the combination started with,
    // portrait included.
    ASSERT_EQ(Screen::width() > Screen::height(), combo.landscape);
  }
}

}  // namespace
