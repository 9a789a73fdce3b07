/*
 * Loads the built-in avatar in the background, keeps it hidden, and shows it once under the
 * character anchor when the delay has passed and a position can be set.
 */
#include "app/BuiltInAvatarPresenter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "src/character/CharacterPositionManager.h"
#include "src/models/BuiltInAvatar.h"
#include "src/models/VRMImporter.h"
#include "src/models/VRMLoader.h"

namespace quillora {

void BuiltInAvatarPresenter::Start() {
  if (!loader) return;
  engine::Ref<BuiltInAvatarPresenter> self(this);
  LoadBuiltInAvatar(*loader)
      .ContinueWith([self](std::shared_ptr<VRMImporter> imported) {
        // The load may finish after this component is gone; the Ref then tests false and the
        // result is dropped.
        if (!self) return;
        self->importer_ = std::move(imported);
        if (auto* root = self->importer_->Root()) root->SetActive(false);
      })
      .Forget();
}

void BuiltInAvatarPresenter::Update() {
  if (shown_ || engine::Time::time() < appearAfter) return;
  // Anything still missing just postpones the appearance to a later Update, and shown_ stays false
  // until the model has been placed.
  if (!importer_ || !positionManager || !positionManager->CanInitPosition()) return;
  engine::GameObject* root = importer_->Root();
  if (!root || !positionManager->characterAnchor) return;
  positionManager->InitTransform();
  root->transform()->SetParent(positionManager->characterAnchor.get(), false);
  root->SetActive(true);
  shown_ = true;
}

}  // namespace quillora
