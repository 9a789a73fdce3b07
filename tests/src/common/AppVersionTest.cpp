/*
 * Pins down the version type: which texts parse, how they are written back, how two versions
 * compare and when they are equal. Tables of cases drive the parse and order tests, and
 * SCOPED_TRACE adds the failing text to the message. Order and equality have to agree, since every
 * pair is run through CompareTo and all six operators. Hashing is held to the same equality, so
 * versions can serve as keys in a set.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "src/common/AppVersion.h"
#include "src/common/AppVersionEx.h"

using namespace quillora;

namespace {

// Empty optionals mean the part was not written, which differs from a written zero: "RC0" has
// extension revision 0, "2.2.2b" has none.
struct ParseCase {
  const char* text;
  int major, minor, rev;
  std::optional<std::string> ext;
  std::optional<int> extRev;
};

TEST(AppVersionParse, AcceptsTheThreeNumbersAndOptionalLettersAndNumber) {
  // "2.3.0rc12" splits into 2, 3, 0, "rc" and 12. Leading zeros are read as decimal, so "007" is
  // 7, and 2147483647 is the largest value a 32-bit int can hold.
  const std::vector<ParseCase> cases = {
      {"1.2.3", 1, 2, 3, std::nullopt, std::nullopt},
      {"0.0.0", 0, 0, 0, std::nullopt, std::nullopt},
      {"2.2.2b", 2, 2, 2, "b", std::nullopt},
      {"2.3.0rc12", 2, 3, 0, "rc", 12},
      {"10.20.30RC0", 10, 20, 30, "RC", 0},
      {"007.08.09", 7, 8, 9, std::nullopt, std::nullopt},
      {"2147483647.0.0", 2147483647, 0, 0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const AppVersion v(c.text);
    EXPECT_EQ(v.majorVersion(), c.major);
    EXPECT_EQ(v.minerVersion(), c.minor);
    EXPECT_EQ(v.revision(), c.rev);
    EXPECT_EQ(v.extension(), c.ext);
    EXPECT_EQ(v.extensionRevision(), c.extRev);
  }
}

TEST(AppVersionParse, RejectsEverythingElseWithTheFormatMessage) {
  // The last entry is built with an explicit length of 6 to keep its trailing zero byte. From a
  // plain literal the string would end at that byte and become the valid "1.2.3".
  const std::vector<std::string> bad = {
      "",
      "1.2",
      "1.2.3.4",
      "1.2.3-b",
      "a.b.c",
      " 1.2.3",
      "1.2.3 ",
      "1.2.3\n",
      "1..3",
      "1.2.3b1c",
      "1.2.3b-1",
      "-1.2.3",
      "+1.2.3",
      "1.2.3.",
      // Non-ASCII digits and letters (Arabic-Indic one, fullwidth one, e acute) are not accepted.
      "\xD9\xA1.2.3",
      "\xEF\xBC\x91.2.3",
      "1.2.3\xC3\xA9",
      // Numbers that do not fit in an int.
      "2147483648.0.0",
      "1.99999999999.0",
      "1.0.0rc99999999999",
      std::string("1.2.3\0", 6),
  };
  for (const auto& text : bad) {
    SCOPED_TRACE(text);
    // Caught by hand so the message can be compared too. An exception of another type is not
    // caught here and fails the test.
    try {
      AppVersion v(text);
      ADD_FAILURE() << "parsed as " << v.ToString();
    } catch (const VersionFormatException& e) {
      EXPECT_STREQ(e.what(), "Version format is wrong.");
    }
  }
}

TEST(AppVersionParse, PartsWithRevisionButNoExtensionFail) {
  // A number without letters has no text form of its own: written out, 1.0.0 with 3 would be
  // "1.0.03", which reads back as revision 3.
  EXPECT_THROW(AppVersion(1, 0, 0, std::nullopt, 3), VersionFormatException);
  EXPECT_NO_THROW(AppVersion(1, 0, 0, "a", 3));
  EXPECT_EQ(AppVersionEx::ToVersion("2.3.0rc12"), AppVersion(2, 3, 0, "rc", 12));
}

TEST(AppVersionFormat, RoundTripsThroughToString) {
  // Both directions are checked: text to version to text, and the rewritten text back to an equal
  // version.
  for (const char* text : {"1.2.3", "0.0.0", "2.2.2b", "2.3.0rc12", "1.0.0A0"}) {
    EXPECT_EQ(AppVersion(text).ToString(), text);
    EXPECT_EQ(AppVersion(AppVersion(text).ToString()), AppVersion(text));
  }
  // Leading zeros are not kept.
  EXPECT_EQ(AppVersion("01.02.03b04").ToString(), "1.2.3b4");
}

struct OrderCase {
  const char* a;
  const char* b;
  int sign;  // sign of a.CompareTo(b)
};

TEST(AppVersionOrder, FirstDifferenceWins) {
  // Numbers compare as numbers, so 1.10.0 is above 1.9.9 and a9 is below a10. Letters decide
  // before their number, so b is above a9, and a version with letters ranks above the same one
  // without. Case only breaks ties: "Ab" is below "aC" because b comes before c, whatever the case
  // of the first letter.
  const std::vector<OrderCase> cases = {
      {"2.2.2", "0.0.0", 1},
      {"2.2.2", "2.2.2", 0},
      {"1.10.0", "1.9.9", 1},
      {"1.2.9", "1.3.0", -1},
      {"1.0.0a", "1.0.0", 1},
      {"1.0.0a2", "1.0.0a", 1},
      {"1.0.0a", "1.0.0a", 0},
      {"2.2.2b", "2.2.2b1", -1},
      {"1.0.0a9", "1.0.0a10", -1},
      {"1.0.0b", "1.0.0a9", 1},
      {"1.0.0rc", "1.0.0b", 1},
      {"2.0.0", "1.9.9z", 1},
      // The fixed collation: case-insensitive first, lower case before upper case on a tie.
      {"1.0.0a", "1.0.0B", -1},
      {"1.0.0a", "1.0.0A", -1},
      {"1.0.0Ab", "1.0.0aC", -1},
      {"1.0.0aA", "1.0.0Aa", -1},
      {"1.0.0rc", "1.0.0RC1", -1},
      {"1.0.0ab", "1.0.0a", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const AppVersion a(c.a), b(c.b);
    // CompareTo promises only a sign, so the result is reduced to -1, 0 or 1 before comparing. A
    // return value of 5 becomes 1 - 0 = 1.
    const int sign = (a.CompareTo(b) > 0) - (a.CompareTo(b) < 0);
    EXPECT_EQ(sign, c.sign);
    // Swapping the operands must flip the sign; sorting would be unreliable without that.
    const int reverse = (b.CompareTo(a) > 0) - (b.CompareTo(a) < 0);
    EXPECT_EQ(reverse, -c.sign);
    EXPECT_EQ(a < b, c.sign < 0);
    EXPECT_EQ(a > b, c.sign > 0);
    EXPECT_EQ(a <= b, c.sign <= 0);
    EXPECT_EQ(a >= b, c.sign >= 0);
    EXPECT_EQ(a == b, c.sign == 0);
    EXPECT_EQ(a != b, c.sign != 0);
  }
}

TEST(AppVersionEquality, EqualVersionsHashEquallyAndCaseMatters) {
  EXPECT_EQ(AppVersion("1.0.0a1"), AppVersion(1, 0, 0, "a", 1));
  EXPECT_NE(AppVersion("1.0.0a"), AppVersion("1.0.0A"));
  // A missing number and a written 0 are different versions, even though both could be taken as
  // zero.
  EXPECT_NE(AppVersion("1.0.0a"), AppVersion("1.0.0a0"));
  EXPECT_EQ(std::hash<AppVersion>{}(AppVersion("2.3.0rc12")), AppVersion(2, 3, 0, "rc", 12).GetHashCode());

  std::unordered_set<AppVersion> set = {AppVersion("1.2.3"), AppVersion("1.2.3"), AppVersion("1.2.3b"),
                                        AppVersion("1.2.3b0")};
  // Four entries leave three: the repeated "1.2.3" collapses, while "1.2.3b" and "1.2.3b0" stay
  // apart.
  EXPECT_EQ(set.size(), 3u);
  EXPECT_TRUE(set.count(AppVersion(1, 2, 3)));
}

}  // namespace
