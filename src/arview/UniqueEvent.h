#pragma once

#include "engine/core/Event.h"

namespace quillora {

// A scene-bound event without arguments.
class UniqueEvent : public engine::Event<> {};

}  // namespace quillora
