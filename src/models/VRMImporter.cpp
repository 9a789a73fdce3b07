#include "src/models/VRMImporter.h"

#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/tasks/Awaitables.h"
#include "engine/vrm/VrmListing.h"

namespace quillora {

using engine::vrm::VrmData;
using engine::vrm::VRMImporterContext;

VRMImporter::VRMImporter(std::unique_ptr<VRMImporterContext> context, StateAction onStateChanged, std::string path,
                         bool isPreIn)
    : VRMImporterBase(std::move(onStateChanged)), vrmImporterContext(std::move(context)) {
  if (!vrmImporterContext) throw std::invalid_argument("VRMImporter: no import context");
  vrmItemInfo = std::make_unique<VRMItemInfoFromVRMMeta>(vrmImporterContext->ReadMeta(true), isPreIn);
  filePath = std::move(path);
}

VRMImporter::VRMImporter(engine::vrm::VRMMetaWithThumbnail meta, StateAction onStateChanged, std::string path,
                         bool isPreIn)
    : VRMImporterBase(std::move(onStateChanged)) {
  vrmItemInfo = std::make_unique<VRMItemInfoFromVRMMeta>(std::move(meta), isPreIn);
  filePath = std::move(path);
}

std::unique_ptr<VRMImporter> VRMImporter::ForList(const std::string& path, StateAction onStateChanged, bool isPreIn) {
  return ForList(engine::vrm::VrmListing::Read(path), path, std::move(onStateChanged), isPreIn);
}

std::unique_ptr<VRMImporter> VRMImporter::ForList(engine::vrm::VrmListing listing, const std::string& path,
                                                  StateAction onStateChanged, bool isPreIn) {
  engine::vrm::VRMMetaWithThumbnail meta;
  meta.meta = std::move(listing.meta);
  if (listing.thumbnail) {
    auto& img = *listing.thumbnail;
    auto tex = engine::Texture2D::Create(img.width, img.height, engine::TextureFormat::RGBA32, false);
    if (!tex->valid() || !tex->LoadRawTextureData(img.rgba))
      throw engine::vrm::VrmFormatException("thumbnail: cannot make its texture");
    tex->name = "thumbnail";
    tex->Apply(false, false);
    meta.thumbnail = tex;
  }
  return std::make_unique<VRMImporter>(std::move(meta), std::move(onStateChanged), path, isPreIn);
}

std::unique_ptr<VRMImporter> VRMImporter::FromFile(const std::string& path, StateAction onStateChanged, bool isPreIn) {
  return std::make_unique<VRMImporter>(VRMImporterContext::FromFile(path), std::move(onStateChanged), path, isPreIn);
}

engine::Task<std::unique_ptr<VRMImporter>> VRMImporter::FromFileAsync(std::string path, StateAction onStateChanged,
                                                                      bool isPreIn) {
  auto data = co_await VrmData::ParseFileAsync(path);
  co_return std::make_unique<VRMImporter>(std::make_unique<VRMImporterContext>(std::move(data)),
                                          std::move(onStateChanged), path, isPreIn);
}

VRMImporter::~VRMImporter() {
  EndLifetime();
  *alive_ = false;
  if (vrmInstance) vrmInstance->Dispose();
}

engine::GameObject* VRMImporter::Root() const { return vrmInstance ? vrmInstance->Root() : nullptr; }

void VRMImporter::TakeContext(std::shared_ptr<const VrmData> data) {
  auto context = std::make_unique<VRMImporterContext>(std::move(data));
  vrmItemInfo->UpdateMeta(context->ReadMeta(false));
  vrmImporterContext = std::move(context);
}

// A file that vanished or changed must not leave the importer stuck: the error is logged and the next load
// tries again.
engine::Task<void> VRMImporter::ReparseAfterUnload() {
  // Copied in the body, before the first suspension: the frame then owns its own reference.
  const std::shared_ptr<bool> alive = alive_;
  const std::string path = filePath;
  std::shared_ptr<const VrmData> data;
  std::string error;
  try {
    data = co_await VrmData::ParseFileAsync(path);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!*alive) co_return;
  reparsing_ = false;
  if (error.empty() && !vrmImporterContext) {
    try {
      TakeContext(std::move(data));
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (!error.empty()) {
    engine::Debug::LogErrorFormat("VRMImporter: \"{}\" cannot be read again after unloading; the next load retries: {}",
                                  path, error);
  }
}

engine::Task<void> VRMImporter::LoadAsync() {
  setCurrentState(VrmLoadState::Loading);
  const uint64_t unloadsAtStart = unloads_;
  const std::shared_ptr<bool> alive = alive_;
  if (reparsing_) {
    // Raw pointers in the awaited lambda: the frame's `alive` owns the flag.
    const bool* const flag = alive.get();
    const bool* const reparsing = &reparsing_;
    co_await engine::WaitUntil([flag, reparsing] { return !*flag || !*reparsing; });
    if (!*alive) throw std::runtime_error("VRMImporter: destroyed while it loaded");
  }
  // After an unload whose re-read failed, or a failed import, the file is parsed now (on the worker pool); an
  // error faults the task.
  if (!vrmImporterContext) {
    auto data = co_await VrmData::ParseFileAsync(filePath);
    if (!*alive) throw std::runtime_error("VRMImporter: destroyed while it loaded");
    if (unloadsAtStart != unloads_) throw std::runtime_error("VRMImporter: the model was unloaded while it loaded");
    if (!vrmImporterContext) TakeContext(std::move(data));
  }
  std::shared_ptr<engine::vrm::RuntimeGltfInstance> instance;
  std::exception_ptr error;
  try {
    instance = co_await vrmImporterContext->LoadAsync();
  } catch (...) {
    error = std::current_exception();
  }
  // Destroyed meanwhile: its context was disposed, which ended the build; nothing of it may be touched now.
  if (!*alive) {
    if (instance) instance->Dispose();
    throw std::runtime_error("VRMImporter: destroyed while it loaded");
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
  // The thumbnail is read only once, at construction. The file is read again on the worker pool, so an unload
  // keeps the main thread free.
  vrmItemInfo->vrmMeta.thumbnail.reset();
  if (!reparsing_) {
    reparsing_ = true;
    reparse_ = ReparseAfterUnload();
  }
}

}  // namespace quillora
