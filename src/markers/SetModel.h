#pragma once

#include "engine/core/Behaviour.h"
#include "engine/tasks/Task.h"

namespace quillora {

// Experiment, on a tracked image's object: puts the model its code names under the image at half its size.
// Nothing in the app uses it.
class SetModel : public engine::Behaviour {
 public:
  void Start() override;

 private:
  engine::Task<void> Place();
};

}  // namespace quillora
