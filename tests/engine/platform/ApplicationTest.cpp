/*
 * Exercises the process-wide Application object: version, system language, URL opening, frame
 * pacing and quitting. Since that state is static, the fixture resets it before and after each
 * test and installs a launcher that records URLs instead of opening them. The language tests run
 * outside the fixture; the one that reads the environment sets its variables in separate blocks,
 * so one block's settings end before the next begin.
 */
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/platform/Application.h"
#include "tests/engine/platform/PlatformTestSupport.h"

using namespace engine;
using namespace platform_test;

namespace {

// Reports success for whatever it gets, so a false from OpenURL in these tests comes from its own
// filtering and not from the launcher.
class RecordingLauncher : public IUrlLauncher {
 public:
  bool Launch(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
  std::vector<std::string> urls;
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::Reset();
    Application::SetUrlLauncher(launcher_);
  }
  void TearDown() override { Application::Reset(); }
  // The fixture keeps its own reference, so it can still read the recorded URLs after handing the
  // launcher over.
  std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
};

TEST_F(ApplicationTest, VersionIsTheBuildsParseableVersion) {
  // regex_match has to cover the whole string: three dotted numbers, then optionally letters with
  // digits after them. 1.2.3 and 1.2.3b4 pass; 1.2 and 1.2.3-b4 do not.
  EXPECT_TRUE(std::regex_match(Application::version(), std::regex(R"(\d+\.\d+\.\d+([a-zA-Z]+\d*)?)")))
      << Application::version();
}

struct LocaleCase {
  const char* locale;
  SystemLanguage language;
};

TEST(SystemLanguageTest, LocaleNamesMapToTheEngineNumbering) {
  // The codeset after a dot and the modifier after @ are ignored, - and _ both separate parts, and
  // case does not matter. For Chinese the region or script decides between simplified and
  // traditional, and a bare "zh" stays generic. Both Norwegian codes share one value, as do
  // Serbian and Croatian, and "iw" is the older code for Hebrew. C and POSIX count as English,
  // while an empty or unlisted name gives Unknown.
  const LocaleCase cases[] = {
      {"ja_JP.UTF-8", SystemLanguage::Japanese},
      {"en_US.UTF-8", SystemLanguage::English},
      {"en", SystemLanguage::English},
      {"de_DE@euro", SystemLanguage::German},
      {"pt-BR", SystemLanguage::Portuguese},
      {"fr_CA.utf8", SystemLanguage::French},
      {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
      {"zh-Hans", SystemLanguage::ChineseSimplified},
      {"zh_TW", SystemLanguage::ChineseTraditional},
      {"zh_Hant_HK", SystemLanguage::ChineseTraditional},
      {"zh", SystemLanguage::Chinese},
      {"nb_NO", SystemLanguage::Norwegian},
      {"nn_NO", SystemLanguage::Norwegian},
      {"he_IL", SystemLanguage::Hebrew},
      {"iw", SystemLanguage::Hebrew},
      {"sr_RS", SystemLanguage::SerboCroatian},
      {"hr_HR", SystemLanguage::SerboCroatian},
      {"eu_ES", SystemLanguage::Basque},
      {"fo_FO", SystemLanguage::Faroese},
      {"KO_kr", SystemLanguage::Korean},
      {"C", SystemLanguage::English},
      {"POSIX", SystemLanguage::English},
      {"C.UTF-8", SystemLanguage::English},
      {"tlh_QO", SystemLanguage::Unknown},
      {"", SystemLanguage::Unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Application::LanguageFromLocale(c.locale), c.language) << c.locale;
  }
  // The numbering the system's texts rely on.
  EXPECT_EQ(static_cast<int>(SystemLanguage::English), 10);
  // Compares the raw integers, so reordering the enumerators fails here even though the table
  // above would still pass.
  EXPECT_EQ(static_cast<int>(SystemLanguage::Japanese), 22);
  EXPECT_EQ(static_cast<int>(SystemLanguage::SerboCroatian), 31);
  EXPECT_EQ(static_cast<int>(SystemLanguage::Unknown), 42);
}

TEST(SystemLanguageTest, EnvironmentPrecedenceAndOverride) {
  // This test does not use the fixture, so it clears any leftover override itself.
  Application::Reset();
  {
    // LANGUAGE wins over LC_ALL, and the first entry of its colon-separated list is taken.
    ScopedEnv language("LANGUAGE", "ja:en");
    ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(Application::systemLanguage(), SystemLanguage::Japanese);
  }
  {
    // An empty LANGUAGE is passed over like an absent one, and LC_MESSAGES then comes before LANG.
    ScopedEnv language("LANGUAGE", "");
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", "fr_FR.UTF-8");
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(Application::systemLanguage(), SystemLanguage::French);
  }
  {
    ScopedEnv language("LANGUAGE", nullptr);
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", "ko_KR.UTF-8");
    EXPECT_EQ(Application::systemLanguage(), SystemLanguage::Korean);
    // The override beats the environment. Passing nullopt removes it, and the variables decide
    // again.
    Application::SetSystemLanguageOverride(SystemLanguage::Japanese);
    EXPECT_EQ(Application::systemLanguage(), SystemLanguage::Japanese);
    Application::SetSystemLanguageOverride(std::nullopt);
    EXPECT_EQ(Application::systemLanguage(), SystemLanguage::Korean);
  }
}

TEST(SystemLanguageTest, OptionTextParsesNamesAndLocales) {
  EXPECT_EQ(Application::ParseSystemLanguage("japanese"), SystemLanguage::Japanese);
  EXPECT_EQ(Application::ParseSystemLanguage("ChineseTraditional"), SystemLanguage::ChineseTraditional);
  EXPECT_EQ(Application::ParseSystemLanguage("ja_JP"), SystemLanguage::Japanese);
  // Unknown is a value of its own, so text that cannot be parsed has to give nullopt; the optional
  // keeps the two apart.
  EXPECT_EQ(Application::ParseSystemLanguage("Unknown"), SystemLanguage::Unknown);
  EXPECT_EQ(Application::ParseSystemLanguage("Klingon"), std::nullopt);
  EXPECT_STREQ(Application::SystemLanguageName(SystemLanguage::Japanese), "Japanese");
}

TEST_F(ApplicationTest, OpenUrlHandsOnlyHttpAndHttpsToTheLauncher) {
  const char* accepted[] = {"https://hub.vroid.com/en/models", "http://example.com", "HTTPS://EXAMPLE.COM/a?b=c"};
  // A URL needs the exact scheme http or https in any letter case, a non-empty host and no
  // whitespace, not even in front. Text starting with a dash has no scheme and so cannot reach a
  // launcher as an option.
  const char* refused[] = {
      "file:///etc/passwd",
      "FILE:/etc/passwd",
      "-e",
      "--help",
      "javascript:alert(1)",
      "ftp://example.com",
      "mailto:a@b.c",
      "",
      "https://",
      "http:///etc/passwd",
      "https://a b",
      "https://a\nb",
      "httpsx://a",
      " https://example.com",
  };
  LogCapture log;
  for (const char* url : accepted) EXPECT_TRUE(Application::OpenURL(url)) << url;
  for (const char* url : refused) EXPECT_FALSE(Application::OpenURL(url)) << url;
  // Comparing the full list shows that accepted URLs arrive in order and unchanged, upper case
  // included, and that no refused one got through.
  EXPECT_EQ(launcher_->urls, std::vector<std::string>(std::begin(accepted), std::end(accepted)));
  // Each refusal logs exactly one warning.
  EXPECT_EQ(log.Count(LogLevel::Warning), std::size(refused));
}

TEST_F(ApplicationTest, TargetFrameRateGivesTheFrameBudget) {
  // The default of -1 means no target, so there is no frame budget and nothing left to wait for.
  EXPECT_EQ(Application::targetFrameRate(), -1);
  EXPECT_EQ(Application::TargetFrameDuration(), 0.0);
  EXPECT_EQ(Application::RemainingFrameTime(0.5), 0.0);
  Application::setTargetFrameRate(60);
  EXPECT_DOUBLE_EQ(Application::TargetFrameDuration(), 1.0 / 60);
  // At 60 frames the budget is about 16.7 ms: 10 ms of work leaves 6.7 ms, while 20 ms overruns it
  // and gives 0, not a negative wait.
  EXPECT_DOUBLE_EQ(Application::RemainingFrameTime(0.010), 1.0 / 60 - 0.010);
  EXPECT_EQ(Application::RemainingFrameTime(0.020), 0.0);
  Application::setTargetFrameRate(30);
  EXPECT_DOUBLE_EQ(Application::TargetFrameDuration(), 1.0 / 30);
  // Zero also means no target and must not turn into a division by zero.
  Application::setTargetFrameRate(0);
  EXPECT_EQ(Application::TargetFrameDuration(), 0.0);
}

TEST_F(ApplicationTest, BackButtonQuitsOnlyWhenAllowed) {
  // The return value says whether the press was consumed; by default it is not, and no quit is
  // requested.
  EXPECT_FALSE(Application::HandleBackButton());
  EXPECT_FALSE(Application::isQuitRequested());
  Application::setQuitOnBackButton(true);
  EXPECT_TRUE(Application::HandleBackButton());
  EXPECT_TRUE(Application::isQuitRequested());
  EXPECT_EQ(Application::exitCode(), 0);
}

TEST_F(ApplicationTest, QuitCarriesItsExitCodeAndSleepTimeoutIsKept) {
  Application::Quit(3);
  EXPECT_TRUE(Application::isQuitRequested());
  EXPECT_EQ(Application::exitCode(), 3);
  EXPECT_EQ(Application::sleepTimeout(), SleepTimeout::SystemSetting);
  Application::setSleepTimeout(SleepTimeout::NeverSleep);
  // The setting is compared as a plain integer, which pins NeverSleep to -1.
  EXPECT_EQ(Application::sleepTimeout(), -1);
  // Quit only records the request and its code; the application still counts as playing
  // afterwards.
  EXPECT_TRUE(Application::isPlaying());
}

}  // namespace
