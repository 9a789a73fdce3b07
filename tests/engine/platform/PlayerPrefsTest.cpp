/*
 * Tests PlayerPrefs, a static store of typed values kept in a JSON file, against real files in a
 * folder of each test's own. Reload discards what is in memory, and the file is read at the next
 * access, so tests write a file first and then trigger loading with a query. Setters change memory
 * only until Save writes the file. Much of the code covers damaged files, failed saves and
 * leftover temporaries, where the rule is that existing data on disk is never lost.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <limits>

#include <sys/resource.h>

#include "engine/core/Debug.h"
#include "engine/platform/PlayerPrefs.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/support/LeftTemporary.h"

using namespace engine;
using namespace platform_test;

namespace {

// Points XDG_CONFIG_HOME at a fresh folder, so the default settings file lies inside it and the
// user's own settings are not touched.
class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = FreshDir();
    env_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", config_.c_str());
    // The order matters: the environment must be changed before the store is told which file to
    // use and forgets its cached values.
    PlayerPrefs::UseFile("");
    PlayerPrefs::Reload();
  }
  void TearDown() override {
    // The variable is restored before the reload, so that the store drops this test's values and
    // no later access looks in this test's folder.
    env_.reset();
    PlayerPrefs::Reload();
  }
  fs::path folder() const { return config_ / "quillora"; }
  fs::path file() const { return folder() / "prefs.json"; }

  fs::path config_;
  std::unique_ptr<ScopedEnv> env_;
};

TEST_F(PlayerPrefsTest, ValuesSurviveSaveAndReloadWithTheirTypes) {
  EXPECT_EQ(PlayerPrefs::FilePath(), file().string());
  ASSERT_TRUE(PlayerPrefs::SetString("Quillora_PreviousAppVersion", "2.3.0rc12"));
  // Multi-byte UTF-8, quotes and a line break must all pass through JSON escaping unchanged.
  ASSERT_TRUE(PlayerPrefs::SetString("unicode", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 \"quoted\"\n"));
  ASSERT_TRUE(PlayerPrefs::SetString("", "empty key"));
  ASSERT_TRUE(PlayerPrefs::SetInt("Quillora_SaveDataVersion", 2));
  ASSERT_TRUE(PlayerPrefs::SetInt("min", std::numeric_limits<int>::min()));
  ASSERT_TRUE(PlayerPrefs::SetInt("max", std::numeric_limits<int>::max()));
  ASSERT_TRUE(PlayerPrefs::SetFloat("Quillora_HMDMode_LensDistortionK1", 0.257f));
  ASSERT_TRUE(PlayerPrefs::SetFloat("whole", 3.0f));  // must come back a float, not an int
  // The smallest positive float is lost if the text form has too few digits or the reader rounds
  // it to zero.
  ASSERT_TRUE(PlayerPrefs::SetFloat("tiny", std::numeric_limits<float>::denorm_min()));
  // JSON has no number for NaN or infinity, so the store needs another form for them; a plain dump
  // through the library would write null.
  ASSERT_TRUE(PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN()));
  ASSERT_TRUE(PlayerPrefs::SetFloat("inf", -std::numeric_limits<float>::infinity()));
  ASSERT_TRUE(PlayerPrefs::Save());

  PlayerPrefs::Reload();
  // Captures only the reload and the reads, which must give no warning or error for a file the
  // store wrote itself.
  LogCapture log;
  EXPECT_EQ(PlayerPrefs::GetString("Quillora_PreviousAppVersion", "0.0.0"), "2.3.0rc12");
  EXPECT_EQ(PlayerPrefs::GetString("unicode"), "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 \"quoted\"\n");
  EXPECT_EQ(PlayerPrefs::GetString(""), "empty key");
  EXPECT_EQ(PlayerPrefs::GetInt("Quillora_SaveDataVersion", 0), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(PlayerPrefs::GetInt("max"), std::numeric_limits<int>::max());
  // Compared exactly, not within a tolerance: a float must come back bit for bit even though the
  // file holds decimal text.
  EXPECT_EQ(PlayerPrefs::GetFloat("Quillora_HMDMode_LensDistortionK1"), 0.257f);
  EXPECT_EQ(PlayerPrefs::GetFloat("whole", -1.0f), 3.0f);
  // The value was saved as a float, and a whole number in the file must not turn it into an int,
  // so the int query gives its default.
  EXPECT_EQ(PlayerPrefs::GetInt("whole", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
  // NaN is not equal to itself, so EXPECT_EQ cannot be used here.
  EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
  EXPECT_EQ(PlayerPrefs::GetFloat("inf"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
}

TEST_F(PlayerPrefsTest, MissingFileIsAnEmptyStoreAndDefaultsApply) {
  EXPECT_FALSE(PlayerPrefs::HasKey("isFirstRunning"));
  EXPECT_EQ(PlayerPrefs::GetString("isFirstRunning", "Yes"), "Yes");
  EXPECT_EQ(PlayerPrefs::GetInt("Quillora_SaveDataVersion", 0), 0);
  EXPECT_EQ(PlayerPrefs::GetFloat("Quillora_HMDMode_IPD", 0.064f), 0.064f);
  EXPECT_FALSE(fs::exists(file())) << "reading must not create the file";
}

TEST_F(PlayerPrefsTest, ReadingAsAnotherTypeGivesTheDefault) {
  PlayerPrefs::SetString("s", "5");
  PlayerPrefs::SetInt("i", 5);
  PlayerPrefs::SetFloat("f", 5.0f);
  // There is no conversion between types, not even from "5" to 5 or from int to float. The default
  // is returned, and the stored value stays as it is.
  EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetFloat("s", -1.0f), -1.0f);
  EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(PlayerPrefs::GetString("f", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
  // Writing another type replaces the value and its type.
  PlayerPrefs::SetInt("s", 7);
  EXPECT_EQ(PlayerPrefs::GetString("s", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetInt("s"), 7);
}

TEST_F(PlayerPrefsTest, DeletionsArePersisted) {
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  PlayerPrefs::SetInt("c", 3);
  PlayerPrefs::Save();
  PlayerPrefs::DeleteKey("a");
  // Deleting a key that does not exist does nothing and must not disturb the save that follows.
  PlayerPrefs::DeleteKey("not there");
  PlayerPrefs::Save();
  PlayerPrefs::Reload();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_TRUE(PlayerPrefs::HasKey("b"));
  // Deleting in memory is not enough to pass: the save and reload show that the file lost its
  // entries as well.
  PlayerPrefs::DeleteAll();
  PlayerPrefs::Save();
  PlayerPrefs::Reload();
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  EXPECT_FALSE(PlayerPrefs::HasKey("c"));
}

TEST_F(PlayerPrefsTest, SavesLeaveOnlyTheSettingsFile) {
  for (int i = 0; i < 5; ++i) {
    PlayerPrefs::SetInt("counter", i);
    ASSERT_TRUE(PlayerPrefs::Save());
  }
  // A save goes through a temporary file beside the target, so after five saves none of them may
  // remain.
  EXPECT_EQ(ListNames(folder()), std::vector<std::string>{"prefs.json"});
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("counter"), 4);
}

TEST_F(PlayerPrefsTest, InvalidUtf8IsRefusedAndDoesNotBreakSaving) {
  LogCapture log;
  // The byte C3 opens a two-byte sequence, but "(" is not a continuation byte. Refusing it in the
  // setter matters because the JSON library throws when it dumps invalid UTF-8, and one bad value
  // would then block each later save.
  EXPECT_FALSE(PlayerPrefs::SetString("key", "bad \xC3("));
  // Keys go into the same file and are checked like values.
  EXPECT_FALSE(PlayerPrefs::SetInt("\xFF", 1));
  // These bytes encode the surrogate U+D800, which UTF-8 does not allow although the byte pattern
  // looks well formed.
  EXPECT_FALSE(PlayerPrefs::SetString("surrogate", "\xED\xA0\x80"));
  EXPECT_EQ(log.Count(LogLevel::Error), 3u);
  EXPECT_FALSE(PlayerPrefs::HasKey("key"));
  PlayerPrefs::SetString("good", "ok");
  EXPECT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetString("good"), "ok");
}

// Files that are not a settings store: each is kept aside, reported, and the store starts empty.
struct CorruptCase {
  const char* name;
  std::string text;
};

// The cases run from text that is not JSON, through a wrong outer structure, to single entries
// that do not fit their type. 2147483648 is one more than the largest int, and 1e300 is beyond the
// range of a float. Where an entry is at fault it is the only one, "a", so nothing readable is
// left and the store starts empty.
const CorruptCase kCorrupt[] = {
    {"empty", ""},
    {"garbage", "\x01\x02 not json"},
    {"truncated", R"({"format":1,"values":{"a":{"type":"int","value":1}},"b":{"type":"str)"},
    {"top_level_array", R"([1,2,3])"},
    {"deep_nesting", std::string(100000, '[') + std::string(100000, ']')},
    {"missing_format", R"({"values":{}})"},
    {"future_format", R"({"format":2,"values":{}})"},
    {"values_not_object", R"({"format":1,"values":[]})"},
    {"unexpected_field", R"({"format":1,"values":{},"extra":true})"},
    {"entry_not_record", R"({"format":1,"values":{"a":5}})"},
    {"entry_without_value", R"({"format":1,"values":{"a":{"type":"int"}}})"},
    {"entry_extra_field", R"({"format":1,"values":{"a":{"type":"int","value":1,"x":0}}})"},
    {"unknown_type", R"({"format":1,"values":{"a":{"type":"bool","value":true}}})"},
    {"int_as_string", R"({"format":1,"values":{"a":{"type":"int","value":"1"}}})"},
    {"int_as_fraction", R"({"format":1,"values":{"a":{"type":"int","value":1.5}}})"},
    {"int_too_large", R"({"format":1,"values":{"a":{"type":"int","value":2147483648}}})"},
    {"float_too_large", R"({"format":1,"values":{"a":{"type":"float","value":1e300}}})"},
    {"float_bad_word", R"({"format":1,"values":{"a":{"type":"float","value":"nan"}}})"},
    {"string_as_number", R"({"format":1,"values":{"a":{"type":"string","value":3}}})"},
    {"invalid_utf8", "{\"format\":1,\"values\":{\"a\":{\"type\":\"string\",\"value\":\"\xC3(\"}}}"},
};

// Inherits the fixture's folder handling and adds the parameter, so each case runs with its own
// folder.
class PlayerPrefsCorruptTest : public PlayerPrefsTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(PlayerPrefsCorruptTest, IsMovedAsideLoggedAndTheStoreStartsEmpty) {
  const std::string text = GetParam().text;
  // Written after SetUp's reload and still found, because the file is not read until the HasKey
  // call below.
  WriteText(file(), text);
  LogCapture log;
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  // One report per damaged file, however many queries follow the load.
  EXPECT_EQ(log.Count(LogLevel::Warning, "corrupt"), 1u);
  EXPECT_TRUE(log.Contains("prefs.json.corrupt-1"));
  EXPECT_FALSE(fs::exists(file()));
  // The file is moved, not rewritten: the copy must match byte for byte so that its content can
  // still be recovered by hand.
  EXPECT_EQ(ReadText(folder() / "prefs.json.corrupt-1"), text);

  // The fresh store saves normally and the kept copy stays untouched.
  PlayerPrefs::SetInt("a", 9);
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 9);
  // The new save and reload must not create over, or clean up, the copy kept aside.
  EXPECT_EQ(ReadText(folder() / "prefs.json.corrupt-1"), text);
}

INSTANTIATE_TEST_SUITE_P(Files, PlayerPrefsCorruptTest, ::testing::ValuesIn(kCorrupt),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerPrefsTest, AnEarlierCorruptCopyIsNeverOverwritten) {
  // Numbers 1 and 2 are taken, so the damaged file must go to corrupt-3. The contents differ so
  // that any overwriting would show.
  WriteText(folder() / "prefs.json.corrupt-1", "first");
  WriteText(folder() / "prefs.json.corrupt-2", "second");
  WriteText(file(), "third {");
  LogCapture log;
  PlayerPrefs::Reload();
  // This query triggers the load; the key itself does not matter.
  EXPECT_FALSE(PlayerPrefs::HasKey("x"));
  EXPECT_EQ(ReadText(folder() / "prefs.json.corrupt-1"), "first");
  EXPECT_EQ(ReadText(folder() / "prefs.json.corrupt-2"), "second");
  EXPECT_EQ(ReadText(folder() / "prefs.json.corrupt-3"), "third {");
  EXPECT_TRUE(log.Contains("prefs.json.corrupt-3"));
}

TEST_F(PlayerPrefsTest, AFailedSaveIsLoggedAndKeepsThePreviousFile) {
  PlayerPrefs::SetString("keep", "old");
  ASSERT_TRUE(PlayerPrefs::Save());
  // The whole file is kept as text, to show later that the failed save did not change a byte of
  // it.
  const std::string before = ReadText(file());

  // A file-size limit makes the write fail also for root; the signal it raises is ignored.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit oldLimit{};
  ::getrlimit(RLIMIT_FSIZE, &oldLimit);
  // Only the soft limit is lowered. The hard limit stays, so an ordinary user can raise the soft
  // one again afterwards.
  rlimit small = oldLimit;
  small.rlim_cur = 64;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // 4096 characters cannot fit in the 64 bytes allowed, so the write must fail partway.
  PlayerPrefs::SetString("keep", std::string(4096, 'n'));
  LogCapture log;
  // The result is stored and checked only after the limit and the handler are restored, since they
  // apply to the whole process and would also hit files written by the test runner.
  bool saved = PlayerPrefs::Save();
  ::setrlimit(RLIMIT_FSIZE, &oldLimit);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(log.Count(LogLevel::Error, "save"), 1u);
  EXPECT_EQ(ReadText(file()), before);
  EXPECT_EQ(ListNames(folder()), std::vector<std::string>{"prefs.json"}) << "the temp file must be removed";
  // The failed save leaves the new value in memory only; reloading drops it and the old one comes
  // back from disk.
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetString("keep"), "old");
}

TEST_F(PlayerPrefsTest, AnUnreadableStoreIsNeverSavedOver) {
  // A folder where the file should be: it cannot be read, and saving must not replace it.
  fs::create_directories(file() / "inner");
  LogCapture log;
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  // An error and not a corruption warning: the content is unknown, so there is nothing to judge or
  // move aside.
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  PlayerPrefs::SetInt("a", 1);
  // Once loading has failed, Save refuses, because the store in memory does not reflect what is on
  // disk.
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_TRUE(fs::is_directory(file() / "inner"));
}

TEST_F(PlayerPrefsTest, AnotherFileCanBeUsed) {
  fs::path other = config_ / "elsewhere" / "settings.json";
  PlayerPrefs::UseFile(other.string());
  // The target's folder does not exist yet, so the save has to create it.
  PlayerPrefs::SetInt("a", 4);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_TRUE(fs::exists(other));
  EXPECT_FALSE(fs::exists(file()));
  PlayerPrefs::UseFile("");
  // The value belongs to the other file and must not carry over when the store switches back.
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}

}  // namespace

namespace {

TEST_F(PlayerPrefsTest, OneUnreadableValueKeepsTheReadableOnes) {
  fs::create_directories(folder());
  // Entries "a" and "d" cannot be read, "b" and "c" can. The outer structure is valid, so the load
  // skips the bad entries one by one instead of giving up the file.
  const std::string text = R"({"format":1,"values":{"a":{"type":"int","value":"1"},"b":{"type":"int","value":2},)"
                           R"("c":{"type":"string","value":"kept"},"d":{"type":"bool","value":true}}})";
  WriteText(file(), text);
  LogCapture log;
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
  EXPECT_EQ(PlayerPrefs::GetString("c"), "kept");
  EXPECT_FALSE(PlayerPrefs::HasKey("d"));
  // A single warning covers the file, giving the count of bad values and, as checked next, the
  // reason for each by key.
  EXPECT_EQ(log.Count(LogLevel::Warning, "corrupt in 2 of its values"), 1u);
  EXPECT_TRUE(log.Contains("\"a\": not an int"));
  // The whole file stays aside, so the unreadable values survive the next save.
  EXPECT_EQ(ReadText(folder() / "prefs.json.corrupt-1"), text);
  // The new file holds only the readable values; the others live on in the copy kept aside.
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
}

TEST_F(PlayerPrefsTest, TemporariesOfKilledSavesAreRemovedAtLoad) {
  fs::create_directories(folder());
  WriteText(file(), R"({"format":1,"values":{"a":{"type":"int","value":1}}})");
  WriteLeftTemporary(folder() / "prefs.json.tmp-Ab12Cd", "a whole copy");
  WriteLeftTemporary(folder() / "prefs.json.tmp-zz99zz", "{\"format\":");
  // Written as an ordinary file, unlike the two above, so it stands for a save still running. Its
  // name has the same pattern, which shows that the name alone must not decide the removal.
  WriteText(folder() / "prefs.json.tmp-Nw33Nw", "another instance's save in flight");
  // Belongs to another settings file in the same folder, so the cleanup must match the full file
  // name before the suffix.
  WriteLeftTemporary(folder() / "other.json.tmp-Ab12Cd", "not ours to judge");
  // This first read loads the file and removes the leftovers on the way; the checks below depend
  // on it.
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
  EXPECT_FALSE(fs::exists(folder() / "prefs.json.tmp-Ab12Cd"));
  EXPECT_FALSE(fs::exists(folder() / "prefs.json.tmp-zz99zz"));
  EXPECT_TRUE(fs::exists(folder() / "other.json.tmp-Ab12Cd"));
  EXPECT_TRUE(fs::exists(folder() / "prefs.json.tmp-Nw33Nw"));
}

}  // namespace
