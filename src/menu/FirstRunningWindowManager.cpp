/*
 * Decides at Start, from a stored flag, whether the walk-through popup is shown. Start first
 * resets the flag when no earlier save-data version is known, then calls ShowWindow or HideWindow.
 * ShowWindow hooks the closing of the walk-through, and that handler stores the "seen" flag and
 * hides the popup.
 */
#include "src/menu/FirstRunningWindowManager.h"

#include <memory>

#include "engine/platform/PlayerPrefs.h"
#include "src/common/PlayerPrefsKey.h"
#include "src/menu/MenuRequire.h"

namespace quillora {

using engine::PlayerPrefs;
using menu_detail::Require;

namespace {
constexpr const char* kOwner = "FirstRunningWindowManager";
}

bool FirstRunningWindowManager::isFirstRunning() const {
  // A missing or unexpected value counts as a first run.
  return PlayerPrefs::GetString(PlayerPrefsKey::IsFirstRunning, PlayerPrefsKey::IsFirstRunningDefault) !=
         PlayerPrefsKey::IsFirstRunningNo;
}

void FirstRunningWindowManager::Start() {
  // No save-data version before this run: a fresh install, or an update from a version that kept none.
  if (PlayerPrefsKey::GetPreviousSaveDataVersion() == 0) {
    PlayerPrefs::SetString(PlayerPrefsKey::IsFirstRunning, PlayerPrefsKey::IsFirstRunningDefault);
    PlayerPrefs::Save();
  }
  if (isFirstRunning()) {
    ShowWindow();
  } else {
    HideWindow();
  }
}

void FirstRunningWindowManager::ShowWindow() {
  Require(popupWindowRoot, kOwner, "popupWindowRoot")->SetActive(true);
  Require(popupWindow, kOwner, "popupWindow")->SetActive(false);
  WalkThroughManager* walkThrough = Require(walkThroughManager, kOwner, "walkThroughManager");
  // One-shot: it removes itself when the walk-through closes.
  auto token = std::make_shared<engine::EventToken>(0);
  // Both objects are looked up again when the handler fires, as either may be gone by then. The
  // token is shared because Add returns its value after the lambda is built.
  engine::Ref<FirstRunningWindowManager> self(this);
  engine::Ref<WalkThroughManager> source(walkThrough);
  *token = walkThrough->OnClosed.Add([self, source, token] {
    PlayerPrefs::SetString(PlayerPrefsKey::IsFirstRunning, PlayerPrefsKey::IsFirstRunningNo);
    PlayerPrefs::Save();
    if (FirstRunningWindowManager* m = self.get())
      if (engine::GameObject* root = m->popupWindowRoot.get()) root->SetActive(false);
    if (WalkThroughManager* w = source.get()) w->OnClosed.Remove(*token);
  });
  // Comes after the subscription, so a close during this call is still recorded.
  walkThrough->SetGroup(walkThroughGroupId);
}

void FirstRunningWindowManager::HideWindow() { Require(popupWindowRoot, kOwner, "popupWindowRoot")->SetActive(false); }

}  // namespace quillora
