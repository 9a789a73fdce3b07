/*
 * Checks how a label picks its text from a list of language entries, typed in or read from files.
 * A test sets the system language and builds a source object, then Label adds the text component
 * and the localizer to that same object. The choice is made during that call, so the language and
 * the entries must be ready beforehand. Results are read from GetMessage and, where there is one,
 * from the text component.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "engine/core/Core.h"
#include "engine/core/Debug.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Text.h"
#include "src/menu/TextLocalizer.h"
#include "src/menu/TextSourceFromFileWithVersion.h"
#include "src/menu/TextSourceFromInspector.h"

using namespace quillora;

namespace {

using engine::GameObject;
using engine::SystemLanguage;
using Entry = TextSourceFromInspector::LocalizedTextInspector;

class LocalizerTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::PlayerLoop::Reset(); }
  void TearDown() override {
    // The override is global, so it is dropped here to keep one test's language out of the next.
    engine::Application::SetSystemLanguageOverride(std::nullopt);
    engine::PlayerLoop::Reset();
  }
  // A label with a localizer over `source`; the choice is made inside (the object is active).
  template <class Source>
  TextLocalizer* Label(Source* source, bool withText = true) {
    GameObject* go = source->gameObject();
    // The text component goes on before the localizer, which looks for it while being added;
    // without one, autoSetText ends up false. The placeholder text lets a test see that a failed
    // choice left the label alone.
    if (withText) go->AddComponent<engine::Text>()->setText("scene text");
    return go->AddComponentWith<TextLocalizer>([&](TextLocalizer& l) {
      l.Reset();
      l.textSourceComponent = source;
    });
  }
  TextSourceFromInspector* Typed(std::vector<Entry> entries) {
    return GameObject::Create("Label")->AddComponentWith<TextSourceFromInspector>(
        [&](TextSourceFromInspector& s) { s.messageList = std::move(entries); });
  }
  static std::shared_ptr<TextAsset> File(const std::string& name, const std::string& text) {
    const std::string path = engine::Paths::temporaryCachePath() + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load opens the path.
    std::ofstream(path, std::ios::binary) << text;
    return TextAsset::Load(path);
  }
};

// French has no entry, so the first one is shown. In the third case English is found in second
// place, so a match beats position, and of two Japanese entries the earlier one wins.
TEST_F(LocalizerTest, TheSystemLanguagesEntryElseTheFirstIsShown) {
  struct Case {
    SystemLanguage system;
    std::vector<Entry> entries;
    const char* shown;
  };
  const Case cases[] = {
      {SystemLanguage::French, {{SystemLanguage::English, "Call"}, {SystemLanguage::Japanese, "呼ぶ"}}, "Call"},
      {SystemLanguage::Japanese, {{SystemLanguage::English, "Call"}, {SystemLanguage::Japanese, "呼ぶ"}}, "呼ぶ"},
      {SystemLanguage::English, {{SystemLanguage::Japanese, "呼ぶ"}, {SystemLanguage::English, "Call"}}, "Call"},
      {SystemLanguage::Japanese,
       {{SystemLanguage::English, "a"}, {SystemLanguage::Japanese, "first"}, {SystemLanguage::Japanese, "second"}},
       "first"},
  };
  for (const Case& c : cases) {
    engine::Application::SetSystemLanguageOverride(c.system);
    TextLocalizer* l = Label(Typed(c.entries));
    EXPECT_EQ(l->GetMessage(), c.shown);
    EXPECT_EQ(l->GetComponent<engine::Text>()->text(), c.shown);
  }
}

// If the choice were made again on activation, switching to English and toggling the object would
// give "Call"; the Japanese text has to stay.
TEST_F(LocalizerTest, TheChoiceIsMadeOnceAndWorksWithoutATextComponent) {
  engine::Application::SetSystemLanguageOverride(SystemLanguage::Japanese);
  TextLocalizer* l = Label(Typed({{SystemLanguage::English, "Call"}, {SystemLanguage::Japanese, "呼ぶ"}}), false);
  EXPECT_FALSE(l->autoSetText);
  EXPECT_EQ(l->GetMessage(), "呼ぶ");
  engine::Application::SetSystemLanguageOverride(SystemLanguage::English);
  l->gameObject()->SetActive(false);
  l->gameObject()->SetActive(true);
  EXPECT_EQ(l->GetMessage(), "呼ぶ");
}

// Covers an empty list and an entry whose file is null. The lone English entry is picked under
// whatever language the machine has, as the match or as the first. Each label logs one error,
// which makes the two counted at the end.
TEST_F(LocalizerTest, NoEntryOrNoFileLeavesTheSceneTextAndLogs) {
  engine::LogCapture log;
  TextLocalizer* empty = Label(Typed({}));
  EXPECT_EQ(empty->GetComponent<engine::Text>()->text(), "scene text");
  EXPECT_EQ(empty->GetMessage(), "");
  auto* fileless = GameObject::Create("Label")->AddComponentWith<TextSourceFromFile>([](TextSourceFromFile& s) {
    s.messageList = {{SystemLanguage::English, nullptr}};
  });
  EXPECT_EQ(Label(fileless)->GetComponent<engine::Text>()->text(), "scene text");
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "TextLocalizer"), 2u);
}

TEST_F(LocalizerTest, AGeneralFileEntryWinsOverTheAndroidOneOfTheSameLanguage) {
  engine::Application::SetSystemLanguageOverride(SystemLanguage::Japanese);
  auto* source = GameObject::Create("Label")->AddComponentWith<TextSourceFromFile>([](TextSourceFromFile& s) {
    s.messageList = {{SystemLanguage::English, File("en.txt", "english")},
                     {SystemLanguage::Japanese, File("ja.txt", "一般")}};
    s.messageListAndroid = {{SystemLanguage::Japanese, File("ja-android.txt", "アンドロイド")}};
  });
  // The Android entry has been merged into messageList by the time the add returns: two general
  // entries and one Android entry. The general Japanese one must still be found first.
  ASSERT_EQ(source->messageList.size(), 3u);
  EXPECT_EQ(Label(source)->GetMessage(), "一般");
}

// The match is case-sensitive and includes the word "version", so a capital V leaves the string
// untouched. In the second case both placeholders are replaced and the final full stop stays.
TEST_F(LocalizerTest, TheVersionedSourcePutsTheAppVersionInEveryPlaceholder) {
  EXPECT_EQ(TextSourceFromFileWithVersion::PutVersion("Quillora version 0.0.0", "2.3.1"), "Quillora version 2.3.1");
  EXPECT_EQ(TextSourceFromFileWithVersion::PutVersion("version 0.0.0 and version 0.0.0.", "2.3.1"),
            "version 2.3.1 and version 2.3.1.");
  EXPECT_EQ(TextSourceFromFileWithVersion::PutVersion("Version 0.0.0 stays", "2.3.1"), "Version 0.0.0 stays");
  auto* source = GameObject::Create("About")->AddComponentWith<TextSourceFromFileWithVersion>(
      [](TextSourceFromFileWithVersion& s) {
        s.messageList = {{SystemLanguage::English, File("about.txt", "Quillora version 0.0.0")}};
      });
  EXPECT_EQ(Label(source)->GetMessage(), "Quillora version " + engine::Application::version());
}

}  // namespace
