/*
 * Reads each version stamp from the settings store once per process, then overwrites it with the
 * running build's value. The static members keep what was read, so later calls still return the
 * previous run's value although the store already holds the new one.
 */
#include "src/common/PlayerPrefsKey.h"

#include "engine/platform/Application.h"
#include "engine/platform/PlayerPrefs.h"

namespace quillora {

std::optional<std::string> PlayerPrefsKey::previousAppVersion;
bool PlayerPrefsKey::previousSaveDataVersionRead = false;
int PlayerPrefsKey::previousSaveDataVersion = -1;

std::string PlayerPrefsKey::SavePreviousAppVersion() {
  if (!previousAppVersion) {
    // The read has to come before SetString: with 1.1 stored and 1.2 running, this run keeps
    // returning 1.1 and the next one reads 1.2.
    previousAppVersion = engine::PlayerPrefs::GetString(PreviousAppVersion, PreviousAppVersionDefault);
    engine::PlayerPrefs::SetString(PreviousAppVersion, engine::Application::version());
    engine::PlayerPrefs::Save();
  }
  return *previousAppVersion;
}

int PlayerPrefsKey::SaveSaveDataVersion() {
  if (!previousSaveDataVersionRead) {
    previousSaveDataVersion = engine::PlayerPrefs::GetInt(SaveDataVersion, SaveDataVersionDefault);
    previousSaveDataVersionRead = true;
    engine::PlayerPrefs::SetInt(SaveDataVersion, SaveDataVersionActual);
    engine::PlayerPrefs::Save();
  }
  return previousSaveDataVersion;
}

void PlayerPrefsKey::ResetCacheForTests() {
  previousAppVersion.reset();
  previousSaveDataVersionRead = false;
  previousSaveDataVersion = -1;
}

}  // namespace quillora
