/*
 * Start writes the prefix and the running version into the text element, or logs a warning and
 * leaves when none is set.
 */
#include "src/common/VersionSetter.h"

#include "engine/core/Debug.h"
#include "engine/platform/Application.h"

namespace quillora {

void VersionSetter::Reset() { text = GetComponent<engine::Text>(); }

void VersionSetter::Start() {
  if (!text) {
    engine::Debug::LogWarning("VersionSetter: no text element to show the app version on");
    return;
  }
  text->setText(std::string(versionPrefix) + engine::Application::version());
}

}  // namespace quillora
