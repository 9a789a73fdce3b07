/*
 * Turns URLs inside a text component into blue links that open through the platform.
 */
#include "src/menu/OpenableLinkText.h"

#include "engine/math/Color.h"
#include "engine/platform/Application.h"
#include "src/menu/MenuRequire.h"

namespace quillora {

void OpenableLinkText::Reset() { text = GetComponent<engine::LinkText>(); }

void OpenableLinkText::Start() {
  engine::LinkText* link = menu_detail::Require(text, "OpenableLinkText", "text");
  // The pattern accepts http and https addresses with at least one dot in the host. The callback
  // captures nothing, so it doesn't depend on this object's lifetime.
  link->AddLink(RegexURL, engine::Color(0, 0, 1, 1), [](const std::string& url) { engine::Application::OpenURL(url); });
}

}  // namespace quillora
