#include <sys/stat.h>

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

class HubClient : public HubSimFixture {
 protected:
  // The whole browser sign-in by pasted code; the result the SDK reported.
  std::optional<bool> SignIn(const std::string& user = "1001", bool pasteWholeRedirect = false,
                             std::string state = {}) {
    sim->SetBrowserUser(user);
    InitSdk();
    auto browser = BrowserAuthorize::GenerateInstance(config);
    std::optional<bool> result;
    browser->OpenBrowser([&](bool ok) { result = ok; });
    if (launcher->urls.empty()) return result;
    const std::string url = launcher->urls.back();
    const std::string code = hubtest::CodeFromBrowser(url);
    EXPECT_FALSE(code.empty());
    if (pasteWholeRedirect) {
      if (state.empty()) state = hubtest::QueryValue(url, "state");
      browser->RegisterCode("http://127.0.0.1/callback?code=" + code + "&state=" + state);
    } else {
      browser->RegisterCode("  " + code + "\n");
    }
    nettest::RunUntil([&] { return result.has_value(); });
    return result;
  }

  template <class T>
  struct Outcome {
    std::optional<T> value;
    std::optional<ApiErrorFormat> error;
    bool done() const { return value || error; }
  };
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
  EXPECT_EQ(url.rfind(sim->baseUrl() + "/oauth/authorize?", 0), 0u);
  EXPECT_EQ(hubtest::QueryValue(url, "code_challenge_method"), "S256");
  EXPECT_EQ(hubtest::QueryValue(url, "response_type"), "code");
  EXPECT_GE(hubtest::QueryValue(url, "state").size(), 32u);
  EXPECT_EQ(hubtest::QueryValue(url, "code_challenge").size(), 43u);
  EXPECT_TRUE(Authentication::Instance().IsAuthorized());
  EXPECT_EQ(sim->tokenGrants(), 1);

  const std::string tokenFile = Authentication::Instance().GetClient()->tokenFile();
  struct stat st {};
  ASSERT_EQ(::stat(tokenFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);

  auto account = Call<Account>([](auto ok, auto err) { HubApi::GetAccount(ok, err); });
  ASSERT_TRUE(account.value);
  EXPECT_EQ(account.value->user_detail.user.name, "Aster");

  // Refresh once too, so the rotated tokens are also kept out of the log.
  sim->ExpireAccessTokens();
  ASSERT_TRUE(Call<Account>([](auto ok, auto err) { HubApi::GetAccount(ok, err); }).value);
  std::ifstream in(tokenFile);
  const nlohmann::json stored = nlohmann::json::parse(in);
  const std::vector<std::string> secrets = {stored["access_token"], stored["refresh_token"], sim->lastIssuedCode(),
                                            sim->options().clientSecret};
  for (const auto& line : log.Lines()) {
    for (const auto& s : secrets) EXPECT_EQ(line.text.find(s), std::string::npos) << line.text;
  }

  // A second start reads the stored sign-in; sign-out forgets it everywhere.
  InitSdk();
  EXPECT_TRUE(Authentication::Instance().IsAuthorized());
  Authentication::Instance().Logout();
  EXPECT_FALSE(Authentication::Instance().IsAuthorized());
  EXPECT_FALSE(std::filesystem::exists(tokenFile));
  InitSdk();
  EXPECT_FALSE(Authentication::Instance().IsAuthorized());
}

TEST_F(HubClient, RedirectWithWrongStateIsRefused) {
  LogCapture log;
  EXPECT_EQ(SignIn("1001", true, "forged-state"), std::optional<bool>(false));
  EXPECT_FALSE(Authentication::Instance().IsAuthorized());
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
  browser->RegisterCode("not-a-code-the-service-issued");
  ASSERT_TRUE(nettest::RunUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);

  struct Refusing : IUrlLauncher {
    bool Launch(const std::string&) override { return false; }
  };
  Application::SetUrlLauncher(std::make_shared<Refusing>());
  auto second = BrowserAuthorize::GenerateInstance(config);
  std::optional<bool> r2;
  second->OpenBrowser([&](bool ok) { r2 = ok; });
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
  for (const auto& r : sim->Requests()) pages += r.path == "/api/account/character_models";
  EXPECT_EQ(pages, 2);  // two per page

  auto hearts = Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetHearts(100, ok, err); });
  ASSERT_TRUE(hearts.value);
  ids.clear();
  for (auto& m : *hearts.value) ids.push_back(m->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"203", "202", "201", "103"}));

  auto three = Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetHearts(3, ok, err); });
  ASSERT_TRUE(three.value);
  EXPECT_EQ(three.value->size(), 3u);
}

TEST_F(HubClient, UnauthorizedRefreshesOnceThenSignsOutWhenRefused) {
  ASSERT_TRUE(SignIn().value_or(false));
  auto client = Authentication::Instance().GetClient();
  int signedOut = 0;
  client->onSignedOut = [&] { ++signedOut; };

  // Two calls meet the expired token together: one refresh serves both.
  sim->ExpireAccessTokens();
  auto a = Call<Account>([](auto ok, auto err) { HubApi::GetAccount(ok, err); });
  EXPECT_TRUE(a.value);
  sim->ExpireAccessTokens();
  Outcome<Account> first, second;
  HubApi::GetAccount([&](Account v) { first.value = v; }, [&](ApiErrorFormat e) { first.error = e; });
  HubApi::GetAccount([&](Account v) { second.value = v; }, [&](ApiErrorFormat e) { second.error = e; });
  ASSERT_TRUE(nettest::RunUntil([&] { return first.done() && second.done(); }));
  EXPECT_TRUE(first.value && second.value);
  EXPECT_EQ(sim->refreshGrants(), 2);
  EXPECT_EQ(signedOut, 0);

  sim->ExpireAccessTokens();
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
  EXPECT_EQ(sim->refreshGrants(), 1);
}

TEST_F(HubClient, ExpiredStoredSignInIsRenewedBeforeUse) {
  ASSERT_TRUE(SignIn().value_or(false));
  int64_t now = OAuthClient::Now();
  OAuthClient::SetClockForTests([&] { return now; });
  now += 7200;  // past expires_in
  std::optional<bool> ok;
  Authentication::Instance().AuthorizeWithExistAccount([&](bool r) { ok = r; },
                                                       [](const HttpRequestFailedException&) {});
  ASSERT_TRUE(nettest::RunUntil([&] { return ok.has_value(); }));
  EXPECT_TRUE(*ok);
  EXPECT_EQ(sim->refreshGrants(), 1);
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

  for (const char* body :
       {"{not json", "[1,2]", R"({"data":[{"id":"1"}]})", R"({"data":[{"id":7,"character":{"user":{"name":"x"}}}]})",
        R"({"data":[{"id":"1","is_hearted":"yes","character":{"user":{"id":"1"}}}]})",
        R"({"data":[],"_links":{"next":"x"}})"}) {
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
  Account a = Records::ParseAccount(env.data);
  EXPECT_EQ(a.user_detail.user.id, "5");
  ASSERT_TRUE(a.user_detail.user.icon.sq50);
  EXPECT_EQ(a.user_detail.user.icon.sq50->url, "https://i/50.png");
  EXPECT_EQ(env.next, std::optional<std::string>("/api/x?max_id=3"));

  auto m = Records::ParseCharacterModel(nlohmann::json::parse(R"({"id":"9","name":null,"license":{"credit":"necessary"},
      "character":{"name":null,"user":{"id":"5","name":"N"}},"latest_character_model_version":{"id":"v","original_file_size":12}})"));
  EXPECT_EQ(m->name, "");
  EXPECT_EQ(m->license->credit, "necessary");
  EXPECT_EQ(m->latest_character_model_version->original_file_size, 12);
  EXPECT_FALSE(m->portrait_image.sq300);

  // A hostile service's deep value is refused while it is read (it used to overflow the stack when copied).
  std::string deep = R"({"data": )";
  for (int i = 0; i < 100000; ++i) deep += R"({"a": )";
  deep += "0" + std::string(100000, '}') + "}";
  try {
    Records::ParseEnvelope(deep);
    ADD_FAILURE() << "deep response accepted";
  } catch (const RecordFormatException& e) {
    EXPECT_NE(std::string(e.what()).find("nested deeper than 64 levels"), std::string::npos) << e.what();
  }

  auto err =
      Records::ParseEnvelope(R"({"data":null,"error":{"code":"COMMON_NOT_FOUND","message":"m","details":{"k":1}}})");
  ASSERT_TRUE(err.error);
  EXPECT_EQ(err.error->code, "COMMON_NOT_FOUND");
  EXPECT_EQ(err.error->details["k"], 1);

  for (const char* bad :
       {R"({"id":"1"})", R"({"id":[],"character":{"user":{"id":"1"}}})",
        R"({"id":"1","character":{"user":{"id":"1"}},"portrait_image":{"sq300":{"width":3}}})",
        R"({"id":"1","character":{"user":{"id":"1"}},"latest_character_model_version":{"original_file_size":-5}})",
        R"({"id":"1","character":{"user":{"id":"1"}},"tags":{}})"}) {
    EXPECT_THROW(Records::ParseCharacterModel(nlohmann::json::parse(bad)), RecordFormatException) << bad;
  }
}

TEST_F(HubClient, DownloadFollowsTheRedirectWithoutAuthorizationAndCachesEncrypted) {
  ASSERT_TRUE(SignIn().value_or(false));
  auto list = Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetHearts(100, ok, err); });
  ASSERT_TRUE(list.value);
  CharacterModelPtr model;
  for (auto& m : *list.value)
    if (m->id == "201") model = m;
  ASSERT_TRUE(model);

  const std::string dir = Paths::temporaryCachePath() + "/hubcache-test";
  HubModelDeserializer d;
  d.SetCache(ModelCache(dir));
  std::vector<float> progress;
  sim->ClearRequests();
  auto task = d.FetchAsync(model, "pass: 0123456789ab", [&](float p) { progress.push_back(p); });
  ASSERT_TRUE(nettest::RunUntilDone(task));
  auto bytes = task.GetResult();
  std::ifstream original(hubtest::BuildDir() + "/assets/Tessaline.vrm", std::ios::binary);
  std::vector<uint8_t> expected((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, expected);
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 1.0f);
  EXPECT_LT(progress.front(), 1.0f);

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
    for (const auto& r : sim->Requests())
      if (r.method == "DELETE") return true;
    return false;
  }));

  // At rest the file is not the model, and the key file is owner-only.
  const std::string file = d.cache().PathOf(HubModelDeserializer::CacheName(*model));
  std::ifstream enc(file, std::ios::binary);
  std::string head(4, '\0');
  enc.read(head.data(), 4);
  EXPECT_NE(head, "glTF");
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/install.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);

  // A second fetch comes from the cache; a wrong pass phrase or a tampered file does not decrypt.
  const int downloads = sim->storageDownloads();
  auto again = d.FetchAsync(model, "pass: 0123456789ab", nullptr);
  ASSERT_TRUE(nettest::RunUntilDone(again));
  EXPECT_EQ(again.GetResult(), expected);
  EXPECT_EQ(sim->storageDownloads(), downloads);
  EXPECT_FALSE(d.cache().Load(HubModelDeserializer::CacheName(*model), "another phrase"));
  EXPECT_FALSE(std::filesystem::exists(file));  // dropped
  d.cache().Store("t", expected, "p");
  {
    std::fstream f(d.cache().PathOf("t"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);
    f.put('\x5a');
  }
  EXPECT_FALSE(d.cache().Load("t", "p"));
}

TEST_F(HubClient, OversizeModelDownloadIsCutOff) {
  nlohmann::json cfg = sim->ClientConfig();
  WriteConfig(cfg);
  config = SDKConfiguration::LoadFromFile(SDKConfiguration::DefaultPath());
  config.apiConfig.maxModelBytes = 4096;
  ASSERT_TRUE(SignIn().value_or(false));
  auto list =
      Call<std::vector<CharacterModelPtr>>([](auto ok, auto err) { HubApi::GetAccountCharacterModels(1, ok, err); });
  ASSERT_TRUE(list.value && !list.value->empty());
  HubModelDeserializer d;
  d.SetCache(ModelCache(Paths::temporaryCachePath() + "/hubcache-oversize"));
  auto task = d.FetchAsync(list.value->front(), "p", nullptr);
  ASSERT_TRUE(nettest::RunUntilDone(task));
  ASSERT_TRUE(task.IsFaulted());
  try {
    task.GetResult();
  } catch (const ApiErrorException& e) {
    EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(d.cache().Contains(HubModelDeserializer::CacheName(*list.value->front())));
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
    std::ofstream(path) << c.json;
    try {
      SDKConfiguration::LoadFromFile(path);
      ADD_FAILURE() << c.json;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos);
    }
  }
  EXPECT_EQ(Pkce::ChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

}  // namespace
}  // namespace engine::hosting

namespace engine::hosting {
namespace {

class HubLoopbackSignIn : public hubtest::HubSimFixture {
 protected:
  // Opens the sign-in with a loopback redirect and lets the "browser" follow the service's redirect,
  // optionally with a forged state.
  std::optional<bool> Run(const std::string& forgedState) {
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
    EXPECT_EQ(page.status, 302);
    std::string location = page.Header("location");
    EXPECT_EQ(location.rfind(browser->redirectUri() + "?", 0), 0u) << location;
    if (!forgedState.empty()) {
      location = location.substr(0, location.find("&state=")) + "&state=" + forgedState;
    }
    net::HttpRequest back;
    back.url = location;
    EXPECT_EQ(net::HttpClient::Perform(back).status, 200);
    nettest::RunUntil([&] { return result.has_value(); });
    return result;
  }
};

TEST_F(HubLoopbackSignIn, ListenerReceivesTheRedirectAndChecksState) {
  EXPECT_EQ(Run(""), std::optional<bool>(true));
  EXPECT_TRUE(Authentication::Instance().IsAuthorized());
  Authentication::Instance().Logout();
  EXPECT_EQ(Run("forged"), std::optional<bool>(false));
  EXPECT_FALSE(Authentication::Instance().IsAuthorized());
  EXPECT_EQ(sim->tokenGrants(), 1);
}

}  // namespace
}  // namespace engine::hosting
