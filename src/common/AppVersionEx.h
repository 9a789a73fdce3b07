#pragma once

#include <string_view>

#include "src/common/AppVersion.h"

namespace quillora {

// String-side shorthand for parsing a version.
class AppVersionEx {
 public:
  // Same as AppVersion(versionString); throws VersionFormatException.
  static AppVersion ToVersion(std::string_view versionString) { return AppVersion(versionString); }
};

}  // namespace quillora
