/*
 * Signs in to a simulated hub service and checks what reaches the caller, the disk, the log and
 * the service itself. Settings and simulator switches come first, then InitSdk starts the SDK with
 * them, and callbacks fill local optionals while RunUntil waits for them. The sign-in lives in the
 * shared Authentication instance, so tests look there to see whether an error ended it. The
 * simulator's request list and grant counters show what was really sent. Tests without a fixture
 * give bytes, JSON or files straight to the record parsers, the model check, the cache and the
 * configuration loader.
 */
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "engine/hosting/BrowserAuthorize.h"
#include "engine/hosting/HubModelDeserializer.h"
#include "engine/hosting/OAuthClient.h"
#include "engine/hosting/TokenStore.h"
#include "tests/engine/hosting/HubTestSupport.h"

namespace engine::hosting {
namespace {

using hubtest::HubSimFixture;

// Adds two helpers to the simulator fixture: SignIn takes a user through the pasted-code flow, and
// Call turns a callback-style API call into a returned Outcome.
class HubClient : public HubSimFixture {
 protected:
  // The whole browser sign-in by pasted code; the result the SDK reported.
  std::optional<bool> SignIn(const std::string& user = "1001", bool pasteWholeRedirect = false,
                             std::string state = {}) {
    // The user and any change to config must be in place before InitSdk and the opening of the
    // browser, so tests edit config before they call SignIn.
    sim->SetBrowserUser(user);
    InitSdk();
    auto browser = BrowserAuthorize::GenerateInstance(config);
    std::optional<bool> result;
    browser->OpenBrowser([&](bool ok) { result = ok; });
    // With no URL launched there is no code to fetch, so whatever OpenBrowser has reported so far
    // is returned, possibly nothing.
    if (launcher->urls.empty()) return result;
    const std::string url = launcher->urls.back();
    const std::string code = hubtest::CodeFromBrowser(url);
    EXPECT_FALSE(code.empty());
    if (pasteWholeRedirect) {
      // An empty state means the genuine one, read back from the authorisation URL. A test passes
      // its own text to forge it.
      if (state.empty()) state = hubtest::QueryValue(url, "state");
      browser->RegisterCode("http://127.0.0.1/callback?code=" + code + "&state=" + state);
    } else {
      // The added blanks and newline imitate a sloppy paste. Sign-in succeeds with them, so
      // RegisterCode has to cope with whitespace around the code.
      browser->RegisterCode("  " + code + "\n");
    }
    // The outcome of the wait is not checked here. If no callback came, the result stays empty,
    // and callers that compare with true or use value_or(false) fail on it.
    nettest::RunUntil([&] { return result.has_value(); });
    return result;
  }

  // Holds what a call reported through its success or its error callback. Both empty means that no
  // answer has come yet.
  template <class T>
  struct Outcome {
    std::optional<T> value;
    std::optional<ApiErrorFormat> error;
    bool done() const { return value || error; }
  };
  // T can't be deduced from the callable, so callers name it. The callbacks write into the local o
  // by reference, which is why the function waits for one of them before it returns.
  template <class T, class F>
  Outcome<T> Call(F call) {
    Outcome<T> o;
    call([&](T v) { o.value = std::move(v); }, [&](ApiErrorFormat e) { o.error = std::move(e); });
    EXPECT_TRUE(nettest::RunUntil([&] { return o.done(); }));
    return o;
  }
};

TEST_F(HubClient, SignInByPastedCodeKeepsSecretsOutOfTheLogAndTheTokenFileOwnerOnly) {
  LogCapture log;
  ASSERT_EQ(SignIn(), std::optional<bool>(true));
  ASSERT_EQ(launcher->urls.size(), 1u);
  const std::string url = launcher->urls[0];
  // rfind with position 0 can match just at the start, so a result of 0 is a prefix test. The same
  // idiom recurs below.
  EXPECT_EQ(url.rfind(sim->baseUrl() + "/oauth/authorize?", 0), 0u);
  EXPECT_EQ(hubtest::QueryValue(url, "code_challenge_method"), "S256");
  EXPECT_EQ(hubtest::QueryValue(url, "response_type"), "code");
  EXPECT_GE(hubtest::QueryValue(url, "state").size(), 32u);
  // An S256 challenge is a 32-byte SHA-256 hash in unpadded base64url: 256 bits at 6 per character
  // need 43 characters.
  EXPECT_EQ(hubtest::QueryValue(url, "code_challenge").size(), 43u);
  EXPECT_TRUE(Authentication::Instance().IsAuthorized());
  EXPECT_EQ(sim->tokenGrants(), 1);

  const std::string tokenFile = Authentication::Instance().GetClient()->tokenFile();
  struct stat st {};
  ASSERT_EQ(::stat(tokenFile.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode. 0600 leaves reading and writing to the owner
  // and nothing to group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600);

  auto account = Call<Account>([](auto ok, auto err) { HubApi::GetAccount(ok, err); });
  ASSERT_TRUE(account.value);
  EXPECT_EQ(account.value->user_detail.user.name, "Aster");

  // Refresh once too, so the rotated tokens are also kept out of the log.
  sim->ExpireAccessTokens();
  // The caller sees no sign of the expiry: the client refreshes and the same call still yields an
  // account.
  ASSERT_TRUE(Call<Account>([](auto ok, auto err) { HubApi::GetAccount(ok, err); }).value);
  // The file has to be read after the refresh, since the values taken from it are the ones
  // searched for in the log.
  std::ifstream in(tokenFile);
  const nlohmann::json stored = nlohmann::json::parse(in);
  const std::vector<std::string> secrets = {stored["access_token"], stored["refresh_token"], sim->lastIssuedCode(),
                                            sim->options().clientSecret};
  for (const auto& line : log.Lines()) {
    // Finding an empty string succeeds at position 0, so a blank secret would fail this check
    // instead of slipping through it.
    for (const auto& s : secrets) EXPECT_EQ(line.text.find(s), std::string::npos) << line.text;
  }

  // A second start reads the stored sign-in; sign-out forgets it everywhere.
  InitSdk();
  EXPECT_TRUE(Authentication::Instance().IsAuthorized());
  Authentication::Instance().Logout();
  EXPECT_FALSE(Authentication::Instance().IsAuthorized());
  EXPECT_FALSE(std::filesystem::exists(tokenFile));
  // Starting again after Logout proves that the sign-in was not just dropped from memory: nothing
  // is left on disk to restore.
  InitSdk();
  EXPECT_FALSE(Authentication::Instance().IsAuthorized());
}

TEST_F(HubClient, RedirectWithWrongStateIsRefused) {
  LogCapture log;
  EXPECT_EQ(SignIn("1001", true, "forged-state"), std::optional<bool>(false));
  EXPECT_FALSE(Authentication::Instance().IsAuthorized());
  // No grant at all means that the code was not exchanged: the state is compared before the token
  // request goes out.
  EXPECT_EQ(sim->tokenGrants(), 0);
  EXPECT_TRUE(log.Contains("state mismatch"));
  // The right state goes through.
  EXPECT_EQ(SignIn("1001", true), std::optional<bool>(true));
}

TEST_F(HubClient, RefusedCodeAndUnopenableBrowserEndTheSignIn) {
  InitSdk();
  auto browser = BrowserAuthorize::GenerateInstance(config);
  std::optional<bool> result;
  browser->OpenBrowser([&](bool ok) { result = ok; });
  // The text is well formed as far as the client can tell, so the refusal comes from the service
  // and arrives through the callback after a wait.
  browser->RegisterCode("not-a-code-the-service-issued");
  ASSERT_TRUE(nettest::RunUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);

  struct Refusing : IUrlLauncher {
    bool Launch(const std::string&) override { return false; }
  };
  // This replaces the fixture's recording launcher, so it has to come after the first half of the
  // test, which needs a browser that opens.
  Application::SetUrlLauncher(std::make_shared<Refusing>());
  auto second = BrowserAuthorize::GenerateInstance(config);
  std::optional<bool> r2;
  second->OpenBrowser([&](bool ok) { r2 = ok; });
  // There is no wait before this check: when the launcher returns false, the callback must already
  // have run inside OpenBrowser.
  EXPECT_EQ(r2, std::optional<bool>(false));
}

TEST_F(HubClient, ListsFollowNextLinksUpToTheCount) {
  ASSERT_TRUE(SignIn().value_or(false));
  sim->ClearRequests();
  auto own =
      Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetAccountCharacterModels(100, ok, err); });
  ASSERT_TRUE(own.value);
  std::vector<std::string> ids;
  for (auto& m : *own.value) ids.push_back(m->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"103", "102", "101"}));
  int pages = 0;
  // The comparison adds 0 or 1, so this counts the list requests. Three models at two per page
  // take two: 103 and 102, then 101.
  for (const auto& r : sim->Requests()) pages += r.path == "/api/account/character_models";
  EXPECT_EQ(pages, 2);  // two per page

  auto hearts = Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetHearts(100, ok, err); });
  ASSERT_TRUE(hearts.value);
  ids.clear();
  for (auto& m : *hearts.value) ids.push_back(m->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"203", "202", "201", "103"}));

  auto three = Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetHearts(3, ok, err); });
  ASSERT_TRUE(three.value);
  // Four hearts exist, as the previous call showed, so a size of 3 can come just from the count
  // cutting the list.
  EXPECT_EQ(three.value->size(), 3u);
}

TEST_F(HubClient, UnauthorizedRefreshesOnceThenSignsOutWhenRefused) {
  ASSERT_TRUE(SignIn().value_or(false));
  auto client = Authentication::Instance().GetClient();
  int signedOut = 0;
  // The handler writes to the local counter by reference. It runs when the client gives up a
  // sign-in, not on a successful refresh, as the 0 below shows.
  client->onSignedOut = [&] { ++signedOut; };

  // Two calls meet the expired token together: one refresh serves both.
  sim->ExpireAccessTokens();
  auto a = Call<Account>([](auto ok, auto err) { HubApi::GetAccount(ok, err); });
  EXPECT_TRUE(a.value);
  sim->ExpireAccessTokens();
  Outcome<Account> first, second;
  HubApi::GetAccount([&](Account v) { first.value = v; }, [&](ApiErrorFormat e) { first.error = e; });
  HubApi::GetAccount([&](Account v) { second.value = v; }, [&](ApiErrorFormat e) { second.error = e; });
  // Both requests are started before the wait, so both carry the expired token and their refusals
  // overlap.
  ASSERT_TRUE(nettest::RunUntil([&] { return first.done() && second.done(); }));
  EXPECT_TRUE(first.value && second.value);
  // One grant belongs to the single call and one to the pair. A total of 3 would mean that each
  // call of the pair had refreshed for itself.
  EXPECT_EQ(sim->refreshGrants(), 2);
  EXPECT_EQ(signedOut, 0);

  sim->ExpireAccessTokens();
  // With the refresh token revoked as well, the refresh itself is refused. The client then reports
  // the error, signs out once and deletes the token file.
  sim->RevokeRefreshTokens();
  LogCapture log;
  auto refused = Call<Account>([](auto ok, auto err) { HubApi::GetAccount(ok, err); });
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code, "OAUTH_UNAUTHORIZED");
  EXPECT_EQ(signedOut, 1);
  EXPECT_FALSE(Authentication::Instance().IsAuthorized());
  EXPECT_FALSE(std::filesystem::exists(client->tokenFile()));
  EXPECT_TRUE(log.Contains("signed out"));
}

TEST_F(HubClient, StoredSignInWithoutRefreshTokenEndsAndLaterRefreshesStillWork) {
  // Writing the file before InitSdk makes the SDK start out signed in from the stored set alone.
  // The service gets to judge the token when GetAccount first uses it, and the refusal ends the
  // sign-in.
  TokenStore(Paths::configPath() + "/hub-token.json").Save(TokenSet{"stale", "Bearer", "", 1});
  InitSdk();
  EXPECT_TRUE(Authentication::Instance().IsAuthorized());
  auto stale = Call<Account>([](auto ok, auto err) { HubApi::GetAccount(ok, err); });
  ASSERT_TRUE(stale.error);
  EXPECT_FALSE(Authentication::Instance().IsAuthorized());

  // The same client signs in again: its next refresh must reach the service.
  auto browser = std::make_shared<BrowserAuthorize>(Authentication::Instance().GetClient());
  std::optional<bool> result;
  browser->OpenBrowser([&](bool ok) { result = ok; });
  browser->RegisterCode(hubtest::CodeFromBrowser(launcher->urls.back()));
  ASSERT_TRUE(nettest::RunUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(*result);
  sim->ExpireAccessTokens();
  EXPECT_TRUE(Call<Account>([](auto ok, auto err) { HubApi::GetAccount(ok, err); }).value);
  // The one grant comes from this last expiry; the failed stale sign-in obtained none. It shows
  // that the earlier failure does not block later refreshes on the same client.
  EXPECT_EQ(sim->refreshGrants(), 1);
}

TEST_F(HubClient, ExpiredStoredSignInIsRenewedBeforeUse) {
  ASSERT_TRUE(SignIn().value_or(false));
  int64_t now = OAuthClient::Now();
  // The clock reads now by reference, so raising the variable moves the client's time without
  // installing the clock again.
  OAuthClient::SetClockForTests([&] { return now; });
  now += 7200;  // past expires_in
  std::optional<bool> ok;
  Authentication::Instance().AuthorizeWithExistAccount([&](bool r) { ok = r; },
                                                       [](const HttpRequestFailedException&) {});
  ASSERT_TRUE(nettest::RunUntil([&] { return ok.has_value(); }));
  EXPECT_TRUE(*ok);
  // The simulator was not told to expire anything here, so the refresh follows from the client's
  // own reading of the clock.
  EXPECT_EQ(sim->refreshGrants(), 1);
  // The installed lambda refers to a local variable, so it must be removed before the test
  // returns.
  OAuthClient::SetClockForTests(nullptr);
}

TEST_F(HubClient, RateLimitAndMalformedRecordsAreReported) {
  ASSERT_TRUE(SignIn().value_or(false));
  sim->SetRateLimited(true);
  auto limited = Call<Account>([](auto ok, auto err) { HubApi::GetAccount(ok, err); });
  ASSERT_TRUE(limited.error);
  EXPECT_EQ(limited.error->code, "TOO_MANY_REQUESTS");
  EXPECT_TRUE(Authentication::Instance().IsAuthorized());  // a limit is no reason to sign out
  sim->SetRateLimited(false);

  // In order: broken JSON, an array at the top, a record without a character, a numeric id, a
  // string where a boolean belongs, and a next link that is not an object.
  for (const char* body :
       {"{not json", "[1,2]", R"({"data":[{"id":"1"}]})", R"({"data":[{"id":7,"character":{"user":{"name":"x"}}}]})",
        R"({"data":[{"id":"1","is_hearted":"yes","character":{"user":{"id":"1"}}}]})",
        R"({"data":[],"_links":{"next":"x"}})"}) {
    // The status is 200, so the shape of the body is the one thing that can make the call fail.
    sim->SetNextApiBody(200, body);
    auto bad = Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetHearts(10, ok, err); });
    ASSERT_TRUE(bad.error) << body;
    EXPECT_EQ(bad.error->code, "INVALID_RESPONSE") << body;
  }
}

TEST(HubRecords, ParsersTakeTheProtocolShapes) {
  auto env =
      Records::ParseEnvelope(R"({"data":{"user_detail":{"user":{"id":"5","name":"N","icon":{"is_default_image":false,
      "sq50":{"url":"https://i/50.png","url2x":null,"width":50,"height":50}}}}},"error":null,"_links":{"next":{"href":"/api/x?max_id=3"}}})");
  // The null url2x in the icon is accepted, while the url beside it is read.
  Account a = Records::ParseAccount(env.data);
  EXPECT_EQ(a.user_detail.user.id, "5");
  ASSERT_TRUE(a.user_detail.user.icon.sq50);
  EXPECT_EQ(a.user_detail.user.icon.sq50->url, "https://i/50.png");
  EXPECT_EQ(env.next, std::optional<std::string>("/api/x?max_id=3"));

  auto m = Records::ParseCharacterModel(nlohmann::json::parse(R"({"id":"9","name":null,"license":{"credit":"necessary"},
      "character":{"name":null,"user":{"id":"5","name":"N"}},"latest_character_model_version":{"id":"v","original_file_size":12}})"));
  // A null name becomes an empty string, so callers need not handle a missing one.
  EXPECT_EQ(m->name, "");
  EXPECT_EQ(m->license->credit, "necessary");
  EXPECT_EQ(m->latest_character_model_version->original_file_size, 12);
  // The record has no portrait_image. It parses all the same and leaves the picture unset.
  EXPECT_FALSE(m->portrait_image.sq300);

  // A hostile service's deep value is refused while it is read (it used to overflow the stack when copied).
  std::string deep = R"({"data": )";
  for (int i = 0; i < 100000; ++i) deep += R"({"a": )";
  // One brace closes each of the 100000 nested objects and the last closes the outer one, so the
  // text is valid JSON and can be refused for its depth alone.
  deep += "0" + std::string(100000, '}') + "}";
  try {
    Records::ParseEnvelope(deep);
    ADD_FAILURE() << "deep response accepted";
  } catch (const RecordFormatException& e) {
    EXPECT_NE(std::string(e.what()).find("nested deeper than 64 levels"), std::string::npos) << e.what();
  }

  auto err =
      Records::ParseEnvelope(R"({"data":null,"error":{"code":"COMMON_NOT_FOUND","message":"m","details":{"k":1}}})");
  // An error in the envelope is data for the caller, not an exception: parsing succeeds with null
  // data and the error filled in.
  ASSERT_TRUE(err.error);
  EXPECT_EQ(err.error->code, "COMMON_NOT_FOUND");
  EXPECT_EQ(err.error->details["k"], 1);

  // Each record breaks one rule: no character, an id that is an array, a picture without a url, a
  // negative file size, and tags given as an object.
  for (const char* bad :
       {R"({"id":"1"})", R"({"id":[],"character":{"user":{"id":"1"}}})",
        R"({"id":"1","character":{"user":{"id":"1"}},"portrait_image":{"sq300":{"width":3}}})",
        R"({"id":"1","character":{"user":{"id":"1"}},"latest_character_model_version":{"original_file_size":-5}})",
        R"({"id":"1","character":{"user":{"id":"1"}},"tags":{}})"}) {
    EXPECT_THROW(Records::ParseCharacterModel(nlohmann::json::parse(bad)), RecordFormatException) << bad;
  }
}

TEST_F(HubClient, DownloadFollowsTheRedirectWithoutAuthorizationAndChecksTheBytes) {
  ASSERT_TRUE(SignIn().value_or(false));
  auto list = Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetHearts(100, ok, err); });
  ASSERT_TRUE(list.value);
  CharacterModelPtr model;
  for (auto& m : *list.value)
    if (m->id == "201") model = m;
  ASSERT_TRUE(model);

  HubModelDeserializer d;
  std::vector<float> progress;
  // Clearing first means that the header checks below see just the requests of this download.
  sim->ClearRequests();
  auto task = d.DownloadAsync(model, [&](float p) { progress.push_back(p); });
  ASSERT_TRUE(nettest::RunUntilDone(task));
  auto bytes = task.GetResult();
  std::ifstream original(hubtest::BuildDir() + "/assets/Tessaline.vrm", std::ios::binary);
  std::vector<uint8_t> expected((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, expected);
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // The download keeps its last report below 1, so a caller must take completion from the task and
  // not from the progress value.
  EXPECT_LT(progress.back(), 1.0f);

  // The flags prove that both kinds of request occurred. Without them, the header checks in the
  // loop would pass on an empty list.
  bool sawStorage = false, sawDownload = false;
  for (const auto& r : sim->Requests()) {
    if (r.path.rfind("/storage/", 0) == 0) {
      sawStorage = true;
      EXPECT_EQ(r.authorization, "");
    }
    if (r.path.find("/download") != std::string::npos) {
      sawDownload = true;
      EXPECT_EQ(r.authorization.rfind("Bearer ", 0), 0u);
    }
  }
  EXPECT_TRUE(sawStorage && sawDownload);
  // The licence is dropped after use.
  ASSERT_TRUE(nettest::RunUntil([&] {
    // The DELETE may reach the service after the download task has finished, so the list is polled
    // instead of being read once.
    for (const auto& r : sim->Requests())
      if (r.method == "DELETE") return true;
    return false;
  }));
}

TEST(HubModelBytes, OnlyAWholeGlbOfTheListedSizePasses) {
  // The smallest useful model: the magic, version 2 and a total length of 24, each in 4 bytes with
  // the low byte first, then 12 bytes of filler to make up that length.
  std::vector<uint8_t> glb = {'g', 'l', 'T', 'F', 2, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A listed size of 0 means that the record gives none, so the header's own length is the one
  // compared. With 24 both have to agree.
  EXPECT_NO_THROW(HubModelDeserializer::CheckModelBytes(glb, 0));
  EXPECT_NO_THROW(HubModelDeserializer::CheckModelBytes(glb, 24));
  // Works on a copy, so each bad case differs from the good model in one byte and the original
  // stays intact for the next.
  auto with = [&](size_t at, uint8_t v) {
    auto b = glb;
    b[at] = v;
    return b;
  };
  const std::string page = "<html><body>Service unavailable</body></html>";
  const std::vector<std::pair<std::vector<uint8_t>, uint64_t>> bad = {
      {glb, 25},                                              // the record lists another size
      {std::vector<uint8_t>(glb.begin(), glb.end() - 4), 0},  // cut short: the header's length disagrees
      {with(0, 'x'), 0},                                      // no magic
      {with(4, 1), 0},                                        // glTF 1
      {std::vector<uint8_t>(page.begin(), page.end()), 0},    // an error page with 200
      {{}, 0},
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    try {
      HubModelDeserializer::CheckModelBytes(bad[i].first, bad[i].second);
      ADD_FAILURE() << "case " << i << " passed";
    } catch (const ApiErrorException& e) {
      EXPECT_EQ(e.error().code, "INVALID_MODEL") << i;
    }
  }
}

TEST(HubModelCache, EncryptedAtomicAndTrimmedLeastRecentlyUsedFirst) {
  namespace fs = std::filesystem;
  const std::string dir = Paths::temporaryCachePath() + "/hubcache-lru";
  // Leftovers of an earlier run would count towards the size and the order of use. A directory
  // that does not exist is no error here.
  fs::remove_all(dir);
  const std::vector<uint8_t> model(10000, 7);
  {
    ModelCache cache(dir);
    ASSERT_TRUE(cache.Store("m", model, "pass: 0123456789ab"));
    // At rest the file is not the model, the key file is owner-only, and no temporary file is left.
    std::ifstream enc(cache.PathOf("m"), std::ios::binary);
    std::string head(4, '\0');
    enc.read(head.data(), 4);
    EXPECT_NE(head, "glTF");
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/install.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    EXPECT_EQ(cache.Load("m", "pass: 0123456789ab"), model);
    // A wrong pass phrase or a tampered file does not decrypt, and the entry goes.
    EXPECT_FALSE(cache.Load("m", "another phrase"));
    EXPECT_FALSE(cache.Contains("m"));
    // The failed load removed m, so the tampering test needs a fresh entry.
    cache.Store("t", model, "p");
    {
      // Opening for both reading and writing keeps the existing content, where writing alone would
      // truncate it. The inner scope closes the stream, so the changed byte is on disk before Load
      // reads the file.
      std::fstream f(cache.PathOf("t"), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(100);
      f.put('\x5a');
    }
    EXPECT_FALSE(cache.Load("t", "p"));
  }
  // Room for two entries: storing a third drops the one used longest ago; a read counts as a use.
  fs::remove_all(dir);
  // The cap is 20200 bytes: two entries of 10000 plus 100 spare for each. A third would bring the
  // total to at least 30000, so one has to go.
  ModelCache cache(dir, 2 * 10100);
  ASSERT_TRUE(cache.Store("a", model, "p"));
  ASSERT_TRUE(cache.Store("b", model, "p"));
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(2);
  // The file times stand for the last use. Setting them an hour apart, with a the older, keeps the
  // order independent of the file system's time resolution. Loading a then makes b the oldest, so
  // b is dropped when c is stored.
  fs::last_write_time(cache.PathOf("a"), past);
  fs::last_write_time(cache.PathOf("b"), past + std::chrono::hours(1));
  ASSERT_TRUE(cache.Load("a", "p"));  // now a is the recent one
  ASSERT_TRUE(cache.Store("c", model, "p"));
  EXPECT_TRUE(cache.Contains("a"));
  EXPECT_FALSE(cache.Contains("b"));
  EXPECT_TRUE(cache.Contains("c"));
  EXPECT_LE(cache.SizeOnDisk(), cache.maxBytes());
  // An entry larger than the whole cap is still kept, alone.
  ModelCache tiny(dir, 100);
  // With a cap of 100 bytes the entry can't fit, yet trimming spares the one just stored and
  // removes the others, a and c.
  ASSERT_TRUE(tiny.Store("big", model, "p"));
  EXPECT_TRUE(tiny.Contains("big"));
  EXPECT_FALSE(tiny.Contains("a"));
  EXPECT_FALSE(tiny.Contains("c"));
}

TEST_F(HubClient, OversizeModelDownloadIsCutOff) {
  // The limit must be set before SignIn, because InitSdk runs inside it.
  config.apiConfig.maxModelBytes = 4096;
  ASSERT_TRUE(SignIn().value_or(false));
  auto list =
      Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetAccountCharacterModels(1, ok, err); });
  ASSERT_TRUE(list.value && !list.value->empty());
  HubModelDeserializer d;
  auto task = d.DownloadAsync(list.value->front(), nullptr);
  ASSERT_TRUE(nettest::RunUntilDone(task));
  ASSERT_TRUE(task.IsFaulted());
  try {
    // GetResult rethrows the failure held by the faulted task, so the message can be checked in
    // the handler.
    task.GetResult();
  } catch (const ApiErrorException& e) {
    EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
  }
}

// Each way the service or the network can fail a list request: a clear error, no crash, and the next request
// (the fault gone) works again.
TEST_F(HubClient, ListFaultsEndInAClearErrorAndTheNextRequestWorks) {
  // The limits are chosen to trip the faults below: a stall of 5 seconds outlasts the 2-second
  // timeout, and an oversize body of 1048576 bytes exceeds the cap of 65536.
  config.apiConfig.timeoutSeconds = 2;
  config.apiConfig.maxResponseBytes = 64 * 1024;
  ASSERT_TRUE(SignIn().value_or(false));
  using K = hubsim::Fault::Kind;
  struct Case {
    const char* name;
    hubsim::Fault fault;
    std::string code;
  };
  // An HTTP status gets a code of its own, failures of the transfer share HTTP_REQUEST_FAILED, and
  // a complete answer that can't be parsed gives INVALID_RESPONSE.
  const std::vector<Case> cases = {
      {"5xx", hubsim::Fault::StatusOf(503), "COMMON_INTERNAL_SERVER_ERROR"},
      {"429", hubsim::Fault::StatusOf(429, 120), "TOO_MANY_REQUESTS"},
      {"dropped mid-body", hubsim::Fault::Of(K::DropMidBody, 4096), "HTTP_REQUEST_FAILED"},
      {"stall", hubsim::Fault::StallFor(5.0), "HTTP_REQUEST_FAILED"},
      {"oversize", hubsim::Fault::Of(K::Oversize, 1 << 20), "HTTP_REQUEST_FAILED"},
      {"malformed", hubsim::Fault::Of(K::Malformed), "INVALID_RESPONSE"},
  };
  for (const Case& c : cases) {
    // The final 1 limits the fault to a single request, which is why the second GetHearts below
    // can succeed without clearing anything.
    sim->SetFault("/api/hearts", c.fault, 1);
    auto bad = Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetHearts(10, ok, err); });
    ASSERT_TRUE(bad.error) << c.name;
    EXPECT_EQ(bad.error->code, c.code) << c.name << ": " << bad.error->message;
    EXPECT_FALSE(bad.error->message.empty()) << c.name;
    if (c.fault.retryAfter > 0) {
      // The delay is kept in the error's details as text, so the 120 of the fault comes back as a
      // string. A missing entry would read as empty and fail.
      EXPECT_EQ(bad.error->details.value("retry_after", ""), "120") << c.name;
    }
    // A fault is no reason to sign out.
    EXPECT_TRUE(Authentication::Instance().IsAuthorized()) << c.name;
    auto good = Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetHearts(10, ok, err); });
    EXPECT_TRUE(good.value && !good.value->empty()) << c.name;
  }
}

// A download redirected to plain http is refused before any connection; one redirected to another host gets no
// token, and what that host sends is no model.
TEST_F(HubClient, DownloadRedirectsToHttpOrAnotherHostNeverYieldAModel) {
  ASSERT_TRUE(SignIn().value_or(false));
  auto list =
      Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetAccountCharacterModels(1, ok, err); });
  ASSERT_TRUE(list.value && !list.value->empty());
  // A second simulator has its own base URL and its own request list, so it can play the other
  // host and show what reached it.
  hubsim::HubSim other;
  ASSERT_TRUE(other.Start());
  for (const std::string& location :
       {std::string("http://models.example/x.vrm"), other.baseUrl() + "/images/not-a-model.png"}) {
    // The previous round's licence drop must not meet this round's fault.
    ASSERT_TRUE(nettest::RunUntil([] { return net::HttpClient::InFlightCount() == 0; }));
    sim->SetFault("/api/download_licenses/", hubsim::Fault::RedirectTo(location), 1);
    auto task = HubModelDeserializer::Instance().DownloadAsync(list.value->front(), nullptr);
    ASSERT_TRUE(nettest::RunUntilDone(task));
    ASSERT_TRUE(task.IsFaulted()) << location;
    try {
      task.GetResult();
    } catch (const ApiErrorException& e) {
      // Either code is accepted, because the two rounds fail at different stages: a refused
      // redirect is a bad response, while a picture is a complete answer that fails the model
      // check.
      EXPECT_TRUE(e.error().code == "INVALID_RESPONSE" || e.error().code == "INVALID_MODEL") << e.what();
    }
  }
  // Just the second round points at this simulator, so one request is expected, and that request
  // carries no token.
  ASSERT_EQ(other.Requests().size(), 1u);
  EXPECT_EQ(other.Requests()[0].authorization, "");
}

TEST(HubConfig, MissingSecretOrPlainHttpIsRefusedWithoutEchoingValues) {
  const std::string path = Paths::configPath() + "/hub-bad.json";
  std::filesystem::create_directories(Paths::configPath());
  struct Case {
    std::string json;
    const char* fragment;
  } cases[] = {
      {R"({"client_id":"a"})", "client_secret"},
      {R"({"client_id":"a","client_secret":"s3cr3t","base_url":"http://hub.example.com"})", "base_url"},
      {R"({"client_id":"a","client_secret":"s3cr3t","max_page_size":0})", "max_page_size"},
      {"[]", "not a JSON object"},
      {"{\"client_id\":\"a\",\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "nested deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before LoadFromFile opens it.
    std::ofstream(path) << c.json;
    try {
      SDKConfiguration::LoadFromFile(path);
      ADD_FAILURE() << c.json;
    } catch (const std::runtime_error& e) {
      // The message must name the offending setting or fault, so the user knows what to mend,
      // while the next check keeps the value of the secret out of it.
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos);
    }
  }
  // The verifier and its challenge are the worked example of the PKCE standard, so the function is
  // held against an outside result.
  EXPECT_EQ(Pkce::ChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

}  // namespace
}  // namespace engine::hosting

namespace engine::hosting {
namespace {

// Covers the sign-in where the SDK itself listens on the local machine for the redirect, so no
// code is pasted.
class HubLoopbackSignIn : public hubtest::HubSimFixture {
 protected:
  // Opens the sign-in with a loopback redirect and lets the "browser" follow the service's redirect,
  // optionally with a forged state.
  std::optional<bool> Run(const std::string& forgedState) {
    // The configured address has no port. The address read back from the browser object has one
    // after the host, so that is the one the redirect must match.
    config.authenticationMetaData.redirectUri = "http://127.0.0.1/callback";
    InitSdk();
    auto browser = BrowserAuthorize::GenerateInstance(config);
    std::optional<bool> result;
    browser->OpenBrowser([&](bool ok) { result = ok; });
    EXPECT_EQ(browser->redirectUri().rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_NE(browser->redirectUri().find("/callback"), std::string::npos);
    net::HttpRequest authorize;
    authorize.url = launcher->urls.back();
    net::HttpResponse page = net::HttpClient::Perform(authorize);
    // Perform returns the 302 instead of following it, which gives the test the chance to alter
    // the address before it is visited.
    EXPECT_EQ(page.status, 302);
    std::string location = page.Header("location");
    EXPECT_EQ(location.rfind(browser->redirectUri() + "?", 0), 0u) << location;
    if (!forgedState.empty()) {
      // Cuts the address at the state parameter and appends the forged one. The code stays
      // genuine, so the state alone can cause the refusal.
      location = location.substr(0, location.find("&state=")) + "&state=" + forgedState;
    }
    net::HttpRequest back;
    back.url = location;
    // The listener answers 200 for a forged state too, so the refusal shows in the callback's
    // result and not in the page.
    EXPECT_EQ(net::HttpClient::Perform(back).status, 200);
    nettest::RunUntil([&] { return result.has_value(); });
    return result;
  }
};

TEST_F(HubLoopbackSignIn, ListenerReceivesTheRedirectAndChecksState) {
  EXPECT_EQ(Run(""), std::optional<bool>(true));
  EXPECT_TRUE(Authentication::Instance().IsAuthorized());
  // Without this sign-out the first sign-in would still stand, and the last IsAuthorized check
  // could not show that the forged run gained nothing.
  Authentication::Instance().Logout();
  EXPECT_EQ(Run("forged"), std::optional<bool>(false));
  EXPECT_FALSE(Authentication::Instance().IsAuthorized());
  // The single grant belongs to the first run: the forged redirect is refused before its code is
  // exchanged.
  EXPECT_EQ(sim->tokenGrants(), 1);
}

}  // namespace
}  // namespace engine::hosting
