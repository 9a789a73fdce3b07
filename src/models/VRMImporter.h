#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/vrm/RuntimeGltfInstance.h"
#include "engine/vrm/VRMImporterContext.h"
#include "src/models/VRMImporterBase.h"
#include "src/models/VRMItemInfoFromVRMMeta.h"

namespace quillora {

// The importer of a VRM file on this device. Main thread only.
class VRMImporter : public VRMImporterBase {
 public:
  // context: the parsed file (see engine::vrm::VRMImporterContext::FromFile). Reads the meta with its thumbnail;
  // a failure there propagates and no importer is made.
  VRMImporter(std::unique_ptr<engine::vrm::VRMImporterContext> context, StateAction onStateChanged, std::string filePath,
              bool isPreIn);
  // Parses the file, then constructs. Throws engine::vrm::VrmFormatException.
  static std::unique_ptr<VRMImporter> FromFile(const std::string& filePath, StateAction onStateChanged, bool isPreIn);
  ~VRMImporter() override;

  engine::Task<void> LoadAsync() override;
  engine::GameObject* Root() const override;
  IVRMItemInfo* GetVRMItemInfo() override { return vrmItemInfo.get(); }
  void Unload() override;

  const std::string& path() const { return filePath; }
  engine::vrm::RuntimeGltfInstance* instance() const { return vrmInstance.get(); }
  // False after an unload whose re-read failed, or after a failed import: the next load parses the file again.
  bool hasContext() const { return vrmImporterContext != nullptr; }

 private:
  void Reparse();

  std::unique_ptr<engine::vrm::VRMImporterContext> vrmImporterContext;
  std::unique_ptr<VRMItemInfoFromVRMMeta> vrmItemInfo;
  std::shared_ptr<engine::vrm::RuntimeGltfInstance> vrmInstance;
  std::string filePath;
  uint64_t unloads_ = 0;  // a load that sees this change was overtaken by an unload
};

}  // namespace quillora
