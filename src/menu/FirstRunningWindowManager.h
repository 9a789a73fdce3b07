#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/menu/WalkThroughManager.h"

namespace quillora {

// Shows the walk-through on the first run (and once more after an update from a version without a save-data
// version) and records, when it is closed, that it has been seen.
class FirstRunningWindowManager : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> popupWindowRoot;
  engine::Ref<engine::GameObject> popupWindow;
  engine::Ref<WalkThroughManager> walkThroughManager;
  std::string walkThroughGroupId;

  // The stored flag is not exactly "No".
  bool isFirstRunning() const;
  void ShowWindow();
  void HideWindow();

  void Start() override;
};

}  // namespace quillora
