#pragma once

#include <string>

namespace engine {

// Typed key-value settings kept in one JSON file, $XDG_CONFIG_HOME/quillora/prefs.json.
// Loaded on first use. Values keep their type: reading a key as another type than it holds returns
// the default. Save writes atomically (temp file, fsync, rename, fsync of the folder); a failed save is
// logged and leaves the previous file as it was. A corrupt file is moved aside (prefs.json.corrupt-<n>)
// with a warning and the store starts empty. Thread-safe.
class PlayerPrefs {
 public:
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);

  // Setters refuse (log an error, return false) a key or string that is not valid UTF-8.
  static bool SetString(const std::string& key, const std::string& value);
  static bool SetInt(const std::string& key, int value);
  static bool SetFloat(const std::string& key, float value);

  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();

  // Writes the store to its file; false (and an error in the log) when it could not.
  static bool Save();

  // Drops the values in memory and reads the file again (tests).
  static void Reload();
  // Uses another file (fuzzing, tests); an empty path goes back to the default. Takes effect at once.
  static void UseFile(const std::string& path);
  static std::string FilePath();
};

}  // namespace engine
