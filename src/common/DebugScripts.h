#pragma once

#include "engine/core/Behaviour.h"

namespace quillora {

// Placeholder the scene keeps for debug-only objects; it does nothing.
class DebugScripts : public engine::Behaviour {};

}  // namespace quillora
