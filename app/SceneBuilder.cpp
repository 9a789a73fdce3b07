#include "app/SceneBuilder.h"

#include "app/TestScene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "src/common/DebugScripts.h"
#include "src/common/ScreenOrientationManager.h"
#include "src/common/SetTargetFramerate.h"
#include "src/common/SystemScript.h"

namespace quillora {

void BuildMainScene(const AppOptions&) {
  engine::SceneLoadScope load;

  auto* system = engine::GameObject::Create("SystemScript");
  system->AddComponent<SystemScript>();
  system->AddComponent<SetTargetFramerate>();
  system->AddComponent<DebugScripts>();

  // The menu's orientation-aware pieces become this watcher's children.
  auto* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<ScreenOrientationManager>();

  BuildLitTestScene();
}

}  // namespace quillora
