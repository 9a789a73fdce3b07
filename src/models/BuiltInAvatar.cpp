/*
 * Loads the packaged avatar through a shared loader, waits until that loader is idle, confirms
 * that this avatar is the one displayed, and optionally turns it toward a transform.
 */
#include "src/models/BuiltInAvatar.h"

#include <cmath>
#include <stdexcept>

#include "engine/math/Mathf.h"
#include "engine/platform/Paths.h"
#include "engine/tasks/Awaitables.h"

namespace quillora {

std::string BuiltInAvatarPath() { return engine::Paths::assetsPath() + "/Tessaline.vrm"; }

engine::Task<std::shared_ptr<VRMImporter>> LoadBuiltInAvatar(VRMLoader& loader, engine::Transform* faceToward) {
  const engine::Ref<VRMLoader> guard(&loader);
  const engine::Ref<engine::Transform> face(faceToward);
  // The file is read and parsed on a worker, so the first frames keep their pace.
  std::shared_ptr<VRMImporter> importer = co_await VRMImporter::FromFileAsync(BuiltInAvatarPath(), nullptr, true);
  if (!guard) throw std::runtime_error("LoadBuiltInAvatar: the loader is gone");
  if (!loader.Load(importer.get())) throw std::runtime_error("LoadBuiltInAvatar: the loader is busy");
  // The wait also ends when the loader is destroyed, which the next check turns into an exception.
  co_await engine::WaitUntil([&] { return !guard || !guard->isLoading(); });
  if (!guard || guard->lastDisplayedImporter() != importer.get())
    throw std::runtime_error("LoadBuiltInAvatar: the built-in avatar did not load");
  if (engine::GameObject* root = importer->Root(); root && face) {
    engine::Transform* t = root->transform();
    const engine::Vector3 d = face->position() - t->position();
    // Without horizontal distance there is no direction to face, so the rotation is kept.
    // Otherwise the yaw comes from x and z alone: an offset of (1, 0, 0) gives atan2(1, 0), which
    // is 90 degrees.
    if (d.x * d.x + d.z * d.z > 1e-8f)
      t->setRotation(engine::Quaternion::Euler(0, std::atan2(d.x, d.z) * engine::Mathf::Rad2Deg, 0));
  }
  co_return importer;
}

}  // namespace quillora
