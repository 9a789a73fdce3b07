/*
 * Checks the text-fitting helpers against real layout: a helper proposes a font size or a
 * shortened string, and Lines lays that proposal out again to count its lines. The size and prefix
 * checks are two-sided, so a proposal has to fit while the next larger one must not. The steps of
 * a test share one Text element and change its string and size in place, so their order matters.
 * GetOmittedString is also compared with a brute-force search, and GetParamText with a fixed list
 * of fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/common/ZanthMerlis/ZanthUtilsTextFitting.h"

using engine::Text;
using ZanthMerlis::ZanthUtilsTextFitting;

namespace {

class TextFittingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerLoop::Reset();
    engine::Screen::SetSize(800, 600);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with text still
    // null.
    ASSERT_TRUE(engine::Font::Default());
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* go = engine::GameObject::Create("text", canvas->transform());
    engine::RectTransform::Ensure(go)->setSizeDelta({300, 40});
    text = go->AddComponent<Text>();
    text->setFontSize(24);
  }
  void TearDown() override {
    engine::PlayerLoop::Reset();
    engine::Screen::Reset();
  }
  // Counts the lines s wraps into without touching the element, since settings is a local copy.
  // Wrapping and a scale of 1 are set here so that the count follows from the width and size
  // passed in.
  int Lines(const std::string& s, float width, int size) {
    auto settings = text->GetGenerationSettings({width, 0});
    settings.fontSize = size;
    settings.scaleFactor = 1;
    settings.horizontalOverflow = engine::HorizontalWrapMode::Wrap;
    engine::TextGenerator g;
    g.Populate(s, settings);
    return g.lineCount();
  }
  Text* text = nullptr;
};

TEST_F(TextFittingTest, CalculateFontSizeFindsTheLargestSizeThatFits) {
  text->setText("The quick brown fox jumps over the lazy dog");
  int width = 200;
  int size = ZanthUtilsTextFitting::CalculateFontSize(text, width, 2);
  // Shows that the text had to shrink; at 24 the two checks below could pass without any search
  // having taken place.
  EXPECT_LT(size, 24);
  EXPECT_LE(Lines(text->text(), width, size), 2);
  EXPECT_GT(Lines(text->text(), width, size + 1), 2);
  EXPECT_EQ(text->fontSize(), 24);  // the caller assigns the result

  // Already fitting: the element's own size.
  text->setText("Short");
  EXPECT_EQ(ZanthUtilsTextFitting::CalculateFontSize(text, width, 1), 24);
  // Cannot fit even at 1: 1.
  text->setText(std::string(400, 'W') + " " + std::string(400, 'W'));
  EXPECT_EQ(ZanthUtilsTextFitting::CalculateFontSize(text, 30, 1), 1);
  // A starting size of 1 or 0 comes back unchanged.
  for (int start : {1, 0}) {
    text->setFontSize(start);
    EXPECT_EQ(ZanthUtilsTextFitting::CalculateFontSize(text, 5, 1), start);
  }
  // Given settings: their extents and size are used, the width argument is not.
  text->setFontSize(24);
  text->setText("The quick brown fox jumps over the lazy dog");
  // An extent of 2000 holds the sentence on one line at size 30, while a width of 10 could not.
  // Getting 30 back therefore shows that neither the 10 nor the element's own 24 was used.
  auto settings = text->GetGenerationSettings({2000, 0});
  settings.fontSize = 30;
  EXPECT_EQ(ZanthUtilsTextFitting::CalculateFontSize(text, 10, 1, settings), 30);
  EXPECT_THROW(ZanthUtilsTextFitting::CalculateFontSize(nullptr, 10, 1), std::invalid_argument);
}

TEST_F(TextFittingTest, JapaneseNameWithNoBreakSpacesFitsTwoLines) {
  // The popup's character line: spaces turned into no-break spaces, so only CJK breaks remain.
  text->setText("キャラクター\u00A0名前\u00A0テスト");
  // The size + 1 check needs a text that is at its limit: if 24 fitted with room to spare, 24
  // would come back and 25 might still take two lines.
  int size = ZanthUtilsTextFitting::CalculateFontSize(text, 150, 2);
  EXPECT_LE(Lines(text->text(), 150, size), 2);
  EXPECT_GT(Lines(text->text(), 150, size + 1), 2);
}

TEST_F(TextFittingTest, GetOmittedStringKeepsTheLongestFittingPrefix) {
  text->setText("Model");
  EXPECT_EQ(ZanthUtilsTextFitting::GetOmittedString(text, 300), "Model");
  std::string longName = "A rather long model name that cannot fit";
  std::string shown = ZanthUtilsTextFitting::GetOmittedString(text, 150, longName);
  // size() - 3 is unsigned and would wrap around for a shorter string. Asking for more than 3 also
  // rules out a bare "..." here.
  ASSERT_GT(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  std::string prefix = shown.substr(0, shown.size() - 3);
  EXPECT_EQ(longName.substr(0, prefix.size()), prefix);
  EXPECT_EQ(Lines(shown, 150, 24), 1);
  // The name is ASCII, so one more byte is one more character, and with it the dotted text must
  // spill onto a second line.
  EXPECT_GT(Lines(longName.substr(0, prefix.size() + 1) + "...", 150, 24), 1);
  EXPECT_EQ(text->text(), "Model");  // unchanged

  // Japanese: cut between characters; characters outside the BMP count two units.
  std::string jp = "とても長いモデルの名前です";
  std::string jshown = ZanthUtilsTextFitting::GetOmittedString(text, 120, jp);
  EXPECT_EQ(jshown.substr(jshown.size() - 3), "...");
  // A starts-with test: with position 0 as the limit, rfind matches at 0 or returns npos.
  EXPECT_EQ(jp.rfind(jshown.substr(0, jshown.size() - 3), 0), 0u);
  std::string wide = "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600";
  std::string wshown = ZanthUtilsTextFitting::GetOmittedString(text, 80, wide);
  EXPECT_EQ(engine::DecodeUtf8(wshown).back(), U'.');
  // Nothing fits: "...".
  EXPECT_EQ(ZanthUtilsTextFitting::GetOmittedString(text, 1, longName), "...");
}

// The shortened text is the one trying every length from the full one down to 1 finds, for texts that cut
// between words, inside words, between CJK characters, inside surrogate pairs, at a line break and for ones that
// fit only as "..." or not at all.
TEST_F(TextFittingTest, GetOmittedStringMatchesTryingEveryLength) {
  auto everyLength = [&](const std::string& full, float width) -> std::string {
    if (Lines(full, width, 24) == 1) return full;
    std::u32string cps = engine::DecodeUtf8(full);
    // Maps a count of code points to UTF-16 units. An emoji followed by "a" gives {0, 2, 3}, so a
    // cut at length 1 falls inside the surrogate pair and the whole emoji is dropped.
    std::vector<size_t> unitsBefore(cps.size() + 1, 0);
    for (size_t i = 0; i < cps.size(); ++i) unitsBefore[i + 1] = unitsBefore[i] + (cps[i] > 0xFFFF ? 2 : 1);
    // As length falls, chars can only fall too, so it carries over from one length to the next.
    size_t chars = cps.size();
    // Stops before length 0, where no characters are left and the bare dots are the answer even if
    // they do not fit.
    for (size_t length = unitsBefore.back(); length >= 1; --length) {
      while (chars > 0 && unitsBefore[chars] > length) --chars;
      std::string candidate = engine::EncodeUtf8(cps.substr(0, chars) + U"...");
      if (Lines(candidate, width, 24) == 1) return candidate;
    }
    return "...";
  };
  std::string longTitle;
  for (int i = 0; i < 60; ++i) longTitle += "word" + std::to_string(i) + " ";
  const struct {
    std::string text;
    float width;
  } cases[] = {
      {"A rather long model name that cannot fit", 150},
      {"A rather long model name that cannot fit", 151},
      {"Averylongsinglewordwithoutanyblanksatall", 200},
      {"とても長いモデルの名前です、まだ続きます", 120},
      {"\U0001F600a\U0001F600b\U0001F600c\U0001F600d\U0001F600e\U0001F600", 90},
      {"first line\nsecond line", 290},
      {"ab", 1},
      {"Model name", 40},
      {longTitle, 280},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZanthUtilsTextFitting::GetOmittedString(text, c.width, c.text), everyLength(c.text, c.width))
        << c.text << " at " << c.width;
}

TEST_F(TextFittingTest, GetParamTextListsEveryFieldInOrder) {
  auto s = text->GetGenerationSettings({300, 0});
  std::string p = ZanthUtilsTextFitting::GetParamText(s);
  // Entries that end after the colon check the field's name and place; the others pin its value as
  // well.
  const char* order[] = {"font: ",
                         "pivot: ",
                         "generationExtents: ",
                         "horizontalOverflow: Wrap",
                         "verticalOverflow: Truncate",
                         "updateBounds: False",
                         "resizeTextMaxSize: ",
                         "resizeTextMinSize: ",
                         "generateOutOfBounds: ",
                         "resizeTextForBestFit: False",
                         "textAnchor: UpperLeft",
                         "fontStyle: Normal",
                         "scaleFactor: 1",
                         "richText: True",
                         "lineSpacing: 1",
                         "fontSize: 24",
                         "color: RGBA(1.000, 1.000, 1.000, 1.000)",
                         "alignByGeometry: False"};
  // Each field starts a line, after the one before it.
  std::string lines = "\n" + p;
  size_t at = 0;
  for (const char* field : order) {
    size_t found = lines.find(std::string("\n") + field, at);
    ASSERT_NE(found, std::string::npos) << field;
    // Moves past the newline just matched, so the next field has to be found on a later line and a
    // swapped pair ends in npos.
    at = found + 1;
  }
  EXPECT_NE(p.find("generationExtents: (300.00, 0.00)"), std::string::npos);
}

}  // namespace
