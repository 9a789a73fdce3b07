#pragma once

#include <exception>
#include <functional>
#include <future>
#include <istream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Toggle.h"
#include "src/arview/HMDModeManager.h"
#include "src/character/hub/CharacterManager.h"
#include "src/menu/ScreenShotManager.h"
#include "src/menu/VRMItemManager.h"
#include "src/models/IVRMImporter.h"
#include "src/models/VRMLoader.h"
#include "src/models/VRMUsageDescriptionIcons.h"
#include "engine/vrm/VrmListing.h"

namespace quillora {

// The AR screen's menu: lists the built-in avatar and every local model file, loads the tapped one, keeps the
// items told about load states, enables the call button while the character can be shown, and shows and hides
// the menu (in head-mounted mode a tap on the screen brings a hidden menu back).
class MainMenu : public engine::Behaviour {
 public:
  static constexpr const char* PreinVrmFileName = "Tessaline.vrm";

  MainMenu() = default;
  MainMenu(const MainMenu&) = delete;
  ~MainMenu() override;

  engine::Ref<engine::GameObject> hideShowTarget;
  engine::Ref<engine::GameObject> modelListRoot;
  engine::Ref<engine::GameObject> uiImageTemplate;
  engine::Ref<engine::Toggle> alwaysShowModelLicenseToggle;
  engine::Ref<engine::Button> callCharacterButton;
  engine::Ref<quillora::VRMLoader> vrmLoader;
  engine::Ref<HMDModeManager> hmdModeManager;
  engine::Ref<ScreenShotManager> screenShotManager;
  engine::Ref<CharacterManager> characterManager;
  engine::Ref<quillora::VRMUsageDescriptionIcons> vrmUsageDescriptionIcons;
  engine::Ref<engine::Canvas> canvas;
  std::unordered_map<quillora::IVRMImporter*, engine::Ref<VRMItemManager>> itemDictionary;
  // Model files listed after the scanned ones, as local files are (a scripted run's own model).
  std::vector<std::string> additionalModelFiles;

  // Hooks of the hosting-service half: started at step 8 of the start-up; and whether a model's terms require
  // a credit on screenshots (none: never).
  std::function<void(MainMenu&)> startHostingService;
  std::function<bool(quillora::IVRMItemInfo*)> creditRequired;

  void NotifyStartVrmLoading(quillora::IVRMImporter* importer);
  void NotifyFinishVrmLoading(quillora::IVRMImporter* importer);
  void NotifyUnloadVrm(quillora::IVRMImporter* importer);
  // A failed load raises no after-load event: the list lock is released here.
  void NotifyFailedVrmLoading(quillora::IVRMImporter* importer, std::exception_ptr error);
  void VrmLoadStateChanged(quillora::IVRMImporter* importer, quillora::VrmLoadState state);
  void OnCharacterDisplayStateChanged(CharacterManager::CharacterDisplayState state);

  // Byte-wise equality from the streams' current positions.
  static bool CompareFile(std::istream& file1, std::istream& file2);
  // The model files the list shows: the built-in one first, then every ".vrm" below the data folder
  // (any case, hidden names and the built-in copy left out), in listing order.
  static std::vector<std::string> ScanModelFiles(const std::string& dataPath, const std::string& preinPath);
  // Where the built-in avatar lives: the activity files directory.
  static std::string PreinVrmPath();

  // Adds a list item for an importer the caller hands over; `onClick` runs on a permitted click.
  VRMItemManager* AddItem(quillora::IVRMImporter* importer, std::function<void()> onClick);
  // The importers of the local items, in list order (kept for the whole run).
  const std::vector<std::unique_ptr<quillora::IVRMImporter>>& localImporters() const { return localImporters_; }

  void ShowMenu();
  void HideMenu();
  void ToggleShowingMenu();
  void OnHMDButtonClicked();
  // The screenshot button: the caption carries the shown model when its terms require it or the toggle is on.
  void TakeScreenShot();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool hmdMode() const { return hmdModeManager && hmdModeManager->isHmdMode(); }
  void SetCanvasEnabled(bool enabled);
  void SetGlobalLoadState(VRMItemManager::GlobalVrmLoadState state);
  void PutPreinFileInPlace(const std::string& preinPath);
  void RemoveOldPreinCopy(const std::string& dataPath, const std::string& preinPath);
  // `listing`: the file's listing as a worker reads it (engine::vrm::VrmListing).
  void MakeLocalItem(const std::string& path, const std::string& preinPath,
                     std::future<engine::vrm::VrmListing> listing);

  std::vector<std::unique_ptr<quillora::IVRMImporter>> localImporters_;
  engine::Ref<quillora::VRMLoader> subscribedLoader_;
  engine::Ref<CharacterManager> subscribedCharacter_;
  engine::EventToken displayToken_ = 0;
  engine::EventToken callToken_ = 0;
  engine::Ref<engine::Button> subscribedCallButton_;
};

}  // namespace quillora
