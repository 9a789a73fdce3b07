#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace quillora {

// Shows the running app version on a text element.
class VersionSetter : public engine::Behaviour {
 public:
  static constexpr const char* versionPrefix = "App Version ";

  // Scene-set.
  engine::Ref<engine::Text> text;

  // Set-up step (scene building only): the text element of its own object.
  void Reset();
  void Start() override;
};

}  // namespace quillora
