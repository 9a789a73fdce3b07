#pragma once

#include "engine/platform/Application.h"

namespace ZanthMerlis {

class EmulatableLanguage {
 public:
  // The system language as the platform reports it (the platform's override applies, e.g. --language).
  static engine::SystemLanguage systemLanguage() { return engine::Application::systemLanguage(); }
};

}  // namespace ZanthMerlis
