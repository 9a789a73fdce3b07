/*
 * Keeps the wanted frame rate and hands it to the application at start and whenever the setter
 * runs.
 */
#include "src/common/SetTargetFramerate.h"

#include "engine/platform/Application.h"

void SetTargetFramerate::setTargetFrameRate(int value) {
  m_TargetFrameRate = value;
  SetFrameRate();
}

void SetTargetFramerate::SetFrameRate() { engine::Application::setTargetFrameRate(m_TargetFrameRate); }

void SetTargetFramerate::Start() { SetFrameRate(); }
