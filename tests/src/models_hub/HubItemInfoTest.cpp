/*
 * Checks how a hub character record turns into the item info for a model, and how a callback-style
 * API call turns into a task. Small builders fill the records in memory, so the tests neither
 * contact a server nor step the player loop. The first two tests build an info object from a
 * record and an optional account and compare its getters with tables of expected values. The last
 * one calls the success and error callbacks of HubApiLoadHelper by hand, then reads the task's
 * state and result.
 */
#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"
#include "engine/hosting/HttpRequestFailedException.h"
#include "src/models/ApiErrorFormatException.h"
#include "src/models/HubApiLoadHelper.h"
#include "src/models/VRMItemInfoFromVRoidCharacterModel.h"

namespace quillora {
namespace {

using engine::hosting::Account;
using engine::hosting::CharacterModel;
using engine::hosting::CharacterModelLicense;
using Commercial = QuilloraCommercialUssageLicense;

// The owner id also feeds the author name, so owner "1" gives "Owner 1". Leaving out the license
// keeps the optional empty, which the first test uses for its no-licence case.
std::shared_ptr<CharacterModel> Model(const std::string& ownerId, bool hearted,
                                      std::optional<CharacterModelLicense> license = {}) {
  auto m = std::make_shared<CharacterModel>();
  m->id = "42";
  m->name = "Summer";
  m->character.name = "Tessaline";
  m->character.user.id = ownerId;
  m->character.user.name = "Owner " + ownerId;
  m->is_hearted = hearted;
  m->license = std::move(license);
  return m;
}

Account AccountOf(const std::string& id) {
  Account a;
  a.user_detail.user.id = id;
  return a;
}

// All six arguments are strings, so a swapped pair still compiles; the table rows below depend on
// this order.
CharacterModelLicense Terms(std::string allowed, std::string violent, std::string sexual, std::string corp,
                            std::string personal, std::string credit) {
  CharacterModelLicense l;
  l.characterization_allowed_user = std::move(allowed);
  l.violent_expression = std::move(violent);
  l.sexual_expression = std::move(sexual);
  l.corporate_commercial_use = std::move(corp);
  l.personal_commercial_use = std::move(personal);
  l.credit = std::move(credit);
  return l;
}

// Words match exactly, including case, and anything else takes the fallback: "Necessary" gives
// Unknown for credit and "Everyone" gives OnlyAuthor. For violent and sexual use the fallback is
// the strict answer, so "default", "Allow" and an empty string all end as Disallow.
TEST(VRMItemInfoFromVRoidCharacterModelTest, MapsTheServiceWordsExactly) {
  struct Case {
    CharacterModelLicense terms;
    AllowedUser allowed;
    UssageLicense violent, sexual;
    Commercial corp, personal, commercial;
    QuilloraDisplayLicense credit;
  } cases[] = {
      {Terms("everyone", "allow", "allow", "allow", "profit", "necessary"), AllowedUser::Everyone, UssageLicense::Allow,
       UssageLicense::Allow, Commercial::Profit, Commercial::Profit, Commercial::Profit,
       QuilloraDisplayLicense::Necessary},
      {Terms("everyone", "disallow", "allow", "allow", "nonprofit", "unnecessary"), AllowedUser::Everyone,
       UssageLicense::Disallow, UssageLicense::Allow, Commercial::Profit, Commercial::NonProfit, Commercial::Disallow,
       QuilloraDisplayLicense::Unnecessary},
      {Terms("author", "default", "disallow", "disallow", "disallow", "Necessary"), AllowedUser::OnlyAuthor,
       UssageLicense::Disallow, UssageLicense::Disallow, Commercial::Disallow, Commercial::Disallow,
       Commercial::Disallow, QuilloraDisplayLicense::Unknown},
      {Terms("Everyone", "Allow", "", "default", "default", "default"), AllowedUser::OnlyAuthor,
       UssageLicense::Disallow, UssageLicense::Disallow, Commercial::Unknown, Commercial::Unknown, Commercial::Disallow,
       QuilloraDisplayLicense::Unknown},
  };
  for (const auto& c : cases) {
    VRMItemInfoFromVRoidCharacterModel info(Model("1", false, c.terms), AccountOf("2"), nullptr, nullptr);
    // Names the row in a failure message, since all rows share the same EXPECT lines.
    SCOPED_TRACE(c.terms.characterization_allowed_user + "/" + c.terms.personal_commercial_use);
    EXPECT_EQ(info.allowedUser(), c.allowed);
    EXPECT_EQ(info.violentUsage(), c.violent);
    EXPECT_EQ(info.sexualUsage(), c.sexual);
    EXPECT_EQ(info.corporateCommercialUsage(), c.corp);
    EXPECT_EQ(info.personalCommercialUsage(), c.personal);
    // The combined value does not follow the corporate one alone. Row two has corporate Profit
    // with personal NonProfit and expects Disallow; row four has both Unknown and expects Disallow
    // too.
    EXPECT_EQ(info.commercialUsage(), c.commercial);
    EXPECT_EQ(info.needCredit(), c.credit);
  }
  // No licence at all: every row's fallback.
  VRMItemInfoFromVRoidCharacterModel none(Model("1", false), AccountOf("2"), nullptr, nullptr);
  EXPECT_EQ(none.allowedUser(), AllowedUser::OnlyAuthor);
  EXPECT_EQ(none.corporateCommercialUsage(), Commercial::Unknown);
  EXPECT_EQ(none.needCredit(), QuilloraDisplayLicense::Unknown);
}

// Ownership beats the heart: row one is hearted and owned by the account, and expects
// AccountCharacter. Row four has the same owner and heart but no account to compare with, so it
// becomes HeartCharacter.
TEST(VRMItemInfoFromVRoidCharacterModelTest, AttributeNamesAndSource) {
  struct Case {
    std::string owner;
    bool hearted;
    std::optional<Account> account;
    CharacterAttributeType type;
    const char* id;
  } cases[] = {
      {"1", true, AccountOf("1"), CharacterAttributeType::AccountCharacter, "VRoidHubAccountCharacter"},
      {"2", true, AccountOf("1"), CharacterAttributeType::HeartCharacter, "VRoidHubHeartCharacter"},
      {"2", false, AccountOf("1"), CharacterAttributeType::OtherCharacter, "VRoidHubOtherCharacter"},
      {"1", true, std::nullopt, CharacterAttributeType::HeartCharacter, "VRoidHubHeartCharacter"},
  };
  for (const auto& c : cases) {
    VRMItemInfoFromVRoidCharacterModel info(Model(c.owner, c.hearted), c.account, nullptr, nullptr);
    EXPECT_EQ(info.GetCharacterAttributeType(), c.type);
    EXPECT_EQ(info.sourceTypeId(), c.id);
    EXPECT_EQ(info.isOwnModel(), c.type == CharacterAttributeType::AccountCharacter);
  }
  // Kept in a variable because the info shares this record: clearing the character name further
  // down shows up in info.name().
  auto model = Model("1", false);
  VRMItemInfoFromVRoidCharacterModel info(model, AccountOf("1"), nullptr, nullptr);
  EXPECT_EQ(info.name(), "Tessaline / Summer");
  EXPECT_EQ(info.authorName(), "Owner 1");
  EXPECT_EQ(info.modelId(), "42");
  EXPECT_EQ(info.sourceTypeText(), "VRoidHub");
  EXPECT_EQ(info.sourceTypeIcon(), nullptr);
  // The attribute follows the stored account, not a later one.
  info.setAccount(AccountOf("9"));
  // Owner "1" does not match account "9" and the model is not hearted, so neither of the other two
  // types applies.
  EXPECT_EQ(info.GetCharacterAttributeType(), CharacterAttributeType::OtherCharacter);
  model->character.name.clear();
  EXPECT_EQ(info.name(), " / Summer");
  // No client: the thumbnail is a finished task without texture.
  auto thumb = info.GetThumbnailTask();
  ASSERT_TRUE(thumb.IsCompleted());
  EXPECT_EQ(thumb.GetResult(), nullptr);
}

TEST(HubApiLoadHelperTest, FirstReportWinsAndStatusFollows) {
  std::function<void(int)> ok;
  std::function<void(ApiErrorFormat)> err;
  // The constructor runs the lambda at once, and keeping both callbacks outside lets the test
  // choose when and how often to report.
  HubApiLoadHelper<int> helper([&](auto s, auto e) {
    ok = s;
    err = e;
  });
  EXPECT_FALSE(helper.IsCompleted());
  ok(1);
  ok(2);
  err(ApiErrorFormat{"X", "y", {}});
  EXPECT_TRUE(helper.IsCompletedSuccessfully());
  EXPECT_EQ(helper.Task().GetResult(), 1);
  EXPECT_EQ(helper.Task().GetResult(), 1);  // awaitable more than once

  // Here the error is reported while the constructor is still running, so the helper has to accept
  // a result that early.
  HubApiLoadHelper<int> failing([](auto, auto e) {
    e(ApiErrorFormat{"TOO_MANY_REQUESTS", "slow down", {{"retry", 3}}});
  });
  EXPECT_TRUE(failing.IsFaulted());
  EXPECT_TRUE(failing.IsCompleted());
  EXPECT_FALSE(failing.IsCompletedSuccessfully());
  EXPECT_FALSE(failing.IsCanceled());
  try {
    failing.Task().GetResult();
    // Reached only when GetResult returns without throwing.
    ADD_FAILURE();
  } catch (const ApiErrorFormatException& e) {
    EXPECT_STREQ(e.what(), "Code: TOO_MANY_REQUESTS\nMessage: slow down\nDetail: {\"retry\":3}");
    EXPECT_EQ(e.apiErrorFormat.code, "TOO_MANY_REQUESTS");
  }

  // The second template argument selects the error type. This one is itself an exception, and
  // GetResult throws it as that type.
  HubApiLoadHelper<bool, engine::hosting::HttpRequestFailedException> auth(
      [](auto, auto e) { e(engine::hosting::HttpRequestFailedException("offline")); });
  EXPECT_THROW(auth.Task().GetResult(), engine::hosting::HttpRequestFailedException);
}

}  // namespace
}  // namespace quillora
