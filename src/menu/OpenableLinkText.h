#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/LinkText.h"

namespace quillora {

// Colours the web links in its text blue and opens a tapped one with the platform's URL opener.
class OpenableLinkText : public engine::Behaviour {
 public:
  engine::Ref<engine::LinkText> text;
  static constexpr const char* RegexURL = R"(http(s)?://([\w-]+\.)+[\w-]+(/[\w-./?%&=]*)?)";

  // Set-up step (scene building only): the link text of its own object.
  void Reset();
  void Start() override;
};

}  // namespace quillora
