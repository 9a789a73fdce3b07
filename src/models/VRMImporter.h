#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/vrm/RuntimeGltfInstance.h"
#include "engine/vrm/VRMImporterContext.h"
#include "engine/vrm/VrmListing.h"
#include "src/models/VRMImporterBase.h"
#include "src/models/VRMItemInfoFromVRMMeta.h"

namespace quillora {

// The importer of a VRM file on this device. Main thread only.
class VRMImporter : public VRMImporterBase {
 public:
  // context: the parsed file (see engine::vrm::VRMImporterContext::FromFile). Reads the meta with its thumbnail;
  // a failure there propagates and no importer is made.
  VRMImporter(std::unique_ptr<engine::vrm::VRMImporterContext> context, StateAction onStateChanged,
              std::string filePath, bool isPreIn);
  // For a model list: from the file's meta and thumbnail alone (engine::vrm::VrmListing); the file is parsed when it
  // is first loaded.
  VRMImporter(engine::vrm::VRMMetaWithThumbnail meta, StateAction onStateChanged, std::string filePath, bool isPreIn);
  // Reads the listing of the file (its header, JSON and thumbnail only), then constructs. Throws
  // engine::vrm::VrmFormatException.
  static std::unique_ptr<VRMImporter> ForList(const std::string& filePath, StateAction onStateChanged, bool isPreIn);
  // The same from a listing read already (on a worker); main thread, for the thumbnail's texture.
  static std::unique_ptr<VRMImporter> ForList(engine::vrm::VrmListing listing, const std::string& filePath,
                                              StateAction onStateChanged, bool isPreIn);
  // Parses the file, then constructs. Throws engine::vrm::VrmFormatException.
  static std::unique_ptr<VRMImporter> FromFile(const std::string& filePath, StateAction onStateChanged, bool isPreIn);
  // The same with the file read and parsed on the worker pool; completes on the main thread.
  static engine::Task<std::unique_ptr<VRMImporter>> FromFileAsync(std::string filePath, StateAction onStateChanged,
                                                                  bool isPreIn);
  ~VRMImporter() override;

  engine::Task<void> LoadAsync() override;
  engine::GameObject* Root() const override;
  IVRMItemInfo* GetVRMItemInfo() override { return vrmItemInfo.get(); }
  void Unload() override;

  const std::string& path() const { return filePath; }
  engine::vrm::RuntimeGltfInstance* instance() const { return vrmInstance.get(); }
  // False after an unload whose re-read failed, or after a failed import: the next load parses the file again.
  bool hasContext() const { return vrmImporterContext != nullptr; }
  // True while the file is read again after an unload (on the worker pool; a load waits for it).
  bool reparsing() const { return reparsing_; }

 private:
  void TakeContext(std::shared_ptr<const engine::vrm::VrmData> data);
  engine::Task<void> ReparseAfterUnload();

  std::unique_ptr<engine::vrm::VRMImporterContext> vrmImporterContext;
  std::unique_ptr<VRMItemInfoFromVRMMeta> vrmItemInfo;
  std::shared_ptr<engine::vrm::RuntimeGltfInstance> vrmInstance;
  std::string filePath;
  uint64_t unloads_ = 0;  // a load that sees this change was overtaken by an unload
  bool reparsing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once destroyed, for the re-read in flight
  engine::Task<void> reparse_;
};

}  // namespace quillora
