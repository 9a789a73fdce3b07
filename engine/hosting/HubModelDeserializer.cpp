/*
 * Fetches a model file with a download licence and rejects bytes that are not a GLB of the
 * expected length. The download coroutine takes out a licence, streams the file with it, gives the
 * licence back and then checks the bytes, so its caller gets either checked bytes or an exception.
 * The cache is not touched here; the name builder just supplies the entry name to use with it.
 */
#include "engine/hosting/HubModelDeserializer.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/core/Debug.h"
#include "engine/hosting/HubApi.h"

namespace engine::hosting {

namespace {
// Bad bytes surface as the same exception type as a failed API call, with the status left at 0.
[[noreturn]] void Invalid(const std::string& why) {
  ApiErrorFormat e;
  e.code = "INVALID_MODEL";
  e.message = "the downloaded file is not a usable model: " + why;
  throw ApiErrorException(std::move(e));
}

// GLB numbers are little-endian; putting them together byte by byte works on hosts of either byte
// order and at unaligned addresses. The bytes 02 00 00 00 give 2.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

HubModelDeserializer& HubModelDeserializer::Instance() {
  static HubModelDeserializer instance;
  return instance;
}

std::string HubModelDeserializer::CacheName(const CharacterModel& model, const std::string& accountId) {
  const std::string version =
      model.latest_character_model_version ? model.latest_character_model_version->id : std::string();
  // Account 7, model 42 and version 3 give "u7-model-42-v3". A new version gets a new name, so the
  // old entry is no longer hit and ages out in the cache's trim.
  return "u" + accountId + "-model-" + model.id + (version.empty() ? "" : "-v" + version);
}

void HubModelDeserializer::CheckModelBytes(const std::vector<uint8_t>& bytes, uint64_t expectedSize) {
  if (expectedSize > 0 && bytes.size() != expectedSize)
    Invalid(std::to_string(bytes.size()) + " bytes where the service lists " + std::to_string(expectedSize));
  // The 12-byte GLB header plus the 8-byte header of its first chunk; this also keeps the reads at
  // offsets 4 and 8 in bounds.
  if (bytes.size() < 20) Invalid("too short for a GLB file");
  if (std::memcmp(bytes.data(), "glTF", 4) != 0) Invalid("no GLB header");
  if (ReadU32(bytes.data() + 4) != 2) Invalid("not GLB version 2");
  if (ReadU32(bytes.data() + 8) != bytes.size()) Invalid("the GLB header's length is not the file's");
}

Task<std::vector<uint8_t>> HubModelDeserializer::DownloadAsync(CharacterModelPtr model,
                                                               std::function<void(float)> onProgress) {
  if (!model) throw std::invalid_argument("HubModelDeserializer: no model");
  const DownloadLicense license = co_await HubApi::PostDownloadLicenseAsync(model->id);
  const uint64_t expected = model->latest_character_model_version
                                ? static_cast<uint64_t>(model->latest_character_model_version->original_file_size)
                                : 0;
  // Progress stays below 1 until every byte is in.
  auto progress = [onProgress](uint64_t now, uint64_t total) {
    // A total of 0 means an unknown length and would divide by zero. 150 of 200 bytes reports
    // 0.75, 200 of 200 reports 0.99.
    if (onProgress && total > 0)
      onProgress(std::min(0.99f, static_cast<float>(static_cast<double>(now) / static_cast<double>(total))));
  };
  std::vector<uint8_t> bytes;
  // Parks the failure so that the licence is dropped on both paths before the exception goes on to
  // the caller.
  std::exception_ptr failure;
  try {
    bytes = co_await HubApi::DownloadAsync(license.id, progress, expected);
  } catch (...) {
    failure = std::current_exception();
  }
  // The licence is only needed for the download; drop it either way.
  HubApi::DeleteDownloadLicense(license.id, nullptr, [](ApiErrorFormat e) {
    Debug::LogWarningFormat("hub: the download licence could not be dropped: {}", e.code);
  });
  if (failure) std::rethrow_exception(failure);
  CheckModelBytes(bytes, expected);
  co_return bytes;
}

}  // namespace engine::hosting
