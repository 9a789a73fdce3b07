#pragma once

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/tasks/Task.h"
#include "src/models/IVRMItemInfo.h"
#include "src/models/VrmLoadState.h"

namespace quillora {

// One avatar the system can show: where it comes from, how to bring it into the scene and take it out again.
class IVRMImporter {
 public:
  virtual ~IVRMImporter() = default;
  // Completes when the model is in the scene, or faults with the load's error.
  virtual engine::Task<void> LoadAsync() = 0;
  // The imported model's root object (null before a completed load).
  virtual engine::GameObject* Root() const = 0;
  virtual VrmLoadState currentState() const = 0;
  virtual void setCurrentState(VrmLoadState value) = 0;
  virtual IVRMItemInfo* GetVRMItemInfo() = 0;
  // Takes the model out of the scene and returns to NotLoaded.
  virtual void Unload() = 0;

  // Expires when the importer is destroyed: whoever awaits its load can tell, after the wait, whether it may
  // still touch it.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }

 protected:
  // First thing in a destructor: a load that its members' destruction ends may resume at once, and must then
  // see the importer as gone.
  void EndLifetime() { lifetime_.reset(); }

 private:
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace quillora
