#pragma once

#include <memory>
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
  void OnDestroy() override { stopped_.TrySetResult(); }
  // Whether a screenshot must credit the model: a hosting-service model whose credit term is "necessary".
  static bool CreditRequired(quillora::IVRMItemInfo* info);
  // Every hosting-service importer ever listed; the loader may still show one after sign-out.
  const std::vector<std::shared_ptr<quillora::VRMImporterVRoidHub>>& importers() const { return importers_; }

 private:
  engine::Task<void> InitLoginUI(VRoidLoginUI* login);
  engine::Task<void> AfterSignIn();
  engine::Task<void> AfterSignOut();
  engine::Task<void> OnHubItemClicked(quillora::VRMImporterVRoidHub* importer);
  std::vector<std::shared_ptr<quillora::VRMImporterVRoidHub>> importers_;
  engine::TaskCompletionSource<void> stopped_;
};

}  // namespace quillora
