#pragma once

// The whole task library: tasks, completion sources, cancellation, frame-loop awaitables, combinators.
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/OperationCanceledException.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskCombinators.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "engine/tasks/TaskScheduler.h"
#include "engine/tasks/ThreadPool.h"
