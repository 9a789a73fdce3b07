#include "src/models/VRMImporter.h"

#include <stdexcept>

#include "engine/core/Debug.h"

namespace quillora {

using engine::vrm::VRMImporterContext;

VRMImporter::VRMImporter(std::unique_ptr<VRMImporterContext> context, StateAction onStateChanged, std::string path,
                         bool isPreIn)
    : VRMImporterBase(std::move(onStateChanged)), vrmImporterContext(std::move(context)) {
  if (!vrmImporterContext) throw std::invalid_argument("VRMImporter: no import context");
  vrmItemInfo = std::make_unique<VRMItemInfoFromVRMMeta>(vrmImporterContext->ReadMeta(true), isPreIn);
  filePath = std::move(path);
}

std::unique_ptr<VRMImporter> VRMImporter::FromFile(const std::string& path, StateAction onStateChanged, bool isPreIn) {
  return std::make_unique<VRMImporter>(VRMImporterContext::FromFile(path), std::move(onStateChanged), path, isPreIn);
}

VRMImporter::~VRMImporter() {
  if (vrmInstance) vrmInstance->Dispose();
}

engine::GameObject* VRMImporter::Root() const { return vrmInstance ? vrmInstance->Root() : nullptr; }

void VRMImporter::Reparse() {
  vrmImporterContext = VRMImporterContext::FromFile(filePath);
  vrmItemInfo->UpdateMeta(vrmImporterContext->ReadMeta(false));
}

engine::Task<void> VRMImporter::LoadAsync() {
  setCurrentState(VrmLoadState::Loading);
  // After an unload whose re-read failed, or a failed import, the file is parsed now; an error faults the task.
  if (!vrmImporterContext) Reparse();
  const uint64_t unloadsAtStart = unloads_;
  std::shared_ptr<engine::vrm::RuntimeGltfInstance> instance;
  std::exception_ptr error;
  try {
    instance = co_await vrmImporterContext->LoadAsync();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    // The context has released what it made; parse afresh next time so a retry starts clean.
    if (unloadsAtStart == unloads_ && vrmImporterContext) {
      vrmImporterContext->Dispose();
      vrmImporterContext.reset();
    }
    std::rethrow_exception(error);
  }
  if (unloadsAtStart != unloads_) {
    instance->Dispose();
    throw std::runtime_error("VRMImporter: the model was unloaded while it loaded");
  }
  if (vrmInstance) vrmInstance->Dispose();  // a second load without unload replaces the first
  vrmInstance = std::move(instance);
}

void VRMImporter::Unload() {
  ++unloads_;
  setCurrentState(VrmLoadState::NotLoaded);
  if (vrmInstance) {
    vrmInstance->Dispose();
    vrmInstance.reset();
  }
  if (vrmImporterContext) {
    vrmImporterContext->Dispose();
    vrmImporterContext.reset();
  }
  // A file that vanished or changed must not leave the importer stuck: the error is logged and the next load
  // tries again. The thumbnail is read only once, at construction.
  try {
    Reparse();
  } catch (const std::exception& e) {
    vrmItemInfo->vrmMeta.thumbnail.reset();
    engine::Debug::LogErrorFormat("VRMImporter: \"{}\" cannot be read again after unloading; the next load retries: {}",
                                  filePath, e.what());
  }
}

}  // namespace quillora
