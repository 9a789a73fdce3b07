/*
 * Builds the parsed model from bytes or a path: the glTF document comes first, then the VRM
 * extension is read from it, and the object is handed out only when both succeeded. The file route
 * loads everything into memory and joins the shared-bytes parse. The async forms run the same
 * calls on the worker pool and carry the result or the exception back to the main thread.
 */
#include "engine/vrm/VrmData.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "engine/tasks/Awaitables.h"

namespace engine::vrm {

// Needs doc_ filled already. hasVrm_ is set last, so it is true only when the extension was read
// in full.
void VrmData::ReadExtension(VrmRequirement requirement) {
  // Without the extension ReadVrm names what is missing; that is the refusal a VRM-only caller wants.
  if (requirement == VrmRequirement::Optional && !HasVrmExtension(doc_.json())) return;
  vrm_ = ReadVrm(doc_);
  hasVrm_ = true;
}

std::shared_ptr<const VrmData> VrmData::Parse(std::span<const uint8_t> bytes, std::string sourceName,
                                              VrmRequirement requirement) {
  std::shared_ptr<VrmData> data(new VrmData());
  data->doc_ = engine::vrm::Parse(bytes);
  data->ReadExtension(requirement);
  data->source_ = std::move(sourceName);
  return data;
}

// The hook goes to the document parse, ahead of the extension's checks, so a model can still be
// refused after the hook has run.
std::shared_ptr<const VrmData> VrmData::Parse(std::shared_ptr<const std::vector<uint8_t>> bytes, std::string sourceName,
                                              const JsonCheckedHook& onJsonChecked, VrmRequirement requirement) {
  std::shared_ptr<VrmData> data(new VrmData());
  data->doc_ = engine::vrm::Parse(std::move(bytes), onJsonChecked);
  data->ReadExtension(requirement);
  data->source_ = std::move(sourceName);
  return data;
}

std::shared_ptr<const VrmData> VrmData::ParseFile(const std::string& path) {
  // Opening at the end lets tellg below report the size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw VrmFormatException(fmt::format("cannot open \"{}\"", path));
  // With an error code a failed status query returns false instead of throwing a filesystem error,
  // so callers still get VrmFormatException.
  std::error_code ec;
  // A directory or device opens too, with no meaningful size.
  if (!std::filesystem::is_regular_file(path, ec))
    throw VrmFormatException(fmt::format("cannot read \"{}\": not a regular file", path));
  const std::streamoff size = in.tellg();
  if (size < 0) throw VrmFormatException(fmt::format("cannot read \"{}\"", path));
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes->data()), size);
  if (in.gcount() != size) throw VrmFormatException(fmt::format("cannot read \"{}\"", path));
  try {
    // The document reads the BIN chunk from these bytes, so they are its only copy.
    return Parse(std::shared_ptr<const std::vector<uint8_t>>(std::move(bytes)), path);
  } catch (const VrmFormatException& e) {
    throw VrmFormatException(fmt::format("{}: {}", path, e.what()));
  }
}

Task<std::shared_ptr<const VrmData>> VrmData::ParseAsync(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                         std::string sourceName, VrmRequirement requirement) {
  if (!bytes) throw std::invalid_argument("VrmData::ParseAsync: no bytes");
  co_await SwitchToThreadPool();
  std::shared_ptr<const VrmData> data;
  // A catch handler cannot co_await, so the exception is kept here and rethrown after the switch
  // back.
  std::exception_ptr error;
  try {
    data = Parse(std::move(bytes), std::move(sourceName), {}, requirement);
  } catch (...) {
    error = std::current_exception();
  }
  co_await SwitchToMainThread();  // the caller sees the result (or the fault) on the main thread
  if (error) std::rethrow_exception(error);
  co_return data;
}

// The path is taken by value because the coroutine still needs it after the thread switch, when
// the caller's string may be gone.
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
