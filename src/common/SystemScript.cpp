#include "src/common/SystemScript.h"

#include "engine/platform/Application.h"
#include "engine/platform/OSBridge.h"
#include "src/common/PlayerPrefsKey.h"

namespace quillora {

void SystemScript::Start() {
  engine::Application::setQuitOnBackButton(true);
  engine::Application::setSleepTimeout(engine::SleepTimeout::NeverSleep);
  PlayerPrefsKey::SaveSaveDataVersion();
  PlayerPrefsKey::SavePreviousAppVersion();
}

void SystemScript::OnApplicationQuit() {
  // Every setting was saved when it was written, so nothing is lost by ending here.
  engine::OSBridge::KillProcess();
}

}  // namespace quillora
