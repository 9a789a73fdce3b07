/*
 * Keeps one unsynchronised, process-wide pointer; reset it before the container it names dies.
 */
#include "engine/core/Container.h"

namespace engine {
namespace {
Container* currentContainer = nullptr;
}

Container* Container::current() { return currentContainer; }
void Container::SetCurrent(Container* c) { currentContainer = c; }

}  // namespace engine
