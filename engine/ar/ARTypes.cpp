/*
 * Prints an id as two 16-digit hex halves, so {1, 255} ends in 00FF.
 */
#include "engine/ar/ARTypes.h"

#include <fmt/format.h>

namespace engine {

const TrackableId TrackableId::invalidId{};

std::string TrackableId::ToString() const { return fmt::format("{:016X}-{:016X}", subId1, subId2); }

}  // namespace engine
