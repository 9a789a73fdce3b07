/*
 * Tests two small components that connect the app to the user: one writes the running version into
 * a text label, the other passes links to the platform. The label test depends on activation
 * order, as the text is set on the first enabling and never again. The link test replaces the
 * platform launcher with a recorder and compares what arrived with what was allowed. Refusals and
 * missing parts show up as logged warnings, which the tests count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/core/Debug.h"
#include "engine/platform/Application.h"
#include "engine/ui/Text.h"
#include "src/common/AppVersion.h"
#include "src/common/UrlOpener.h"
#include "src/common/VersionSetter.h"

using namespace quillora;

namespace {

using engine::Application;
using engine::GameObject;
using engine::PlayerLoop;

// Reports success for each launch and keeps the addresses in call order, so no browser is opened.
class RecordingLauncher : public engine::IUrlLauncher {
 public:
  bool Launch(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
  std::vector<std::string> urls;
};

class DisplayComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    Application::Reset();
    Application::SetUrlLauncher(launcher);
  }
  void TearDown() override {
    Application::Reset();
    PlayerLoop::Reset();
  }
  // Created with the fixture, before SetUp hands it over. Ownership is shared, so the test can
  // still read the list.
  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
};

TEST_F(DisplayComponentsTest, VersionSetterWritesTheRunningVersionWhenFirstEnabled) {
  GameObject* label = GameObject::Create("VersionText");
  // Deactivated before the components are added, so the version setter cannot become enabled
  // during setup.
  label->SetActive(false);
  auto* text = label->AddComponent<engine::Text>();
  text->setText("placeholder");
  auto* setter = label->AddComponent<VersionSetter>();
  // Reset fills the component's text reference from the Text on the same object, which is why the
  // Text is added first.
  setter->Reset();
  ASSERT_EQ(setter->text.get(), text);
  PlayerLoop::Step();
  EXPECT_EQ(text->text(), "placeholder") << "not enabled yet";

  label->SetActive(true);
  PlayerLoop::Step();
  const std::string shown = text->text();
  ASSERT_EQ(shown, "App Version " + Application::version());
  // The next run reads the stored version back as an AppVersion, so what is shown must parse.
  EXPECT_NO_THROW((void)AppVersion(shown.substr(std::string("App Version ").size())));

  // Only the first enabling sets it.
  text->setText("changed");
  // Switching off and on enables the component a second time, and the changed text must survive
  // it.
  label->SetActive(false);
  label->SetActive(true);
  PlayerLoop::Step();
  EXPECT_EQ(text->text(), "changed");
}

TEST_F(DisplayComponentsTest, VersionSetterWithoutATextOnlyWarns) {
  engine::LogCapture log;
  // There is no Text on this object, so the component has to get through its start with one
  // warning and no crash.
  GameObject::Create("NoText")->AddComponent<VersionSetter>();
  PlayerLoop::Step();
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "VersionSetter"), 1u);
}

TEST_F(DisplayComponentsTest, UrlOpenerHandsOnlyWebLinksToThePlatform) {
  struct Case {
    const char* url;
    bool opened;
  };
  // Only http and https pass, and the query string must arrive unaltered. The four entries marked
  // false, the empty one included, account for the four warnings expected below.
  const Case cases[] = {
      {"https://example.org/terms?lang=en", true},
      {"http://example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"", false},
  };
  auto* opener = GameObject::Create("Links")->AddComponent<UrlOpener>();
  engine::LogCapture log;
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    opener->Open(c.url);
    if (c.opened) expected.push_back(c.url);
  }
  // Comparing whole lists checks order and exact text, and also that nothing refused slipped in.
  EXPECT_EQ(launcher->urls, expected);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 4u);
}

}  // namespace
