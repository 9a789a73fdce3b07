#include "src/menu/MainMenuVRoidHub.h"

#include <set>
#include <stdexcept>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/TaskCombinators.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/menu/HostedModelTexts.h"
#include "src/menu/VRoidLoginUI.h"

namespace quillora {

using quillora::IVRMImporter;
using quillora::VRMImporterVRoidHub;

void MainMenuVRoidHub::Attach(MainMenu& menu) {
  mainMenu = &menu;
  // The hook holds a checked reference, so it does nothing if this component is gone when the menu
  // starts.
  const engine::Ref<MainMenuVRoidHub> self(this);
  menu.startHostingService = [self](MainMenu&) {
    if (self) self->StartHostingService();
  };
  menu.creditRequired = &MainMenuVRoidHub::CreditRequired;
}

void MainMenuVRoidHub::StartHostingService() {
  if (vRoidHubManager) AfterSignIn().Forget();
  if (!mainMenu) return;
  if (mainMenu->vrmLoader && !subscribedLoader_) {
    subscribedLoader_ = mainMenu->vrmLoader;
    subscribedLoader_->LoadFailedEvents.Add(this, &MainMenuVRoidHub::OnModelLoadFailed);
  }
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
  // Index 0 is the first task given to WhenAny, the sign-in; index 1 means OnDestroy ended the
  // wait, and the cycle stops.
  if (which == 0 && self) co_await self->OnLoginToVRoidHub();
}

engine::Task<void> MainMenuVRoidHub::AfterSignOut() {
  const engine::Ref<MainMenuVRoidHub> self(this);
  const engine::Ref<quillora::VRoidHubManager> hub = vRoidHubManager;
  const int which = co_await engine::WhenAny(hub->WaitLogout(), stopped_.Task());
  if (which == 0 && self) self->OnLogoutFromVRoidHub();
}

void MainMenuVRoidHub::AddHubItem(const std::shared_ptr<VRMImporterVRoidHub>& importer) {
  const engine::Ref<MainMenuVRoidHub> self(this);
  importers_.push_back(importer);
  VRMImporterVRoidHub* raw = importer.get();
  const std::weak_ptr<const void> lifetime = raw->lifetime();
  mainMenu->AddItem(raw, [self, raw, lifetime] {
    // An item on its way out may still take a click in the frame it was removed.
    if (self && !lifetime.expired()) self->OnHubItemClicked(raw).Forget();
  });
}

void MainMenuVRoidHub::AddRetryItem(const std::string& text) {
  if (!mainMenu || !mainMenu->uiImageTemplate || !mainMenu->modelListRoot) return;
  engine::GameObject* clone =
      engine::Object::Instantiate(mainMenu->uiImageTemplate.get(), mainMenu->modelListRoot->transform());
  clone->transform()->SetAsLastSibling();
  clone->transform()->setLocalPosition(engine::Vector3::zero);
  clone->transform()->setLocalScale(engine::Vector3::one);
  if (!clone->activeSelf()) clone->SetActive(true);
  VRMItemManager* item = clone->GetComponentInChildren<VRMItemManager>(true);
  if (!item) {
    engine::Object::Destroy(clone);
    return;
  }
  if (item->characterNameField) item->characterNameField->setText("");
  if (item->vrmSourceTypeNameField) item->vrmSourceTypeNameField->setText("VRoidHub");
  for (auto* icon : {item->allowedUserIconField.get(), item->violentUsageIconField.get(),
                     item->sexualUsageIconField.get(), item->commercialUsage.get(), item->vrmSourceTypeIcon.get()})
    if (icon) icon->gameObject()->SetActive(false);
  // The reason takes the picture's place, wrapped; the status line keeps the short call to action.
  item->ShowFailure(HostedModelTexts::TapToRetry(), text);
  const engine::Ref<MainMenuVRoidHub> self(this);
  item->OnClickAction.Add([self] {
    if (self) self->LoadVRoidHubModelListAsync().Forget();
  });
  retryItems_.push_back(item);
  retryMessages_.push_back(text);
}

void MainMenuVRoidHub::RemoveHubItems() {
  if (mainMenu) {
    std::vector<std::pair<IVRMImporter*, engine::Ref<VRMItemManager>>> hubItems;
    for (const auto& [importer, item] : mainMenu->itemDictionary)
      if (dynamic_cast<VRMImporterVRoidHub*>(importer)) hubItems.emplace_back(importer, item);
    for (const auto& entry : hubItems) mainMenu->itemDictionary.erase(entry.first);
    for (const auto& entry : hubItems)
      if (entry.second) engine::Object::Destroy(entry.second->gameObject());
  }
  for (const auto& item : retryItems_)
    if (item) engine::Object::Destroy(item->gameObject());
  retryItems_.clear();
  retryMessages_.clear();
  // The loader keeps showing a model that was on screen until another one is loaded; every other importer goes
  // now (one still loading is cancelled by its destruction).
  IVRMImporter* shown = mainMenu && mainMenu->vrmLoader ? mainMenu->vrmLoader->lastDisplayedImporter() : nullptr;
  std::vector<std::shared_ptr<VRMImporterVRoidHub>> keep;
  for (auto* list : {&retained_, &importers_})
    for (auto& importer : *list)
      if (importer && importer.get() == shown) keep.push_back(std::move(importer));
  retained_ = std::move(keep);
  importers_.clear();
}

engine::Task<void> MainMenuVRoidHub::LoadVRoidHubModelListAsync() {
  const engine::Ref<MainMenuVRoidHub> self(this);
  const engine::Ref<quillora::VRoidHubManager> hub = vRoidHubManager;
  const engine::Ref<MainMenu> menu = mainMenu;
  if (!hub || !menu) throw std::runtime_error("MainMenuVRoidHub: no hosting-service client or menu");
  // A new pass replaces whatever an earlier one listed or left half done.
  const uint64_t generation = ++generation_;
  RemoveHubItems();
  // Armed before the lists are asked for: a sign-out while they load must still end this pass and the cycle must
  // go on whatever the lists do.
  if (!signOutArmed_) {
    signOutArmed_ = true;
    AfterSignOut().Forget();
  }
  if (!hub->GetAccount()) co_return;
  const std::string account = hub->GetAccount()->user_detail.user.id;
  // Late results of a pass that was overtaken (sign-out, another account, a newer pass) are dropped.
  auto current = [&] {
    return self && hub && menu && generation_ == generation && hub->GetAccount() &&
           hub->GetAccount()->user_detail.user.id == account;
  };
  auto onState = [menu](IVRMImporter* importer, quillora::VrmLoadState state) {
    if (menu) menu->VrmLoadStateChanged(importer, state);
  };
  quillora::VRoidHubManager::ImporterList own, hearts;
  std::string ownError, heartsError;
  try {
    own = co_await hub->LoadAccountCharacterModelListAsync(ListCount, onState);
  } catch (const std::exception& e) {
    ownError = HostedModelTexts::ListFailed(true, e);
  }
  if (!current()) co_return;
  try {
    hearts = co_await hub->LoadHeartsModelListAsync(ListCount, onState);
  } catch (const std::exception& e) {
    heartsError = HostedModelTexts::ListFailed(false, e);
  }
  if (!current()) co_return;

  // One entry per model id, at its first position: an own model that is also hearted stays an own model. What
  // loaded is listed; a list that failed gets an item that lists again.
  std::set<std::string> seen;
  for (const auto& importer : own)
    if (importer && seen.insert(importer->itemInfo()->modelId()).second) AddHubItem(importer);
  if (!ownError.empty()) {
    engine::Debug::LogWarning(ownError);
    AddRetryItem(ownError);
  }
  for (const auto& importer : hearts)
    if (importer && seen.insert(importer->itemInfo()->modelId()).second) AddHubItem(importer);
  if (!heartsError.empty()) {
    engine::Debug::LogWarning(heartsError);
    AddRetryItem(heartsError);
  }
}

engine::Task<void> MainMenuVRoidHub::OnHubItemClicked(VRMImporterVRoidHub* importer) {
  const engine::Ref<MainMenuVRoidHub> self(this);
  if (!vrmLicensePopupManager) throw std::runtime_error("MainMenuVRoidHub: no usage-terms popup");
  const std::weak_ptr<const void> lifetime = importer->lifetime();
  const bool agreed = co_await vrmLicensePopupManager->GetAgreementResult(importer->itemInfo(), false, false);
  // Signed out (or listed again) while the popup was up: that importer is gone.
  if (lifetime.expired()) co_return;
  if (agreed && self && mainMenu && mainMenu->vrmLoader) mainMenu->vrmLoader->Load(importer);
}

void MainMenuVRoidHub::OnLogoutFromVRoidHub() {
  ++generation_;
  signOutArmed_ = false;
  RemoveHubItems();
  if (vrmLicensePopupManager) vrmLicensePopupManager->ClearAgreedModels();
  if (vRoidHubManager) AfterSignIn().Forget();
}

void MainMenuVRoidHub::OnModelLoadFailed(IVRMImporter* importer, std::exception_ptr error) {
  if (!mainMenu || !dynamic_cast<VRMImporterVRoidHub*>(importer)) return;
  auto it = mainMenu->itemDictionary.find(importer);
  if (it == mainMenu->itemDictionary.end() || !it->second) return;
  // The loader has logged the error; the person sees it on the item they tapped, and a tap loads again.
  it->second->ShowFailure(HostedModelTexts::TapToRetry(), HostedModelTexts::ModelFailed(error));
}

void MainMenuVRoidHub::OnDestroy() {
  stopped_.TrySetResult();
  if (subscribedLoader_) subscribedLoader_->LoadFailedEvents.Remove(this, &MainMenuVRoidHub::OnModelLoadFailed);
}

bool MainMenuVRoidHub::CreditRequired(quillora::IVRMItemInfo* info) {
  // A null info or a local model's info fails the cast and yields false.
  auto* hub = dynamic_cast<quillora::VRMItemInfoFromVRoidCharacterModel*>(info);
  return hub && hub->needCredit() == quillora::QuilloraDisplayLicense::Necessary;
}

}  // namespace quillora
