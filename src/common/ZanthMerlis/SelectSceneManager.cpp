/*
 * Fills a dropdown with scene names at start and, on startScene, passes the shown caption to a
 * loader shared by all instances. SetSceneLoader has to run before startScene; until then a
 * request ends in the error log.
 */
#include "src/common/ZanthMerlis/SelectSceneManager.h"

#include "engine/core/Debug.h"
#include "engine/ui/Text.h"

namespace ZanthMerlis {

namespace {
// The function-local static is built on first use, so a loader can be registered even during
// static initialisation.
SelectSceneManager::SceneLoader& Loader() {
  static SelectSceneManager::SceneLoader loader;
  return loader;
}
}  // namespace

void SelectSceneManager::SetSceneLoader(SceneLoader loader) { Loader() = std::move(loader); }

void SelectSceneManager::Start() {
  dropdown = GetComponent<engine::Dropdown>();
  engine::Dropdown* d = dropdown.get();
  if (!d) {
    engine::Debug::LogError("SelectSceneManager: no dropdown on \"" + name() + "\"");
    return;
  }
  d->AddOptions(scenes);
  d->RefreshShownValue();
}

void SelectSceneManager::startScene() {
  engine::Dropdown* d = dropdown.get();
  engine::Text* caption = d ? d->captionText.get() : nullptr;
  if (!caption) {
    engine::Debug::LogError("SelectSceneManager: no caption to read the scene name from");
    return;
  }
  const std::string sceneName = caption->text();
  // The loader is tested first because calling an empty std::function throws.
  if (!Loader() || !Loader()(sceneName))
    engine::Debug::LogError("SelectSceneManager: no scene named \"" + sceneName + "\"");
}

}  // namespace ZanthMerlis
