#pragma once

namespace quillora {

// Lets clips' "blendShape.NAME" curves reach a skinned mesh renderer's weights by shape name. Idempotent.
void EnsureSkinnedMeshBlendShapeResolver();

}  // namespace quillora
