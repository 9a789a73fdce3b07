#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Dropdown.h"

namespace ZanthMerlis {

// A developer scene picker: a dropdown of scene names and a button that loads the one shown.
class SelectSceneManager : public engine::Behaviour {
 public:
  // Loads a scene by name; false when there is none of that name. The app registers the scenes it can build.
  using SceneLoader = std::function<bool(const std::string& sceneName)>;

  std::vector<std::string> scenes;
  engine::Ref<engine::Dropdown> dropdown;

  bool AutoUpdate() const { return autoUpdate; }

  // Loads the scene named by the dropdown's caption.
  void startScene();
  // Replaces the names; the dropdown keeps the options it has.
  void SetScenes(const std::vector<std::string>& names) { scenes = names; }

  static void SetSceneLoader(SceneLoader loader);

  void Start() override;

  bool autoUpdate = true;
};

}  // namespace ZanthMerlis
