/*
 * Checks that JsonReader parses like nlohmann::json but refuses input nested beyond a limit, 64
 * levels unless the caller passes another. Parse reports a refusal by throwing parse_error;
 * TryParse returns a discarded value and tells through a flag whether depth was the cause.
 */
#include "engine/platform/JsonReader.h"

#include <gtest/gtest.h>

#include <string>

using engine::JsonReader;

namespace {

// Wraps inner in depth levels of arrays or objects: Nested(2, '{', '}') gives {"a":{"a":0}}.
std::string Nested(int depth, char open, char close, const std::string& inner = "0") {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open == '{' ? std::string("{\"a\":") : std::string(1, open);
  s += inner;
  s += std::string(static_cast<size_t>(depth), close);
  return s;
}

}  // namespace

TEST(JsonReaderTest, RefusesDeepNestingWhileParsing) {
  struct Case {
    std::string text;
    bool ok;
  };
  // 64 and 65 sit on either side of the limit, for arrays and objects alike.
  const Case cases[] = {
      {Nested(64, '[', ']'), true},
      {Nested(64, '{', '}'), true},
      {Nested(65, '[', ']'), false},
      {Nested(65, '{', '}'), false},
      // Deep enough to overflow the stack of a recursive copy or reader; refused without building it.
      {Nested(200000, '[', ']'), false},
      {Nested(100000, '{', '}'), false},
      {"[" + Nested(70, '[', ']'), false},  // also when cut short
  };
  for (const auto& c : cases) {
    if (c.ok) {
      const nlohmann::json j = JsonReader::Parse(c.text);
      EXPECT_FALSE(j.is_discarded());
      continue;
    }
    try {
      (void)JsonReader::Parse(c.text);
      ADD_FAILURE() << "accepted " << c.text.size() << " bytes";
    } catch (const nlohmann::json::parse_error& e) {
      EXPECT_NE(std::string(e.what()).find("nested deeper than 64 levels"), std::string::npos) << e.what();
    }
    bool tooDeep = false;
    EXPECT_TRUE(JsonReader::TryParse(c.text, &tooDeep).is_discarded());
    EXPECT_TRUE(tooDeep);
  }
}

TEST(JsonReaderTest, ParsesAsTheLibraryDoes) {
  // The last number is the largest unsigned 64-bit value, which a signed or floating-point path
  // would not keep exactly.
  const std::string text = R"({"a":[1,-2,3.5,"x",true,null,{"b":{}}],"c":18446744073709551615})";
  EXPECT_EQ(JsonReader::Parse(text), nlohmann::json::parse(text));
  // Depth 3 under a limit of 3 is still accepted.
  EXPECT_EQ(JsonReader::Parse(Nested(3, '[', ']'), 3), nlohmann::json::parse("[[[0]]]"));
  EXPECT_THROW((void)JsonReader::Parse("{\"a\":"), nlohmann::json::parse_error);
  EXPECT_THROW((void)JsonReader::Parse("[1] trailing"), nlohmann::json::parse_error);
  // Starts as true to show that TryParse clears the flag when the error is not about depth.
  bool tooDeep = true;
  EXPECT_TRUE(JsonReader::TryParse("", &tooDeep).is_discarded());
  EXPECT_FALSE(tooDeep);
}
