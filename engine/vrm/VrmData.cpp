#include "engine/vrm/VrmData.h"

#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "engine/tasks/Awaitables.h"

namespace engine::vrm {

std::shared_ptr<const VrmData> VrmData::Parse(std::span<const uint8_t> bytes, std::string sourceName) {
  std::shared_ptr<VrmData> data(new VrmData());
  data->doc_ = engine::vrm::Parse(bytes);
  data->vrm_ = ReadVrm(data->doc_);
  data->source_ = std::move(sourceName);
  return data;
}

std::shared_ptr<const VrmData> VrmData::ParseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw VrmFormatException(fmt::format("cannot open \"{}\"", path));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw VrmFormatException(fmt::format("cannot read \"{}\"", path));
  try {
    return Parse(bytes, path);
  } catch (const VrmFormatException& e) {
    throw VrmFormatException(fmt::format("{}: {}", path, e.what()));
  }
}

Task<std::shared_ptr<const VrmData>> VrmData::ParseAsync(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string sourceName) {
  if (!bytes) throw std::invalid_argument("VrmData::ParseAsync: no bytes");
  co_await SwitchToThreadPool();
  std::shared_ptr<const VrmData> data;
  std::exception_ptr error;
  try {
    data = Parse(*bytes, std::move(sourceName));
  } catch (...) {
    error = std::current_exception();
  }
  co_await SwitchToMainThread();  // the caller sees the result (or the fault) on the main thread
  if (error) std::rethrow_exception(error);
  co_return data;
}

Task<std::shared_ptr<const VrmData>> VrmData::ParseFileAsync(std::string path) {
  co_await SwitchToThreadPool();
  std::shared_ptr<const VrmData> data;
  std::exception_ptr error;
  try {
    data = ParseFile(path);
  } catch (...) {
    error = std::current_exception();
  }
  co_await SwitchToMainThread();
  if (error) std::rethrow_exception(error);
  co_return data;
}

}  // namespace engine::vrm
