#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

class CharacterManager;

namespace quillora {

class VRMImporter;
class VRMLoader;

// Stands in for the menu until it lands: loads the built-in avatar through the loader at start (the hub composes
// it on the loader's after-load event) and calls the character with the C key, as the call-character button will,
// and once in scripted runs.
class CharacterCaller : public engine::Behaviour {
 public:
  engine::Ref<VRMLoader> loader;                 // scene
  engine::Ref<CharacterManager> characterManager;  // scene
  // Scene time of the scripted call, in seconds; negative: only the key calls.
  float appearAfter = -1;

  void Start() override;
  void Update() override;

 private:
  // Keeps the model alive: the importer owns the avatar's objects.
  std::shared_ptr<VRMImporter> importer_;
  bool scriptedCallDone_ = false;
};

}  // namespace quillora
