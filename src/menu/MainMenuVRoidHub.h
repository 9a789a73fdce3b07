#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "src/menu/MainMenu.h"
#include "src/menu/VRMLicensePopupManager.h"
#include "src/models/VRMImporterVRoidHub.h"
#include "src/models/VRoidHubManager.h"

namespace quillora {

class VRoidLoginUI;

// The menu's hosting-service half: after each sign-in the account's own and hearted models join the model list,
// after each sign-out they leave it; a listed model loads only once its usage terms are agreed to. Lives on the
// menu's object and plugs into the menu's start-up and screenshot hooks.
class MainMenuVRoidHub : public engine::Behaviour {
 public:
  static constexpr int ListCount = 100;

  engine::Ref<MainMenu> mainMenu;
  engine::Ref<quillora::VRoidHubManager> vRoidHubManager;
  engine::Ref<VRMLicensePopupManager> vrmLicensePopupManager;

  // Sets the menu's hooks to this component (call before the menu starts).
  void Attach(MainMenu& menu);
  // Start-up step of the menu: arms the sign-in wait, then starts the sign-in button's Init.
  void StartHostingService();
  engine::Task<void> OnLoginToVRoidHub() { return LoadVRoidHubModelListAsync(); }
  engine::Task<void> LoadVRoidHubModelListAsync();
  void OnLogoutFromVRoidHub();
  void OnDestroy() override;
  // Whether a screenshot must credit the model: a hosting-service model whose credit term is "necessary".
  static bool CreditRequired(quillora::IVRMItemInfo* info);
  // The importers of the current listing (their items are in the list).
  const std::vector<std::shared_ptr<quillora::VRMImporterVRoidHub>>& importers() const { return importers_; }
  // Importers of an earlier listing kept only because the loader still shows their model.
  size_t retainedCount() const { return retained_.size(); }
  // The list items that stand for a list that failed to load; a tap on one lists again.
  const std::vector<engine::Ref<VRMItemManager>>& retryItems() const { return retryItems_; }
  // What each retry item says, in list order.
  const std::vector<std::string>& retryMessages() const { return retryMessages_; }
  // Counts listing passes and sign-outs: a pass whose number is no longer current drops its results.
  uint64_t generation() const { return generation_; }

 private:
  engine::Task<void> InitLoginUI(VRoidLoginUI* login);
  engine::Task<void> AfterSignIn();
  engine::Task<void> AfterSignOut();
  engine::Task<void> OnHubItemClicked(quillora::VRMImporterVRoidHub* importer);
  // Takes the hosting-service items out of the list and lets their importers go, unless the loader shows one.
  void RemoveHubItems();
  void AddRetryItem(const std::string& text);
  // A hosting-service model that failed to load says why on its item.
  void OnModelLoadFailed(quillora::IVRMImporter* importer, std::exception_ptr error);
  void AddHubItem(const std::shared_ptr<quillora::VRMImporterVRoidHub>& importer);
  std::vector<std::shared_ptr<quillora::VRMImporterVRoidHub>> importers_;
  std::vector<std::shared_ptr<quillora::VRMImporterVRoidHub>> retained_;
  std::vector<engine::Ref<VRMItemManager>> retryItems_;
  std::vector<std::string> retryMessages_;
  uint64_t generation_ = 0;
  bool signOutArmed_ = false;
  engine::TaskCompletionSource<void> stopped_;
  engine::Ref<quillora::VRMLoader> subscribedLoader_;
};

}  // namespace quillora
