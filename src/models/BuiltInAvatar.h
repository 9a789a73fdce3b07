#pragma once

#include <memory>

#include "engine/core/Transform.h"
#include "engine/tasks/Task.h"
#include "src/models/VRMImporter.h"
#include "src/models/VRMLoader.h"

namespace quillora {

// The packaged avatar's file: <assets>/Tessaline.vrm.
std::string BuiltInAvatarPath();

// Makes the built-in avatar's importer (pre-installed), loads it through `loader` and, when `faceToward` is
// given, turns the model about the vertical so it faces that transform. Completes on the main thread with the
// importer, which the caller keeps for as long as the model may be shown; faults when the loader is busy or the
// load failed (the loader has logged why).
engine::Task<std::shared_ptr<VRMImporter>> LoadBuiltInAvatar(VRMLoader& loader,
                                                             engine::Transform* faceToward = nullptr);

}  // namespace quillora
