/*
 * Copies the leader's enabled flag to each live follower late in the frame, writing where they
 * differ.
 */
#include "src/menu/CanvasEnabledFollower.h"

namespace quillora {

void CanvasEnabledFollower::LateUpdate() {
  engine::Canvas* lead = leader.get();
  if (!lead) return;
  for (const engine::Ref<engine::Canvas>& f : followers)
    if (engine::Canvas* c = f.get(); c && c->enabled() != lead->enabled()) c->setEnabled(lead->enabled());
}

}  // namespace quillora
