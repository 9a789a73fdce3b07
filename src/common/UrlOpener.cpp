/*
 * Forwards the URL unchanged to the platform layer, which does the opening.
 */
#include "src/common/UrlOpener.h"

#include "engine/platform/Application.h"

namespace quillora {

void UrlOpener::Open(const std::string& url) { engine::Application::OpenURL(url); }

}  // namespace quillora
