#pragma once

#include <exception>
#include <memory>
#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/tasks/Task.h"
#include "src/models/IVRMImporter.h"

namespace quillora {

// The one place where an avatar enters or leaves the scene: at most one model shown, one load at a time.
class VRMLoader : public engine::Behaviour {
 public:
  VRMLoader() = default;
  VRMLoader(const VRMLoader&) = delete;

  engine::Event<IVRMImporter*> BeforeLoadEvents;
  engine::Event<IVRMImporter*> AfterLoadEvents;
  engine::Event<IVRMImporter*> UnloadEvents;
  // Raised after a failed import, once the importer is back at NotLoaded, with the error (the menu releases its
  // list lock on it and says what went wrong).
  engine::Event<IVRMImporter*, std::exception_ptr> LoadFailedEvents;

  // The importer whose model is in the scene, or null (also once that importer was destroyed).
  IVRMImporter* lastDisplayedImporter() const {
    return lastLoadedLifetime_.expired() ? nullptr : _lastLoadedImporterContext;
  }
  // False, doing nothing, while a load runs (also from inside one of its event handlers); else starts one.
  bool Load(IVRMImporter* importer);
  // The load sequence itself.
  engine::Task<void> LoadAsync(IVRMImporter* importer);
  // Kept for the menu, which registers every list item; nothing to do.
  void AddVRMImporterContext(IVRMImporter*) {}
  bool isLoading() const { return busy_; }

 private:
  IVRMImporter* _lastLoadedImporterContext = nullptr;
  std::weak_ptr<const void> lastLoadedLifetime_;
  std::optional<engine::Task<void>> loadModelTask;
  bool busy_ = false;
};

}  // namespace quillora
