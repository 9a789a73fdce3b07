/*
 * Names the stages an animation timer reports for its clip.
 */
#pragma once

namespace quillora {

enum class AnimationPhase : int { NotBegin = 0, Began = 1, Animating = 2, Finished = 3 };

}  // namespace quillora
