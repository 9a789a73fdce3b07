/*
 * Passes the given URL unchanged to the platform's OpenURL.
 */
#include "src/common/UrlOpener.h"

#include "engine/platform/Application.h"

void UrlOpener::Open(const std::string& url) { engine::Application::OpenURL(url); }
