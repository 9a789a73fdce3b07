#pragma once

#include <functional>

#include "src/models/IVRMImporter.h"

namespace quillora {

// Keeps the state and tells the owner of every write (also of an unchanged value).
class VRMImporterBase : public IVRMImporter {
 public:
  using StateAction = std::function<void(IVRMImporter*, VrmLoadState)>;

  explicit VRMImporterBase(StateAction action) : action(std::move(action)) {}

  VrmLoadState currentState() const override { return vrmLoadState; }
  void setCurrentState(VrmLoadState value) override {
    vrmLoadState = value;
    if (action) action(this, value);
  }

 protected:
  StateAction action;
  VrmLoadState vrmLoadState = VrmLoadState::NotLoaded;
};

}  // namespace quillora
