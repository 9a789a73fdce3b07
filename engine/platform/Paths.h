#pragma once

#include <string>

namespace engine {

// The app's folders, from the XDG environment at the time of the call (tests give every process its own).
class Paths {
 public:
  // $XDG_DATA_HOME/quillora, else ~/.local/share/quillora; created when missing.
  static std::string persistentDataPath();
  // $XDG_CONFIG_HOME/quillora, else ~/.config/quillora (not created here).
  static std::string configPath();
  // $XDG_CACHE_HOME/quillora, else ~/.cache/quillora; created when missing.
  static std::string temporaryCachePath();
  // The packaged, read-only asset folder: $QUILLORA_ASSETS_DIR, else <executable dir>/../assets when it
  // exists, else the source tree's assets folder.
  static std::string assetsPath();
  // Stand-in for the phone's activity files directory: <persistentDataPath>/files; created when missing.
  static std::string filesDirectory();
  // $XDG_PICTURES_DIR, else ~/Pictures (not created here).
  static std::string picturesPath();
  // The user's home folder ($HOME, else the password database).
  static std::string homePath();
};

}  // namespace engine
