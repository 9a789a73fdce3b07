/*
 * Pairs a loading stage with a download fraction, built through Make. Equality compares both, so
 * Downloading(0.25) and Downloading(0.5) differ although their stage is the same.
 */
#pragma once

#include <cstdint>

namespace quillora {

// Where an importer's model stands. A value: copied, compared field by field.
struct VrmLoadState {
  enum class State : int32_t { NotLoaded = 0, Downloading = 1, Deploying = 2, Loading = 3, Loaded = 4, Displaying = 5 };

  float progress = 0;  // download fraction, meaningful only with Downloading
  State _vrmLoadState = State::NotLoaded;

  State state() const { return _vrmLoadState; }
  // Leaves progress alone: Downloading(0.5) switched to Loaded this way keeps 0.5 and does not
  // equal the Loaded constant.
  void setState(State s) { _vrmLoadState = s; }

  static constexpr VrmLoadState Make(float p, State s) {
    VrmLoadState v;
    v.progress = p;
    v._vrmLoadState = s;
    return v;
  }
  // Only declared here, since the type is still incomplete inside its own body; the constexpr
  // definitions follow the class.
  static const VrmLoadState NotLoaded;
  static const VrmLoadState Deploying;
  static const VrmLoadState Loading;
  static const VrmLoadState Loaded;
  static const VrmLoadState Displaying;
  static constexpr VrmLoadState Downloading(float progress) { return Make(progress, State::Downloading); }

  bool operator==(const VrmLoadState& o) const { return progress == o.progress && _vrmLoadState == o._vrmLoadState; }
};

inline constexpr VrmLoadState VrmLoadState::NotLoaded = VrmLoadState::Make(0, State::NotLoaded);
inline constexpr VrmLoadState VrmLoadState::Deploying = VrmLoadState::Make(0, State::Deploying);
inline constexpr VrmLoadState VrmLoadState::Loading = VrmLoadState::Make(0, State::Loading);
inline constexpr VrmLoadState VrmLoadState::Loaded = VrmLoadState::Make(0, State::Loaded);
inline constexpr VrmLoadState VrmLoadState::Displaying = VrmLoadState::Make(0, State::Displaying);

}  // namespace quillora
