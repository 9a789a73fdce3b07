/*
 * Reads the service registration from a JSON file and checks each setting as it is copied.
 * LoadDefault takes the file from the config directory and answers nullopt when it is missing or
 * LoadFromFile throws; LoadFromFile itself stops at the first problem. String settings go through
 * Text, while numbers are checked in place against their own ranges. The sign-in half is filled
 * first, because the API half copies its base URL and version from it.
 */
#include "engine/hosting/SDKConfiguration.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/JsonReader.h"
#include "engine/platform/Paths.h"

namespace engine::hosting {

namespace {
// A missing key and an explicit null are treated alike: the fallback, or an exception when the key
// is required. A value of another type throws even for an optional key.
std::string Text(const nlohmann::json& j, const char* key, const std::string& fallback, bool required) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) {
    if (required) throw std::runtime_error(std::string("hub configuration: \"") + key + "\" is missing");
    return fallback;
  }
  if (!it->is_string()) throw std::runtime_error(std::string("hub configuration: \"") + key + "\" is not text");
  return it->get<std::string>();
}
}  // namespace

SDKConfiguration SDKConfiguration::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("hub configuration: cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  bool tooDeep = false;
  nlohmann::json j = engine::JsonReader::TryParse(ss.str(), &tooDeep);
  if (tooDeep) throw std::runtime_error("hub configuration: " + path + " is " + engine::JsonReader::TooDeepMessage());
  if (j.is_discarded() || !j.is_object())
    throw std::runtime_error("hub configuration: " + path + " is not a JSON object");
  SDKConfiguration c;
  auto& a = c.authenticationMetaData;
  a.clientId = Text(j, "client_id", "", true);
  a.clientSecret = Text(j, "client_secret", "", true);
  a.redirectUri = Text(j, "redirect_uri", a.redirectUri, false);
  a.scope = Text(j, "scope", a.scope, false);
  // Trailing slashes go before the URL check and before the copy into apiConfig, so both halves
  // hold the same form: a value ending in "/v1//" ends in "/v1".
  a.baseUrl = Text(j, "base_url", a.baseUrl, false);
  while (!a.baseUrl.empty() && a.baseUrl.back() == '/') a.baseUrl.pop_back();
  a.apiVersion = Text(j, "api_version", a.apiVersion, false);
  a.tokenFile = Text(j, "token_file", "", false);
  if (!net::HttpClient::IsAllowedUrl(a.baseUrl)) {
    throw std::runtime_error("hub configuration: base_url must be https (plain http only to a loopback host)");
  }
  c.apiConfig.baseUrl = a.baseUrl;
  c.apiConfig.apiVersion = a.apiVersion;
  c.apiConfig.cacheDirectory = Text(j, "cache_dir", "", false);
  // Unlike the text keys, a null here is found, fails the integer test and throws.
  if (auto it = j.find("max_page_size"); it != j.end()) {
    // The range is tested in 64 bits before the value is narrowed to int, so a huge number is
    // refused, not wrapped into range.
    if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > 1000) {
      throw std::runtime_error("hub configuration: \"max_page_size\" must be an integer in 1..1000");
    }
    c.apiConfig.maxPageSize = it->get<int>();
  }
  if (auto it = j.find("cache_max_bytes"); it != j.end()) {
    // The parser stores only non-negative integers as unsigned, so -5 and 1.5 fail the type test
    // and 0 fails the range test.
    if (!it->is_number_unsigned() || it->get<uint64_t>() < 1)
      throw std::runtime_error("hub configuration: \"cache_max_bytes\" must be a positive integer");
    c.apiConfig.cacheMaxBytes = it->get<uint64_t>();
  }
  for (auto [key, target] : {std::pair{"timeout_seconds", &c.apiConfig.timeoutSeconds},
                             std::pair{"sign_in_timeout_seconds", &c.apiConfig.signInTimeoutSeconds}}) {
    auto it = j.find(key);
    if (it == j.end()) continue;
    if (!it->is_number() || !(it->get<double>() > 0))
      throw std::runtime_error(std::string("hub configuration: \"") + key + "\" must be a positive number");
    *target = it->get<double>();
  }
  return c;
}

std::string SDKConfiguration::DefaultPath() { return Paths::configPath() + "/hub.json"; }

std::optional<SDKConfiguration> SDKConfiguration::LoadDefault() {
  const std::string path = DefaultPath();
  std::error_code ec;
  // With an error_code, exists does not throw: a path that cannot be examined gives false and
  // counts as missing.
  if (!std::filesystem::exists(path, ec)) {
    Debug::LogFormat("hosting service: no registration ({}); sign-in is off", path);
    return std::nullopt;
  }
  try {
    return LoadFromFile(path);
  } catch (const std::exception& e) {
    Debug::LogWarning(e.what());
    return std::nullopt;
  }
}

}  // namespace engine::hosting
