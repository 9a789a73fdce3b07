#include "src/menu/MainMenuVRoidHub.h"

#include <set>
#include <stdexcept>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/TaskCombinators.h"
#include "src/menu/VRoidLoginUI.h"

namespace quillora {

using quillora::IVRMImporter;
using quillora::VRMImporterVRoidHub;

void MainMenuVRoidHub::Attach(MainMenu& menu) {
  mainMenu = &menu;
  const engine::Ref<MainMenuVRoidHub> self(this);
  menu.startHostingService = [self](MainMenu&) {
    if (self) self->StartHostingService();
  };
  menu.creditRequired = &MainMenuVRoidHub::CreditRequired;
}

void MainMenuVRoidHub::StartHostingService() {
  if (vRoidHubManager) AfterSignIn().Forget();
  if (!mainMenu) return;
  if (auto* login = mainMenu->GetComponentInChildren<VRoidLoginUI>(true)) InitLoginUI(login).Forget();
}

// The menu may start before the client in the same frame; waiting for this frame's task point lets the client
// queue its stored sign-in's account load first, so the button's first status shows that sign-in.
engine::Task<void> MainMenuVRoidHub::InitLoginUI(VRoidLoginUI* login) {
  const engine::Ref<VRoidLoginUI> ref(login);
  co_await engine::Yield();
  if (ref) co_await ref->Init();
}

engine::Task<void> MainMenuVRoidHub::AfterSignIn() {
  const engine::Ref<MainMenuVRoidHub> self(this);
  const engine::Ref<quillora::VRoidHubManager> hub = vRoidHubManager;
  // The cycle never ends on its own; it stops with this component.
  const int which = co_await engine::WhenAny(hub->WaitAuthentication(), stopped_.Task());
  if (which == 0 && self) co_await self->OnLoginToVRoidHub();
}

engine::Task<void> MainMenuVRoidHub::AfterSignOut() {
  const engine::Ref<MainMenuVRoidHub> self(this);
  const engine::Ref<quillora::VRoidHubManager> hub = vRoidHubManager;
  const int which = co_await engine::WhenAny(hub->WaitLogout(), stopped_.Task());
  if (which == 0 && self) self->OnLogoutFromVRoidHub();
}

engine::Task<void> MainMenuVRoidHub::LoadVRoidHubModelListAsync() {
  const engine::Ref<MainMenuVRoidHub> self(this);
  const engine::Ref<quillora::VRoidHubManager> hub = vRoidHubManager;
  const engine::Ref<MainMenu> menu = mainMenu;
  if (!hub || !menu) throw std::runtime_error("MainMenuVRoidHub: no hosting-service client or menu");
  auto onState = [menu](IVRMImporter* importer, quillora::VrmLoadState state) {
    if (menu) menu->VrmLoadStateChanged(importer, state);
  };
  quillora::VRoidHubManager::ImporterList list = co_await hub->LoadAccountCharacterModelListAsync(ListCount, onState);
  if (!self || !hub) co_return;
  quillora::VRoidHubManager::ImporterList hearts = co_await hub->LoadHeartsModelListAsync(ListCount, onState);
  if (!self || !menu) co_return;
  list.insert(list.end(), hearts.begin(), hearts.end());

  // One entry per model id, at its first position: an own model that is also hearted stays an own model.
  std::set<std::string> seen;
  for (const auto& importer : list) {
    if (!importer || !seen.insert(importer->itemInfo()->modelId()).second) continue;
    importers_.push_back(importer);
    VRMImporterVRoidHub* raw = importer.get();
    menu->AddItem(raw, [self, raw] {
      if (self) self->OnHubItemClicked(raw).Forget();
    });
  }
  AfterSignOut().Forget();
}

engine::Task<void> MainMenuVRoidHub::OnHubItemClicked(VRMImporterVRoidHub* importer) {
  const engine::Ref<MainMenuVRoidHub> self(this);
  if (!vrmLicensePopupManager) throw std::runtime_error("MainMenuVRoidHub: no usage-terms popup");
  const bool agreed = co_await vrmLicensePopupManager->GetAgreementResult(importer->itemInfo(), false, false);
  if (agreed && self && mainMenu && mainMenu->vrmLoader) mainMenu->vrmLoader->Load(importer);
}

void MainMenuVRoidHub::OnLogoutFromVRoidHub() {
  if (mainMenu) {
    std::vector<std::pair<IVRMImporter*, engine::Ref<VRMItemManager>>> hubItems;
    for (const auto& [importer, item] : mainMenu->itemDictionary)
      if (dynamic_cast<VRMImporterVRoidHub*>(importer)) hubItems.emplace_back(importer, item);
    for (const auto& entry : hubItems) mainMenu->itemDictionary.erase(entry.first);
    for (const auto& entry : hubItems)
      if (entry.second) engine::Object::Destroy(entry.second->gameObject());
  }
  if (vrmLicensePopupManager) vrmLicensePopupManager->ClearAgreedModels();
  if (vRoidHubManager) AfterSignIn().Forget();
}

bool MainMenuVRoidHub::CreditRequired(quillora::IVRMItemInfo* info) {
  auto* hub = dynamic_cast<quillora::VRMItemInfoFromVRoidCharacterModel*>(info);
  return hub && hub->needCredit() == quillora::QuilloraDisplayLicense::Necessary;
}

}  // namespace quillora
