/*
 * Covers small general helpers: piping a value through a callable, dictionary lookup with a
 * default, taking the first element, reading JSON values and wrapping angles. The tests are
 * independent and need no fixture, because the helpers work on their arguments alone. Most of the
 * checks concern edges, such as missing keys, empty containers, null tokens and angles at the ends
 * of the range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/common/ZanthMerlis/DictionaryExtentions.h"
#include "src/common/ZanthMerlis/IEnumerableExtention.h"
#include "src/common/ZanthMerlis/JTokenExtensions.h"
#include "src/common/ZanthMerlis/PipeCS.h"
#include "src/common/ZanthMerlis/floatEx.h"

namespace {

using namespace ZanthMerlis;

TEST(PipeCS, PassesTheValueFirstAndTheParametersInOrder) {
  auto join = [](std::string s, const std::string& a, const std::string& b, const std::string& c) {
    return s + a + b + c;
  };
  EXPECT_EQ(PipeCS::Pipe(std::string("x"), join, "1", "2", "3"), "x123");
  EXPECT_EQ(PipeCS::Pipe(
                10, [](int v, int d) { return v - d; }, 3),
            7);
  // The result depends on argument order: 10 * 2 - 1 is 19, while swapped parameters would give 10
  // * 1 - 2 = 8.
  EXPECT_EQ(PipeCS::Pipe(
                10, [](int v, int a, int b) { return v * a - b; }, 2, 1),
            19);
  // A pointer to a member function works as well, with the piped value as its object. Exceptions
  // from the callable reach the caller unchanged.
  EXPECT_EQ(PipeCS::Pipe(std::string("abc"), &std::string::size), 3u);
  EXPECT_THROW(PipeCS::Pipe(1, [](int) -> int { throw std::runtime_error("boom"); }), std::runtime_error);
}

TEST(DictionaryExtentions, MissingKeyGivesTheDefaultAndInsertsNothing) {
  std::map<int, float> numbers = {{1, 2.5f}};
  EXPECT_EQ(DictionaryExtentions::GetOrDefault(numbers, 1), 2.5f);
  EXPECT_EQ(DictionaryExtentions::GetOrDefault(numbers, 2), 0.0f);
  // The size shows that the lookup did not insert the missing key, as operator[] on a map would
  // have.
  EXPECT_EQ(numbers.size(), 1u);

  auto shared = std::make_shared<int>(4);
  std::unordered_map<std::string, std::shared_ptr<int>> refs = {{"a", shared}};
  EXPECT_EQ(DictionaryExtentions::GetOrDefault(refs, std::string("a")), shared);
  EXPECT_EQ(DictionaryExtentions::GetOrDefault(refs, std::string("b")), nullptr);
  EXPECT_EQ(refs.size(), 1u);
}

TEST(IEnumerableExtention, FirstElementOrThrowOnEmpty) {
  // A second element is no error: the first is returned and the rest ignored. Only an empty
  // container throws.
  EXPECT_EQ(IEnumerableExtention::asSingle(std::list<int>{7, 8}), 7);
  std::vector<std::string> names = {"only"};
  EXPECT_EQ(IEnumerableExtention::asSingle(names), "only");
  EXPECT_THROW(IEnumerableExtention::asSingle(std::vector<int>{}), std::out_of_range);
}

TEST(JTokenExtensions, ConvertsWithTheLibraryRulesAndNullStringIsFalse) {
  const auto doc = nlohmann::json::parse(R"({"w": 0.25, "i": 3, "b": true, "s": "model.glb", "n": null, "o": {}})");
  // Starts at a value that no conversion below produces, so a call that fails to write is noticed.
  float f = -1;
  EXPECT_TRUE(JTokenExtensions::TryGetValue(doc["w"], f));
  EXPECT_FLOAT_EQ(f, 0.25f);
  EXPECT_TRUE(JTokenExtensions::TryGetValue(doc["i"], f));
  EXPECT_FLOAT_EQ(f, 3.0f);
  // A boolean converts to a number, true giving 1.0, whereas the string and null tokens further
  // down throw.
  EXPECT_TRUE(JTokenExtensions::TryGetValue(doc["b"], f));
  EXPECT_FLOAT_EQ(f, 1.0f);

  std::string s = "old";
  EXPECT_TRUE(JTokenExtensions::TryGetValue(doc, "s", s));
  EXPECT_EQ(s, "model.glb");
  // For a string target null is a soft failure: the call returns false and clears the text left by
  // the previous read.
  EXPECT_FALSE(JTokenExtensions::TryGetValue(doc["n"], s));
  EXPECT_EQ(s, "");

  // Not convertible, null into a number, or missing: the call fails.
  EXPECT_THROW(JTokenExtensions::TryGetValue(doc["s"], f), nlohmann::json::type_error);
  EXPECT_THROW(JTokenExtensions::TryGetValue(doc["o"], s), nlohmann::json::type_error);
  EXPECT_THROW(JTokenExtensions::TryGetValue(doc["n"], f), nlohmann::json::type_error);
  // A missing key raises out_of_range, so callers can tell it from a value of the wrong type.
  EXPECT_THROW(JTokenExtensions::TryGetValue(doc, "missing", f), nlohmann::json::out_of_range);
}

TEST(FloatEx, NormalizeAngleWrapsIntoMinusPiToPi) {
  constexpr float pi = 3.1415927f;
  struct Case {
    float in, out;
  };
  // Whole turns of 2 pi are removed: 1.5 pi becomes -0.5 pi, and 7 pi less four turns is -pi. For
  // 100 it takes 16 turns, 32 pi or about 100.53, leaving about -0.53. An input of exactly pi maps
  // to the lower end.
  const Case cases[] = {
      {0.0f, 0.0f},      {pi, -pi},        {-pi, -pi},   {1.5f * pi, -0.5f * pi},      {-1.5f * pi, 0.5f * pi},
      {2.0f * pi, 0.0f}, {7.0f * pi, -pi}, {0.5f, 0.5f}, {-100.0f, -100.0f + 32 * pi}, {100.0f, 100.0f - 32 * pi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const float r = util::floatEx::NormalizeAngle(c.in);
    // Multiples of pi are rounded in float, so the value gets a tolerance, while the range limits
    // are checked exactly.
    EXPECT_NEAR(r, c.out, 1e-4f);
    EXPECT_GE(r, -pi);
    EXPECT_LE(r, pi);
  }
}

}  // namespace
