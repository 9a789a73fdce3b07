/*
 * Turns a landmark into its name through a table laid out in the enum's numeric order, so the two
 * must change together.
 */
#include "src/bodytracking/PoseTracking/BodyLandmark.h"

namespace quillora {

const char* BodyLandmarkName(BodyLandmark landmark) {
  static const char* const names[kBodyLandmarkCount] = {
      "Nose",       "LeftEyeInner", "LeftEye",    "LeftEyeOuter",  "RightEyeInner", "RightEye",      "RightEyeOuter",
      "LeftEar",    "RightEar",     "MouthLeft",  "MouthRight",    "LeftShoulder",  "RightShoulder", "LeftElbow",
      "RightElbow", "LeftWrist",    "RightWrist", "LeftPinky",     "RightPinky",    "LeftIndex",     "RightIndex",
      "LeftThumb",  "RightThumb",   "LeftHip",    "RightHip",      "LeftKnee",      "RightKnee",     "LeftAnkle",
      "RightAnkle", "LeftHeel",     "RightHeel",  "LeftFootIndex", "RightFootIndex"};
  // The check keeps a value cast from any int inside the table: 32 gives "RightFootIndex", 33
  // gives "".
  const int i = static_cast<int>(landmark);
  return i >= 0 && i < kBodyLandmarkCount ? names[i] : "";
}

}  // namespace quillora
