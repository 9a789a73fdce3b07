#pragma once

#include "engine/core/Behaviour.h"

namespace engine {

// Clips the graphics below to this object's rectangle (axis-aligned on screen); pointers outside it do not
// reach them either.
class RectMask2D : public Behaviour {};

}  // namespace engine
