/*
 * Reads the pose from the object's transform at each call.
 */
#include "engine/ar/ARTrackable.h"

#include "engine/core/GameObject.h"

namespace engine {

Pose ARTrackable::pose() const { return {transform()->position(), transform()->rotation()}; }

}  // namespace engine
