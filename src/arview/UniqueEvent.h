#pragma once

#include "engine/core/Event.h"

// A scene-bound event without arguments.
class UniqueEvent : public engine::Event<> {};
