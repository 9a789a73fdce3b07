/*
 * Hands the stored rate to the platform at start and after each setter call; writing
 * m_TargetFrameRate directly changes nothing until SetFrameRate runs.
 */
#include "src/common/SetTargetFramerate.h"

#include "engine/platform/Application.h"

namespace quillora {

void SetTargetFramerate::setTargetFrameRate(int value) {
  m_TargetFrameRate = value;
  SetFrameRate();
}

void SetTargetFramerate::SetFrameRate() { engine::Application::setTargetFrameRate(m_TargetFrameRate); }

void SetTargetFramerate::Start() { SetFrameRate(); }

}  // namespace quillora
