#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"
#include "engine/vrm/GltfDocument.h"
#include "engine/vrm/VrmExtension.h"

namespace engine::vrm {

// Whether a file must be a VRM model. Optional takes a plain glTF model too (a prop named by a code); a VRM
// extension that is there is still read and checked as with Required.
enum class VrmRequirement { Required, Optional };

// A parsed and validated VRM file: the glTF document and its VRM extension (empty, with hasVrm() false, for a
// plain glTF model parsed with VrmRequirement::Optional). Immutable once made, so the import's worker steps may
// read it while the main thread holds it.
class VrmData {
 public:
  // Parses GLB/glTF bytes (the container is detected from the bytes). Throws VrmFormatException.
  static std::shared_ptr<const VrmData> Parse(std::span<const uint8_t> bytes, std::string sourceName = {},
                                              VrmRequirement requirement = VrmRequirement::Required);
  // The same reading the BIN chunk in place: the data keeps the bytes alive instead of a copy of them.
  static std::shared_ptr<const VrmData> Parse(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                              std::string sourceName = {}, const JsonCheckedHook& onJsonChecked = {},
                                              VrmRequirement requirement = VrmRequirement::Required);
  // Reads the whole file, then parses it. A file that cannot be read is a VrmFormatException too.
  static std::shared_ptr<const VrmData> ParseFile(const std::string& path);
  // Parse and ParseFile on the worker pool (reading the file too), completing on the main thread, so a load
  // from bytes keeps the main thread free. The bytes are kept alive by the task.
  static Task<std::shared_ptr<const VrmData>> ParseAsync(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                         std::string sourceName = {},
                                                         VrmRequirement requirement = VrmRequirement::Required);
  static Task<std::shared_ptr<const VrmData>> ParseFileAsync(std::string path);

  const GltfDocument& document() const { return doc_; }
  const VrmExtension& vrm() const { return vrm_; }
  // False only for a plain glTF model: no humanoid, expressions or look-at to build.
  bool hasVrm() const { return hasVrm_; }
  const std::string& sourceName() const { return source_; }

 private:
  VrmData() = default;
  GltfDocument doc_;
  VrmExtension vrm_;
  bool hasVrm_ = false;
  std::string source_;

  void ReadExtension(VrmRequirement requirement);
};

}  // namespace engine::vrm
