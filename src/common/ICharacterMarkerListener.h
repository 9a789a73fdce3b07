#pragma once

#include "src/common/IManagedTrackedImage.h"

namespace quillora {

// Told when a tracked image that may be the character's marker appears or goes. The marker handlers call it;
// the character implements it, so the tracking side needs nothing of the character's.
class ICharacterMarkerListener {
 public:
  virtual ~ICharacterMarkerListener() = default;
  // Images of any name arrive here; the listener keeps only the one it sits on.
  virtual void OnMarkerDetected(ManagedTrackedImagePtr image) = 0;
  virtual void OnMarkerRemoved(ManagedTrackedImagePtr image) = 0;
};

}  // namespace quillora
