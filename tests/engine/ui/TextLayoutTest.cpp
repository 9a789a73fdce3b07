#include "UITestSupport.h"

#include "engine/ui/Font.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"

namespace engine::test {

class TextLayoutTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    font = Font::Default();
    ASSERT_TRUE(font) << "DejaVu Sans / VL Gothic missing";
  }
  TextGenerationSettings Settings(float width, int size = 20) {
    TextGenerationSettings s;
    s.font = font;
    s.fontSize = size;
    s.generationExtents = {width, 0};
    return s;
  }
  // The visible lines as strings.
  std::vector<std::u32string> Lines(const std::string& text, float width, int size = 20) {
    TextGenerator g;
    g.Populate(text, Settings(width, size));
    std::u32string plain = DecodeUtf8(text);
    std::vector<std::u32string> out;
    for (int i = 0; i < g.lineCount(); ++i) {
      int b = g.lines()[i].startCharIdx;
      int e = i + 1 < g.lineCount() ? g.lines()[i + 1].startCharIdx : static_cast<int>(plain.size());
      std::u32string l = plain.substr(b, e - b);
      while (!l.empty() && (l.back() == U' ' || l.back() == U'\n')) l.pop_back();
      out.push_back(l);
    }
    return out;
  }
  float Width(const std::string& text, int size = 20) {
    TextGenerator g;
    return g.GetPreferredWidth(text, Settings(0, size));
  }
  std::shared_ptr<Font> font;
};

TEST_F(TextLayoutTest, FallbackAndMetrics) {
  EXPECT_TRUE(font->HasCharacter(U'A'));
  EXPECT_TRUE(font->HasCharacter(U'あ'));  // from VL Gothic
  EXPECT_TRUE(font->HasCharacter(U'漢'));
  EXPECT_GT(font->Advance(U'あ', 20, false), 15.0f);
  EXPECT_NEAR(Width("ab"), font->Advance(U'a', 20, false) + font->Advance(U'b', 20, false), 1e-4f);
  // Metrics scale with the size.
  EXPECT_NEAR(Width("Hello world", 40), 2 * Width("Hello world", 20), 1.0f);
  EXPECT_GT(font->LineHeight(20), 20.0f);
}

TEST_F(TextLayoutTest, RichTextTags) {
  float plain = Width("Hello");
  EXPECT_NEAR(Width("<b>Hello</b>"), Width("Hello", 20) + (Width("<b>Hello</b>") - plain), 1e-3f);
  EXPECT_GT(Width("<b>Hello</b>"), plain);
  EXPECT_NEAR(Width("<size=40>Hello</size>"), Width("Hello", 40), 1e-3f);
  EXPECT_NEAR(Width("<color=#ff0000>Hello</color>"), plain, 1e-3f);
  EXPECT_NEAR(Width("<color=\"green\">Hello</color>"), plain, 1e-3f);
  // Unknown or broken tags are text.
  EXPECT_NEAR(Width("<u>Hello"), Width("u") + Width("<>") + plain, 1.0f);
  EXPECT_GT(Width("<color=nocolor>Hello</color>"), plain);
  EXPECT_GT(Width("</b>Hello"), plain);

  TextGenerationSettings s = Settings(0);
  s.richText = false;
  TextGenerator g;
  EXPECT_GT(g.GetPreferredWidth("<b>Hello</b>", s), Width("<b>Hello</b>"));
  // A size tag makes its line taller.
  TextGenerator a, b;
  EXPECT_GT(b.GetPreferredHeight("x<size=40>y</size>", Settings(0)), a.GetPreferredHeight("xy", Settings(0)));
}

TEST_F(TextLayoutTest, WrapsAtBlanksNeverAtNoBreakSpace) {
  float w = Width("aaa bbb") + 1;
  EXPECT_EQ(Lines("aaa bbb ccc", w), (std::vector<std::u32string>{U"aaa bbb", U"ccc"}));
  EXPECT_EQ(Lines("aaa bbb\u00A0ccc", w), (std::vector<std::u32string>{U"aaa", U"bbb\u00A0ccc"}));
  // A word longer than the line breaks inside it; explicit breaks always break.
  float narrow = Width("aaa") + 1;
  auto lines = Lines("abcdefgh", narrow);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 3u);
  EXPECT_EQ(Lines("a\nb", 1000), (std::vector<std::u32string>{U"a", U"b"}));
  // A no-break space glues a following Japanese name too.
  float jw = Width("[Model]\u00A0テスト") - 1;
  auto jp = Lines("[Model]\u00A0テスト", jw);
  ASSERT_GE(jp.size(), 2u);
  EXPECT_NE(jp[0], U"[Model]\u00A0");
  EXPECT_NE(jp[0], U"[Model]");
}

TEST_F(TextLayoutTest, JapaneseBreaksBetweenCharacters) {
  float ch = font->Advance(U'こ', 20, false);
  EXPECT_EQ(Lines("こんにちは世界", ch * 3 + 0.5f), (std::vector<std::u32string>{U"こんに", U"ちは世", U"界"}));
  // A closing mark does not start a line: the character before it moves down with it.
  auto lines = Lines("あいう。えお", ch * 3 + 0.5f);
  for (const auto& l : lines) EXPECT_NE(l.front(), U'。');
  EXPECT_EQ(lines[0], U"あい");
  // Latin words inside Japanese still stay whole.
  auto mixed = Lines("日本語abc", ch * 4 + 0.5f);
  EXPECT_EQ(mixed.back(), U"abc");
}

TEST_F(TextLayoutTest, TextElementSizesAndLineCount) {
  RectTransform* r = Child(root, "t", {200, 50});
  auto* t = r->gameObject()->AddComponent<Text>();
  t->setFontSize(20);
  t->setText("one two three four five six");
  float full = Width("one two three four five six");
  EXPECT_NEAR(t->preferredWidth(), full, 1e-3f);
  int lines = t->GetLineCount(full / 2);
  EXPECT_GE(lines, 2);
  EXPECT_EQ(t->GetLineCount(full + 1), 1);
  EXPECT_NEAR(t->preferredHeight(), font->LineHeight(20) * t->GetLineCount(200), 1e-3f);
  t->setLineSpacing(2);
  EXPECT_NEAR(t->preferredHeight(), 2 * font->LineHeight(20) * t->GetLineCount(200), 1e-3f);

  // In a row that controls sizes, the text gets its preferred width.
  RectTransform* row = Child(root, "row", {1000, 40});
  row->gameObject()->AddComponent<HorizontalLayoutGroup>()->setChildForceExpandWidth(false);
  RectTransform* label = Child(row, "label");
  auto* lt = label->gameObject()->AddComponent<Text>();
  lt->setText("Label");
  PlayerLoop::Step(1);
  EXPECT_NEAR(label->rect().width, lt->preferredWidth(), 1e-3f);
  // Changing the text re-lays the row at the next layout step.
  lt->setText("A longer label");
  PlayerLoop::Step(1);
  EXPECT_NEAR(label->rect().width, lt->preferredWidth(), 1e-3f);

  // Truncation drops lines that do not fit the height.
  TextGenerationSettings s = Settings(Width("aaa") + 1);
  s.generationExtents.y = font->LineHeight(20) * 2 + 1;
  TextGenerator g;
  g.Populate("aaa aaa aaa aaa", s);
  EXPECT_EQ(g.lineCount(), 2);
  s.verticalOverflow = VerticalWrapMode::Overflow;
  g.Populate("aaa aaa aaa aaa", s);
  EXPECT_EQ(g.lineCount(), 4);
}

}  // namespace engine::test

namespace engine::test {

// Names from outside may carry any size tag; the raster size stays bounded.
TEST_F(TextLayoutTest, HugeSizeTagsAreBounded) {
  TextGenerator g;
  float w = g.GetPreferredWidth("<size=9999>W</size>", Settings(0));
  EXPECT_GT(w, 100);
  EXPECT_LE(w, font->Advance(U'W', 1000, false) + 1e-3f);
}

}  // namespace engine::test
