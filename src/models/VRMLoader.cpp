#include "src/models/VRMLoader.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace quillora {

bool VRMLoader::Load(IVRMImporter* importer) {
  if (busy_ || (loadModelTask && !loadModelTask->IsCompleted())) return false;
  if (loadModelTask && loadModelTask->Status() == engine::TaskStatus::Faulted) {
    try {
      loadModelTask->GetResult();  // already logged by the sequence; observed so it is not reported twice
    } catch (...) {}
  }
  busy_ = true;  // before step 1, so a handler inside the sequence cannot start a second one
  loadModelTask.emplace(LoadAsync(importer));
  return true;
}

engine::Task<void> VRMLoader::LoadAsync(IVRMImporter* importer) {
  busy_ = true;
  const engine::Ref<VRMLoader> self(this);
  struct Idle {
    const engine::Ref<VRMLoader>& loader;
    ~Idle() {
      if (loader) loader->busy_ = false;
    }
  } idle{self};

  try {
    if (importer == _lastLoadedImporterContext && !lastLoadedLifetime_.expired()) co_return;
    // A shown importer destroyed by its owner has taken its model with it.
    if (_lastLoadedImporterContext && lastLoadedLifetime_.expired()) _lastLoadedImporterContext = nullptr;
    if (IVRMImporter* old = _lastLoadedImporterContext) {
      if (engine::GameObject* root = old->Root()) root->SetActive(false);
      old->setCurrentState(VrmLoadState::Loaded);
      UnloadEvents.Invoke(old);
      try {
        old->Unload();
      } catch (const std::exception& e) {
        engine::Debug::LogErrorFormat("VRMLoader: unloading the shown model failed: {}", e.what());
      }
      // Assets nothing holds any more were freed with their last holder; there is no separate sweep to start.
      _lastLoadedImporterContext = nullptr;
    }
    BeforeLoadEvents.Invoke(importer);

    const std::weak_ptr<const void> lifetime = importer->lifetime();
    std::exception_ptr failure;
    try {
      co_await importer->LoadAsync();
    } catch (...) {
      failure = std::current_exception();
      if (!lifetime.expired()) engine::Debug::LogException(failure);
    }
    if (!self) co_return;
    // The importer (a list item's) was destroyed while it loaded: its load was cancelled and nothing is shown.
    if (lifetime.expired()) {
      engine::Debug::Log("VRMLoader: the model was removed while it loaded");
      co_return;
    }
    if (failure) {
      importer->setCurrentState(VrmLoadState::NotLoaded);
      LoadFailedEvents.Invoke(importer, failure);
      co_return;
    }

    _lastLoadedImporterContext = importer;
    lastLoadedLifetime_ = lifetime;
    if (engine::GameObject* root = importer->Root())
      for (auto* r : root->GetComponentsInChildren<engine::SkinnedMeshRenderer>(false)) r->setEnabled(true);
    AfterLoadEvents.Invoke(importer);
    importer->setCurrentState(VrmLoadState::Loaded);
  } catch (...) {
    // Outside the guarded step: logged here at error level; the fault also stays in the stored task.
    engine::Debug::LogException(std::current_exception());
    throw;
  }
}

}  // namespace quillora
