// The service's responses are outside input: the envelope and every record parser must refuse bad shapes with
// RecordFormatException and nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/hosting/Records.h"

using engine::hosting::RecordFormatException;
using engine::hosting::Records;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::hosting::ApiEnvelope env;
  try {
    env = Records::ParseEnvelope(text);
  } catch (const RecordFormatException&) {
    return 0;
  }
  auto attempt = [&](auto parse) {
    try {
      parse(env.data);
    } catch (const RecordFormatException&) {}
  };
  attempt([](const nlohmann::json& j) { Records::ParseAccount(j); });
  attempt([](const nlohmann::json& j) { Records::ParseCharacterModel(j); });
  attempt([](const nlohmann::json& j) { Records::ParseCharacterModelList(j); });
  attempt([](const nlohmann::json& j) { Records::ParseDownloadLicense(j); });
  attempt([](const nlohmann::json& j) { Records::ParseWebImage(j); });
  attempt([](const nlohmann::json& j) { Records::ParseUser(j); });
  return 0;
}
