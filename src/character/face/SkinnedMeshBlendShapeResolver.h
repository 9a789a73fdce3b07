#pragma once

// Lets clips' "blendShape.NAME" curves reach a skinned mesh renderer's weights by shape name. Idempotent.
void EnsureSkinnedMeshBlendShapeResolver();
