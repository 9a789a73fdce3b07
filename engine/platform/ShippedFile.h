#pragma once

#include <string>

namespace engine {

enum class ShippedFilePlacement { InPlace, Copied, Replaced, Failed };

// A file the app ships (read-only, in the assets) that runs use from a writable place. Place copies it there whole
// (AtomicFile) when it is missing, and replaces a copy whose size or bytes differ from the shipped file (one log
// line; the differing copy is kept beside it as "<name>.replaced"), so a copy cut short by a kill or damaged later
// repairs itself at the next start. Temporaries of earlier, killed copies are removed first.
class ShippedFile {
 public:
  static ShippedFilePlacement Place(const std::string& shipped, const std::string& copy);
};

}  // namespace engine
