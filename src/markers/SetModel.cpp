/*
 * Waits for the loader's model named by the tracked image's reference image, then parents it to
 * this object and rescales it.
 */
#include "src/markers/SetModel.h"

#include <string>

#include "engine/ar/ARTrackedImage.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "src/markers/QRModelLoader.h"

namespace quillora {

using namespace engine;

void SetModel::Start() { Place().Forget(); }

Task<void> SetModel::Place() {
  Ref<SetModel> self(this);
  ARTrackedImage* image = GetComponent<ARTrackedImage>();
  if (!image || image->referenceImage().name().empty()) co_return;
  QRModelLoader* loader = FindObjectOfType<QRModelLoader>();
  if (!loader) co_return;
  Ref<Transform> model = co_await loader->GetModelTransform(image->referenceImage().name());
  // This object may be destroyed while the model loads, so self is tested before transform() is
  // touched.
  if (!self || !model) co_return;
  Transform* own = transform();
  model->SetParent(own, false);
  // Half size when this object's own parent is unscaled.
  const Vector3 s = own->localScale();
  // Dividing by the own scale cancels it: at s.x = 0.25 the model gets 2, and 0.25 * 2 = 0.5.
  model->setLocalScale(Vector3(0.5f / s.x, 0.5f / s.y, 0.5f / s.z));
}

}  // namespace quillora
