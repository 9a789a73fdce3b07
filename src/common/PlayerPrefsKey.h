#pragma once

#include <optional>
#include <string>

namespace quillora {

// Every key the app keeps in the settings store, their defaults, and the two stamps that tell later code
// which app version and save-data version the previous run left behind.
class PlayerPrefsKey {
 public:
  static constexpr const char* prefix = "Quillora_";
  static constexpr const char* hmdModePrefix = "HMDMode_";

  static constexpr const char* IsFirstRunning = "isFirstRunning";
  static constexpr const char* SaveDataVersion = "Quillora_SaveDataVersion";
  static constexpr const char* PreviousAppVersion = "Quillora_PreviousAppVersion";
  static constexpr const char* HMDModeIPD = "Quillora_HMDMode_IPD";
  static constexpr const char* HMDModeEyeScreenDistance = "Quillora_HMDMode_EyeScreenDistance";
  // Stored data: the spelling stays as released.
  static constexpr const char* HMDModeImageVerticalPosition = "Quillora_HMDMode_ImageVertialPosition";
  static constexpr const char* HMDLensDistortionK1 = "Quillora_HMDMode_LensDistortionK1";
  static constexpr const char* HMDLensDistortionK2 = "Quillora_HMDMode_LensDistortionK2";

  // The save-data version this build writes.
  static constexpr int SaveDataVersionActual = 2;

  // Values read when a key is absent. The head-mounted ones are the head-mounted manager's initial defaults.
  static constexpr const char* PreviousAppVersionDefault = "0.0.0";
  static constexpr int SaveDataVersionDefault = 0;
  static constexpr const char* IsFirstRunningDefault = "Yes";
  static constexpr const char* IsFirstRunningNo = "No";
  static constexpr float HMDModeIPDDefault = 0.064f;
  static constexpr float HMDModeEyeScreenDistanceDefault = 0.06f;
  static constexpr float HMDModeImageVerticalPositionDefault = 0.0f;
  static constexpr float HMDLensDistortionK1Default = 0.257f;
  static constexpr float HMDLensDistortionK2Default = 0.0f;

  // The first call of a run reads the previous run's app version ("0.0.0" when none), stores the running
  // version and saves; every call returns the previous version. The two names are one operation.
  static std::string SavePreviousAppVersion();
  static std::string GetPreviousAppVersion() { return SavePreviousAppVersion(); }

  // Same for the save-data version: reads it (0 when none), stores SaveDataVersionActual and saves once.
  static int SaveSaveDataVersion();
  static int GetPreviousSaveDataVersion() { return SaveSaveDataVersion(); }

  // Forgets both stamps read in this run, as a fresh process would (tests).
  static void ResetCacheForTests();

 private:
  static std::optional<std::string> previousAppVersion;
  // A flag of its own: any stored int, -1 included, is a valid previous value.
  static bool previousSaveDataVersionRead;
  static int previousSaveDataVersion;
};

}  // namespace quillora
