#include "engine/vrm/VrmData.h"

#include <fstream>
#include <iterator>

#include <fmt/format.h>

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

}  // namespace engine::vrm
