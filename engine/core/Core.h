#pragma once

// The object model and loop in one include.
#include "engine/core/Behaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Container.h"
#include "engine/core/Debug.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/LoopHooks.h"
#include "engine/core/Object.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
