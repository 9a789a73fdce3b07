/*
 * Tests the walk-through pages, the window that opens them on the first run, and two small layout
 * helpers. Build makes the object tree by hand and lets WalkThroughManager::Reset wire it by child
 * names; SetGroup or SetGroupRaw then opens a group, and GoToNext and GoToPrevious move through it
 * until Done fires OnClosed. FirstRunTest adds the window manager and plays several app starts
 * against one preference file. Values must be saved to that file to survive from one Run to the
 * next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/common/PlayerPrefsKey.h"
#include "src/menu/FirstRunningWindowManager.h"
#include "src/menu/MainViewHeightController.h"
#include "src/menu/RawImageWithAspectRatioFitter.h"
#include "src/menu/WalkThroughManager.h"

using namespace quillora;

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<Sprite> MakeSprite() { return Sprite::Create(Texture2D::Create(4, 4)); }

// Texts carry the group id and page number, such as "a-en title 1", so a check can tell both the
// group and the page shown. Each sprite is a new object, so comparing pointers identifies it.
std::shared_ptr<WalkThroughGroup> Group(const std::string& id, int pages, int spritesPerPage = 1) {
  auto g = std::make_shared<WalkThroughGroup>();
  g->groupId = id;
  for (int i = 0; i < pages; ++i) {
    WalkThroughElement e;
    e.id = id + std::to_string(i);
    e.title = id + " title " + std::to_string(i);
    e.description = id + " text " + std::to_string(i);
    for (int k = 0; k < spritesPerPage; ++k) e.sprites.push_back(MakeSprite());
    g->walkThroughElements.push_back(std::move(e));
  }
  return g;
}

// The walk-through's objects as a scene holds them, wired by the set-up step.
class WalkThroughTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    Application::Reset();
    prefsFile = fs::path(Paths::temporaryCachePath()) / "walkthrough-prefs.json";
    fs::remove(prefsFile);
    PlayerPrefs::UseFile(prefsFile.string());
    PlayerPrefsKey::ResetCacheForTests();
  }
  void TearDown() override {
    PlayerLoop::Reset();
    Application::Reset();
    PlayerPrefsKey::ResetCacheForTests();
    PlayerPrefs::UseFile("");
  }

  void Build(std::vector<std::shared_ptr<WalkThroughGroup>> groups) {
    rootObj = GameObject::Create("WalkThrough");
    // Switched off before the manager is added, so its first enable waits until a test activates
    // the root or chooses a group. By then Reset has wired the children and the groups are in
    // place.
    rootObj->SetActive(false);
    Transform* root = rootObj->transform();
    titleText = Child<Text>(root, "Title");
    GameObject* area = GameObject::Create("ImangeArea", root);
    area->AddComponent<MainViewHeightController>();
    images = {Child<Image>(area->transform(), "Image0"), Child<Image>(area->transform(), "Image1")};
    descriptionText = Child<Text>(area->transform(), "Description");
    previous = Child<Button>(root, "Previous");
    dots = GameObject::Create("ProgressImages", root);
    // "Other" is created first, yet the tests expect it at the end of the row: the manager has to
    // place its dots in front of it.
    for (const char* n : {"Other", "ProgressImagePrevious", "ProgressImageCurrent", "ProgressImageNext"})
      GameObject::Create(n, dots->transform());
    next = Child<Button>(root, "Next");
    nextLabel = Child<Text>(next->transform(), "Label");
    manager = rootObj->AddComponent<WalkThroughManager>();
    // Must follow the creation of the children, because Reset looks them up by name and could not
    // find one added later.
    manager->Reset();
    manager->walkThroughGroups = std::move(groups);
  }
  template <class T>
  static T* Child(Transform* parent, const char* name) {
    GameObject* g = GameObject::Create(name, parent);
    RectTransform::Ensure(g);
    return g->AddComponent<T>();
  }
  // Names of the active dots in row order, P passed, C current, N coming; "Other" ends the row.
  std::string Row() const {
    // Looks for a part of the name, so copies of a dot template count like the template. Inactive
    // dots are skipped, which is how a short group can show fewer dots than exist.
    std::string s;
    for (Transform* t : dots->transform()->children()) {
      if (!t->gameObject()->activeSelf()) continue;
      const std::string& n = t->gameObject()->name();
      s += n == "Other"                              ? '|'
           : n.find("Previous") != std::string::npos ? 'P'
           : n.find("Current") != std::string::npos  ? 'C'
                                                     : 'N';
    }
    return s;
  }

  fs::path prefsFile;
  GameObject* rootObj = nullptr;
  GameObject* dots = nullptr;
  Text *titleText = nullptr, *descriptionText = nullptr, *nextLabel = nullptr;
  std::vector<Image*> images;
  Button *previous = nullptr, *next = nullptr;
  WalkThroughManager* manager = nullptr;
};

TEST_F(WalkThroughTest, SetUpWiresTheChildrenByName) {
  Build({Group("intro-en", 2)});
  EXPECT_EQ(manager->rootObject.get(), rootObj);
  EXPECT_EQ(manager->title.get(), titleText);
  ASSERT_EQ(manager->mainImages.size(), 2u);
  EXPECT_EQ(manager->mainImages[1].get(), images[1]);
  EXPECT_EQ(manager->description.get(), descriptionText);
  EXPECT_TRUE(manager->heightController);
  EXPECT_EQ(manager->previousButton.get(), previous);
  EXPECT_EQ(manager->progressField.get(), dots);
  EXPECT_EQ(manager->nextButton.get(), next);
}

TEST_F(WalkThroughTest, GroupFollowsTheSystemLanguage) {
  struct Row {
    SystemLanguage language;
    const char* group;
  } rows[] = {{SystemLanguage::Japanese, "intro-ja"},
              {SystemLanguage::French, "intro-en"},
              {SystemLanguage::English, "intro-en"}};
  // SetGroup adds the language to the id: Japanese gives "-ja", and French, which has no group,
  // falls back to "-en". The "intro-jA" group is a decoy that a comparison ignoring case might
  // pick.
  for (const Row& r : rows) {
    PlayerLoop::Reset();
    Application::SetSystemLanguageOverride(r.language);
    Build({Group("intro-en", 2), Group("intro-ja", 3), Group("intro-jA", 1)});
    manager->SetGroup("intro");
    EXPECT_EQ(manager->GetGroupId().value_or(""), r.group);
    EXPECT_TRUE(rootObj->activeSelf());
    EXPECT_EQ(titleText->text(), std::string(r.group) + " title 0");
  }
  // No such group: the choice fails and the walk-through stays closed.
  PlayerLoop::Reset();
  Build({Group("intro-en", 2)});
  // Before a choice there is no group id at all. SetGroupRaw adds no suffix, so "intro" matches
  // nothing and throws before the root is activated.
  EXPECT_FALSE(manager->GetGroupId());
  EXPECT_THROW(manager->SetGroupRaw("intro"), std::runtime_error);
  EXPECT_FALSE(rootObj->activeSelf());
}

TEST_F(WalkThroughTest, PagesDotsAndButtonsAcrossAThreePageGroup) {
  // Different page and sprite counts let the second group show that dots and image slots adapt.
  // The dot lists are sized for the longest group, five pages, because on its first or last page
  // four dots lie on one side.
  Build({Group("a-en", 3, 1), Group("b-en", 5, 2)});
  manager->SetGroupRaw("a-en");
  // Each dot list holds maxElemCount − 1 = 4 dots, but a 3-page group shows 3 dots in all.
  EXPECT_EQ(manager->beforeProgressElements.size(), 4u);
  EXPECT_EQ(manager->laterProgressElements.size(), 4u);
  EXPECT_EQ(Row(), "CNN|");
  EXPECT_FALSE(previous->interactable());
  EXPECT_EQ(nextLabel->text(), "Next >");
  EXPECT_TRUE(images[0]->enabled());
  EXPECT_FALSE(images[1]->enabled());  // one sprite, two slots
  EXPECT_EQ(images[1]->sprite(), nullptr);

  // On page i of n the row shows i passed dots, the current one and n - 1 - i coming ones; here i
  // is 1 and n is 3.
  manager->GoToNext();
  EXPECT_EQ(Row(), "PCN|");
  EXPECT_EQ(titleText->text(), "a-en title 1");
  EXPECT_EQ(descriptionText->text(), "a-en text 1");
  EXPECT_TRUE(previous->interactable());
  manager->GoToNext();
  EXPECT_EQ(Row(), "PPC|");
  EXPECT_EQ(nextLabel->text(), "Done.");
  manager->GoToPrevious();
  EXPECT_EQ(manager->currentIndex, 1);

  int closed = 0;
  manager->OnClosed.Add([&] { ++closed; });
  // From page 1 this reaches the last page, and only the next call closes the walk-through and
  // fires OnClosed.
  manager->GoToNext();
  manager->GoToNext();  // Done
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(rootObj->activeSelf());

  // The five-page group with two sprites a page.
  manager->SetGroupRaw("b-en");
  EXPECT_EQ(Row(), "CNNNN|");
  EXPECT_TRUE(images[1]->enabled());
  EXPECT_EQ(images[1]->sprite(), manager->currentWalkThroughElements()[0].sprites[1]);
  manager->GoToPrevious();  // on the first page: nothing
  EXPECT_EQ(manager->currentIndex, 0);
  // The five pages have indexes 0 to 4. A stray index must neither move on nor count as Done, so
  // closed stays at 1.
  manager->currentIndex = 7;  // past the end: Next does nothing
  manager->GoToNext();
  EXPECT_EQ(manager->currentIndex, 7);
  EXPECT_EQ(closed, 1);
}

TEST_F(WalkThroughTest, SinglePageGroupsKeepOnlyTheCurrentDot) {
  // With one page in every group maxElemCount is 1, so both dot lists get 1 - 1 = 0 entries. The
  // only page is first and last at once: Previous is blocked and Next already reads "Done.".
  Build({Group("one-en", 1), Group("one-ja", 1)});
  manager->SetGroupRaw("one-en");
  EXPECT_FALSE(previous->interactable());
  EXPECT_EQ(nextLabel->text(), "Done.");
  EXPECT_TRUE(manager->beforeProgressElements.empty());
  EXPECT_TRUE(manager->laterProgressElements.empty());
  PlayerLoop::Step();  // the spare dot templates go at the end of the frame
  EXPECT_EQ(Row(), "C|");
  int closed = 0;
  manager->OnClosed.Add([&] { ++closed; });
  manager->GoToNext();
  EXPECT_EQ(closed, 1);
}

TEST_F(WalkThroughTest, FirstEnableShowsTheFirstGroupWithoutOpeningIt) {
  Build({Group("x-ja", 2), Group("x-en", 2)});
  // No group has been chosen here, so the first enable takes the first entry of the list, whatever
  // the language: "x-ja" stands before "x-en".
  rootObj->SetActive(true);
  PlayerLoop::Step();
  EXPECT_EQ(manager->GetGroupId().value_or(""), "x-ja");
  EXPECT_TRUE(manager->isInitialzed);
  EXPECT_EQ(titleText->text(), "x-ja title 0");
  // A walk-through without groups fails its first enable with a message.
  PlayerLoop::Reset();
  Build({});
  // The failure happens inside the enable and is looked for in the log, not caught as an
  // exception. The capture therefore has to exist before the root is activated.
  LogCapture log;
  rootObj->SetActive(true);
  PlayerLoop::Step();
  EXPECT_GE(log.Count(LogLevel::Error, "no walk-through group"), 1u);
}

class FirstRunTest : public WalkThroughTest {
 protected:
  // One run of the app: a fresh process reads the stored stamps again.
  FirstRunningWindowManager* Run() {
    // The order imitates a restart: the old objects go first, then the cached stamps, then the
    // preferences are read from the file again. A value that was set but not saved is lost here.
    PlayerLoop::Reset();
    PlayerPrefsKey::ResetCacheForTests();
    PlayerPrefs::Reload();
    Build({Group("intro-en", 2), Group("intro-ja", 2)});
    popupRoot = GameObject::Create("FirstRunPopup");
    popupWindow = GameObject::Create("OtherPopup");
    GameObject* holder = GameObject::Create("FirstRunningWindowManager");
    return holder->AddComponentWith<FirstRunningWindowManager>([&](FirstRunningWindowManager& f) {
      // The fields are filled inside AddComponentWith so that they are ready when the component is
      // created. The id has no language suffix, since the manager adds it.
      f.popupWindowRoot = popupRoot;
      f.popupWindow = popupWindow;
      f.walkThroughManager = manager;
      f.walkThroughGroupId = "intro";
    });
  }
  GameObject* popupRoot = nullptr;
  GameObject* popupWindow = nullptr;
};

TEST_F(FirstRunTest, OpensOnFirstInstallAndNeverAfterDone) {
  FirstRunningWindowManager* first = Run();
  PlayerLoop::Step();
  EXPECT_TRUE(first->isFirstRunning());
  EXPECT_TRUE(popupRoot->activeSelf());
  EXPECT_FALSE(popupWindow->activeSelf());
  EXPECT_TRUE(rootObj->activeSelf());
  // The group has two pages: the first call moves to the second page, the next one is Done.
  manager->GoToNext();
  manager->GoToNext();  // Done
  EXPECT_FALSE(popupRoot->activeSelf());
  EXPECT_EQ(manager->OnClosed.count(), 0u);  // the close handler removed itself
  PlayerPrefs::Reload();                     // saved, not only set
  EXPECT_EQ(PlayerPrefs::GetString("isFirstRunning"), "No");

  // A second start with the same file: the stored "No" alone must keep both the popup and the
  // walk-through closed.
  Run();
  PlayerLoop::Step();
  EXPECT_FALSE(popupRoot->activeSelf());
  EXPECT_FALSE(rootObj->activeSelf());
}

TEST_F(FirstRunTest, UpdateFromAVersionWithoutSaveDataVersionShowsItOnceMore) {
  // Only the flag is stored, with no save data version beside it. That is taken for an update: the
  // "No" is set back to "Yes" and the walk-through opens again.
  PlayerPrefs::SetString("isFirstRunning", "No");
  PlayerPrefs::Save();
  Run();
  PlayerLoop::Step();
  EXPECT_TRUE(popupRoot->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetString("isFirstRunning"), "Yes");
}

TEST_F(FirstRunTest, OnlyTheExactStringNoCountsAsCompleted) {
  // With a version stored, the update rule of the test before does not apply and the flag's text
  // alone decides. The Save inside the loop writes this value too, before Run reloads the file.
  PlayerPrefs::SetInt("Quillora_SaveDataVersion", 2);
  // Near misses in case and with a trailing space: each must count as not completed.
  for (const char* stored : {"no", "NO", "No ", "Yes"}) {
    PlayerPrefs::SetString("isFirstRunning", stored);
    PlayerPrefs::Save();
    Run();
    PlayerLoop::Step();
    EXPECT_TRUE(popupRoot->activeSelf()) << stored;
  }
  PlayerPrefs::SetString("isFirstRunning", "No");
  PlayerPrefs::Save();
  FirstRunningWindowManager* f = Run();
  PlayerLoop::Step();
  EXPECT_FALSE(f->isFirstRunning());
  EXPECT_FALSE(popupRoot->activeSelf());
  // Opening the walk-through directly and closing it leaves the flag alone.
  PlayerPrefs::SetString("isFirstRunning", "Yes");
  // This run was no first run, so the window manager has no close handler on the walk-through. If
  // it had one, Done would write "No" over the "Yes" set just before.
  manager->SetGroup("intro");
  manager->GoToNext();
  manager->GoToNext();
  EXPECT_EQ(PlayerPrefs::GetString("isFirstRunning"), "Yes");
}

TEST_F(WalkThroughTest, HeightControllerSharesTheAreaHeight) {
  GameObject* area = GameObject::Create("area");
  RectTransform* self = RectTransform::Ensure(area);
  self->setSizeDelta({300, 1000});
  RectTransform* image = RectTransform::Ensure(GameObject::Create("image", area->transform()));
  image->setSizeDelta({300, 600});
  RectTransform* text = RectTransform::Ensure(GameObject::Create("text", area->transform()));
  text->setSizeDelta({280, 200});
  // The references are set before the creation step, as a scene holds them.
  auto* c = area->AddComponentWith<MainViewHeightController>([](MainViewHeightController& h) { h.Reset(); });
  EXPECT_EQ(c->mainImageObj.get(), image->gameObject());
  // The ratio is the image's share of both parts, 600 / (600 + 200) = 0.75, not its share of the
  // 1000 high area.
  EXPECT_NEAR(c->currentRaito, 0.75f, 1e-5f);
  EXPECT_EQ(c->selfRect.height, 1000);
  // 0.4 of the 1000 high area goes to the image and the rest to the text. Only heights change: the
  // widths stay 300 and 280.
  c->SetSeparaterPos(0.4f);
  EXPECT_EQ(image->sizeDelta(), Vector2(300, 400));
  EXPECT_EQ(text->sizeDelta(), Vector2(280, 600));
  // Hiding one part gives the other the full height but keeps the ratio, so showing the image
  // again brings the text back to 600.
  c->SetShowImange(false);
  EXPECT_FALSE(image->gameObject()->activeSelf());
  EXPECT_EQ(text->sizeDelta(), Vector2(280, 1000));
  c->SetShowImange(true);
  EXPECT_EQ(text->sizeDelta(), Vector2(280, 600));
  c->SetShowDescription(false);
  EXPECT_EQ(image->sizeDelta(), Vector2(300, 1000));
  // With a part switched off by the scene, the separator only remembers the ratio.
  c->descriptionEnabled = false;
  // The image stays at 1000, where hiding the description left it, although 0.5 would mean 500.
  c->SetSeparaterPos(0.5f);
  EXPECT_EQ(c->currentRaito, 0.5f);
  EXPECT_EQ(image->sizeDelta(), Vector2(300, 1000));
}

TEST_F(WalkThroughTest, RawImageFitterFollowsTheTextureAspect) {
  GameObject* g = GameObject::Create("picture");
  RectTransform::Ensure(g);
  auto* raw = g->AddComponent<RawImage>();
  auto* fitter = g->AddComponent<AspectRatioFitter>();
  auto* f = g->AddComponent<RawImageWithAspectRatioFitter>();
  // 64 by 16 gives the aspect ratio 4. The square default of many textures would not show whether
  // width was divided by height or the other way round.
  auto tex = Texture2D::Create(64, 16);
  f->setTexture(tex);
  EXPECT_EQ(raw->texture(), tex);
  EXPECT_EQ(f->mainTexture(), tex);
  EXPECT_FLOAT_EQ(fitter->aspectRatio(), 4.0f);
  f->setUvRect(engine::Rect(0, 0, 0.5f, 1));
  EXPECT_EQ(f->uvRect().width, 0.5f);
}

}  // namespace
