#pragma once

#include <string>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/platform/Application.h"

// The system browser and the user in it, for the tests and benchmarks that sign in against hub-sim.
namespace hubtest {

// The system browser: remembers what it was asked to open.
class RecordingLauncher : public engine::IUrlLauncher {
 public:
  bool Launch(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
  std::vector<std::string> urls;
};

// Plays the user in the browser: opens the authorisation page and reads the code it shows.
inline std::string CodeFromBrowser(const std::string& url) {
  engine::net::HttpRequest r;
  r.url = url;
  engine::net::HttpResponse res = engine::net::HttpClient::Perform(r);
  const std::string body = res.BodyText();
  const std::string mark = "id=\"authorization_code\">";
  const size_t at = body.find(mark);
  if (res.status != 200 || at == std::string::npos) return {};
  const size_t from = at + mark.size();
  const size_t to = body.find('<', from);
  return to == std::string::npos ? std::string() : body.substr(from, to - from);
}

}  // namespace hubtest
