/*
 * Builds the list of models and keeps it in step with the loader and the character display. Start
 * puts the built-in model in place, scans the data folder, reads the listings on workers and makes
 * one item per readable file; a tap on an item asks the loader to load its importer. Loader events
 * and importer state changes come back and are passed to the items through itemDictionary. The
 * rest shows and hides the menu, with different rules in head-mounted mode, and prepares
 * screenshots.
 */
#include "src/menu/MainMenu.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Debug.h"
#include "engine/core/Transform.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/ShippedFile.h"
#include "engine/tasks/ThreadPool.h"
#include "src/common/AppVersion.h"
#include "src/common/PlayerPrefsKey.h"
#include "src/models/VRMImporter.h"

namespace quillora {

namespace fs = std::filesystem;
using quillora::IVRMImporter;
using quillora::VrmLoadState;
using DisplayState = CharacterManager::CharacterDisplayState;

namespace {

// Ignores case by lowering the path's characters only, so "A.VRM" matches. The cast matters
// because std::tolower is undefined for negative char values, which non-ASCII names can contain.
bool EndsWithVrm(const std::string& path) {
  constexpr std::string_view ext = ".vrm";
  if (path.size() < ext.size()) return false;
  return std::equal(ext.begin(), ext.end(), path.end() - static_cast<std::ptrdiff_t>(ext.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Expects a path relative to the data folder, so a dotted folder above it does not hide
// everything. "Models/.cache/a.vrm" is hidden.
bool HiddenBelow(const fs::path& relative) {
  for (const fs::path& part : relative)
    if (!part.empty() && part.native()[0] == '.' && part != "." && part != "..") return true;
  return false;
}

// Gives one spelling per file so paths can be compared as strings. The file need not exist; on an
// error the path comes back unchanged.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

}  // namespace

MainMenu::~MainMenu() = default;

void MainMenu::Awake() {
  canvas = GetComponent<engine::Canvas>();
  if (vrmLoader) {
    // Remembered separately, so OnDestroy unsubscribes from this loader even if the field has been
    // changed since.
    subscribedLoader_ = vrmLoader;
    vrmLoader->BeforeLoadEvents.Add(this, &MainMenu::NotifyStartVrmLoading);
    vrmLoader->AfterLoadEvents.Add(this, &MainMenu::NotifyFinishVrmLoading);
    vrmLoader->UnloadEvents.Add(this, &MainMenu::NotifyUnloadVrm);
    vrmLoader->LoadFailedEvents.Add(this, &MainMenu::NotifyFailedVrmLoading);
  }
}

void MainMenu::OnDestroy() {
  if (subscribedLoader_) {
    subscribedLoader_->BeforeLoadEvents.Remove(this, &MainMenu::NotifyStartVrmLoading);
    subscribedLoader_->AfterLoadEvents.Remove(this, &MainMenu::NotifyFinishVrmLoading);
    subscribedLoader_->UnloadEvents.Remove(this, &MainMenu::NotifyUnloadVrm);
    subscribedLoader_->LoadFailedEvents.Remove(this, &MainMenu::NotifyFailedVrmLoading);
  }
  if (subscribedCharacter_) subscribedCharacter_->OnStateChanged().Remove(displayToken_);
  if (subscribedCallButton_) subscribedCallButton_->onClick.Remove(callToken_);
}

std::string MainMenu::PreinVrmPath() {
  return (fs::path(Canonical(engine::Paths::filesDirectory())) / PreinVrmFileName).string();
}

void MainMenu::Start() {
  const std::string dataPath = engine::Paths::persistentDataPath();
  const std::string preinPath = PreinVrmPath();
  // Has to run before the clean-up, which compares the old copy with this file, and before the
  // scan, which lists it first.
  PutPreinFileInPlace(preinPath);
  RemoveOldPreinCopy(dataPath, preinPath);
  for (const char* name : {"Models", "Motions"}) {
    const std::string folder = dataPath + "/" + name;
    std::error_code ec;
    if (!fs::exists(folder, ec)) fs::create_directories(folder, ec);
    if (ec) engine::Debug::LogErrorFormat("MainMenu: cannot create \"{}\": {}", folder, ec.message());
  }
  // The files' listings are read on workers, all at once; the items are made here, in the files' order.
  std::vector<std::string> files = ScanModelFiles(dataPath, preinPath);
  files.insert(files.end(), additionalModelFiles.begin(), additionalModelFiles.end());
  std::vector<std::future<engine::vrm::VrmListing>> listings;
  for (const std::string& file : files) {
    // A packaged_task cannot be copied; holding it by shared pointer makes the closure copyable
    // and keeps the task alive until it has run. An exception from Read is stored in the future
    // and surfaces at get().
    auto read = std::make_shared<std::packaged_task<engine::vrm::VrmListing()>>(
        [file] { return engine::vrm::VrmListing::Read(file); });
    listings.push_back(read->get_future());
    // Without workers a posted task would never run and get() would wait forever, so the file is
    // read here.
    if (engine::ThreadPool::WorkerCount() > 0)
      engine::ThreadPool::Post([read] { (*read)(); });
    else
      (*read)();
  }
  // Entry i of both lists belongs to the same file. Each call waits for its own listing, so the
  // item order does not depend on which worker finishes first.
  for (size_t i = 0; i < files.size(); ++i) MakeLocalItem(files[i], preinPath, std::move(listings[i]));

  // Runs after the local items are made, so an item it adds through AddItem lands below them.
  if (startHostingService) startHostingService(*this);

  if (characterManager) {
    subscribedCharacter_ = characterManager;
    displayToken_ =
        characterManager->OnStateChanged().Add([this](DisplayState s) { OnCharacterDisplayStateChanged(s); });
    // The event reports later changes; this call applies the state that already holds.
    OnCharacterDisplayStateChanged(characterManager->displayState());
  }
  if (callCharacterButton && characterManager) {
    subscribedCallButton_ = callCharacterButton;
    engine::Ref<CharacterManager> character = characterManager;
    callToken_ = callCharacterButton->onClick.Add([character] {
      if (character) character->AppearCharacter();
    });
  }
}

// Written whole beside the target and renamed, so an interrupted copy never leaves a truncated model that later runs
// would take for the built-in one; a copy that differs from the packaged file is replaced.
void MainMenu::PutPreinFileInPlace(const std::string& preinPath) {
  engine::ShippedFile::Place(engine::Paths::assetsPath() + "/" + PreinVrmFileName, preinPath);
}

void MainMenu::RemoveOldPreinCopy(const std::string& dataPath, const std::string& preinPath) {
  AppVersion previous;
  try {
    previous = AppVersion(PlayerPrefsKey::GetPreviousAppVersion());
  } catch (const std::exception& e) {
    // An unreadable stamp says nothing about an old copy: keep every file.
    engine::Debug::LogWarningFormat("MainMenu: the previous app version cannot be read: {}", e.what());
    return;
  }
  // Version 2.2.2 itself still goes through the clean-up; later ones stop here.
  if (previous > AppVersion("2.2.2")) return;
  const std::string old = (fs::path(dataPath) / PreinVrmFileName).string();
  std::error_code ec;
  // If both paths lead to the same file, removing the "old" one would delete the built-in model
  // itself.
  if (!fs::is_regular_file(old, ec) || Canonical(old) == Canonical(preinPath)) return;
  bool equal = false;
  {
    // The inner block closes both streams before the file is removed.
    std::ifstream a(preinPath, std::ios::binary), b(old, std::ios::binary);
    if (!a || !b) return;
    equal = CompareFile(a, b);
  }
  // A file of the same name with other content is the user's own and stays.
  if (equal) fs::remove(old, ec);
}

// Compares from the current positions to the end and leaves the streams read forward. The lengths
// are checked first, so 10 bytes against 12 fails without reading any content; the size check puts
// each position back.
bool MainMenu::CompareFile(std::istream& file1, std::istream& file2) {
  auto remaining = [](std::istream& s) {
    const auto here = s.tellg();
    s.seekg(0, std::ios::end);
    const auto end = s.tellg();
    s.seekg(here);
    return end - here;
  };
  if (remaining(file1) != remaining(file2)) return false;
  std::istreambuf_iterator<char> a(file1), b(file2), end;
  for (; a != end; ++a, ++b)
    if (b == end || *a != *b) return false;
  return true;
}

std::vector<std::string> MainMenu::ScanModelFiles(const std::string& dataPath, const std::string& preinPath) {
  // The built-in model heads the list whether or not the walk below finds it.
  std::vector<std::string> files{preinPath};
  const std::string prein = Canonical(preinPath);
  std::error_code ec;
  fs::recursive_directory_iterator it(dataPath, fs::directory_options::skip_permission_denied, ec), end;
  // An error while advancing ends the walk, and the files found so far are still returned.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    const fs::path relative = path.lexically_relative(dataPath);
    if (HiddenBelow(relative)) {
      // Skipping the entry alone would still let the iterator descend into the hidden folder.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(ec) || !EndsWithVrm(path.string())) continue;
    // The built-in copy may sit below the data folder; it is listed once, first.
    if (Canonical(path.string()) == prein) continue;
    files.push_back(path.string());
  }
  if (ec) engine::Debug::LogWarningFormat("MainMenu: listing \"{}\" stopped: {}", dataPath, ec.message());
  return files;
}

// Throws when the template, the list root or the item component is missing; callers have to catch
// that if the start-up is to go on. The importer's raw pointer becomes the dictionary key and goes
// to the loader, so the importer must be non-null and outlive both uses.
VRMItemManager* MainMenu::AddItem(IVRMImporter* importer, std::function<void()> onClick) {
  if (!uiImageTemplate || !modelListRoot) throw std::runtime_error("MainMenu: no item template or list root");
  engine::GameObject* clone = engine::Object::Instantiate(uiImageTemplate.get(), modelListRoot->transform());
  clone->transform()->SetAsLastSibling();
  clone->transform()->setLocalPosition(engine::Vector3::zero);
  clone->transform()->setLocalRotation(engine::Quaternion::identity);
  clone->transform()->setLocalScale(engine::Vector3::one);
  if (!clone->activeSelf()) clone->SetActive(true);
  // The true argument includes inactive children in the search.
  VRMItemManager* item = clone->GetComponentInChildren<VRMItemManager>(true);
  if (!item) throw std::runtime_error("MainMenu: the item template has no VRMItemManager");
  item->SetVrmUsageDescriptionIcons(vrmUsageDescriptionIcons.get());
  item->ApplyVrmDescriptions(importer->GetVRMItemInfo());
  item->OnClickAction.Add(std::move(onClick));
  itemDictionary[importer] = item;
  if (vrmLoader) vrmLoader->AddVRMImporterContext(importer);
  return item;
}

// A file whose header, meta or thumbnail cannot be read is left out of the list (logged); the others and the rest of
// the start-up go on. Only those parts are read, so a huge file in the folder costs no more than a small one; the
// whole file is parsed when it is loaded.
void MainMenu::MakeLocalItem(const std::string& path, const std::string& preinPath,
                             std::future<engine::vrm::VrmListing> listing) {
  std::unique_ptr<quillora::VRMImporter> importer;
  try {
    // get() waits for the worker and rethrows a read error here, so the catch below covers both
    // reading and building. The callback finds the item through itemDictionary, which AddItem
    // fills later; until then state changes are ignored.
    importer = quillora::VRMImporter::ForList(
        listing.get(), path, [this](IVRMImporter* i, VrmLoadState s) { VrmLoadStateChanged(i, s); }, path == preinPath);
  } catch (const std::exception& e) {
    engine::Debug::LogErrorFormat("MainMenu: \"{}\" cannot be listed: {}", path, e.what());
    // A model of the newer format is listed by its file name with the reason, not silently left out.
    static constexpr std::string_view kVrm1 = "VRM 1.0 is not supported";
    // Other errors end here without an item.
    if (std::string_view(e.what()).find(kVrm1) == std::string_view::npos) return;
    engine::vrm::VRMMetaWithThumbnail meta;
    meta.meta.title = fs::path(path).filename().string();
    auto unsupported = std::make_unique<quillora::VRMImporter>(std::move(meta), nullptr, path, false);
    IVRMImporter* raw = unsupported.get();
    // Stored before AddItem, because the dictionary keeps the raw pointer. Moving the unique_ptr
    // does not move the importer, so raw stays valid.
    localImporters_.push_back(std::move(unsupported));
    try {
      // The empty click action makes a tap do nothing; the status line gives the reason.
      if (VRMItemManager* item = AddItem(raw, [] {}); item && item->statusField)
        item->statusField->setText(std::string(kVrm1));
    } catch (const std::exception& addError) {
      engine::Debug::LogErrorFormat("MainMenu: no list item for \"{}\": {}", path, addError.what());
    }
    return;
  }
  IVRMImporter* raw = importer.get();
  localImporters_.push_back(std::move(importer));
  engine::Ref<quillora::VRMLoader> loader = vrmLoader;
  try {
    // The loader is checked at each tap, since it may be gone by then.
    AddItem(raw, [loader, raw] {
      if (loader) loader->Load(raw);
    });
  } catch (const std::exception& e) {
    engine::Debug::LogErrorFormat("MainMenu: no list item for \"{}\": {}", path, e.what());
  }
}

// Every item is told, not just the one being loaded. A failed load has to report NotLoading as a
// finished one does, or the items would stay in the loading state.
void MainMenu::SetGlobalLoadState(VRMItemManager::GlobalVrmLoadState state) {
  for (auto& [importer, item] : itemDictionary)
    if (item) item->NotifyVrmLoadState(state);
}

void MainMenu::NotifyStartVrmLoading(IVRMImporter*) { SetGlobalLoadState(VRMItemManager::GlobalVrmLoadState::Loading); }
void MainMenu::NotifyFinishVrmLoading(IVRMImporter*) {
  SetGlobalLoadState(VRMItemManager::GlobalVrmLoadState::NotLoading);
}
void MainMenu::NotifyUnloadVrm(IVRMImporter*) {}
void MainMenu::NotifyFailedVrmLoading(IVRMImporter*, std::exception_ptr) {
  SetGlobalLoadState(VRMItemManager::GlobalVrmLoadState::NotLoading);
}

void MainMenu::VrmLoadStateChanged(IVRMImporter* importer, VrmLoadState state) {
  auto it = itemDictionary.find(importer);
  // An importer without a live item has nothing to update.
  if (it == itemDictionary.end() || !it->second) return;
  it->second->ApplyLoadStatus(state);
  // With her marker already tracked the hub shows her inside the load, so its news of the display came before the
  // load was done and found nothing loaded to mark as shown.
  if (state.state() == VrmLoadState::State::Loaded && characterManager && vrmLoader &&
      vrmLoader->lastDisplayedImporter() == importer && characterManager->displayState() == DisplayState::Displaying)
    importer->setCurrentState(VrmLoadState::Displaying);
}

// Moves the last displayed model between Loaded and Displaying as the character appears and
// disappears. A model in another state, such as one still loading, is left alone, so a display
// change cannot overwrite its progress.
void MainMenu::OnCharacterDisplayStateChanged(DisplayState state) {
  if (callCharacterButton) callCharacterButton->setInteractable(state != DisplayState::CannotDisplay);
  if (!vrmLoader) return;
  IVRMImporter* shown = vrmLoader->lastDisplayedImporter();
  if (!shown) return;
  const auto current = shown->currentState().state();
  if (state == DisplayState::Displaying && current == VrmLoadState::State::Loaded)
    shown->setCurrentState(VrmLoadState::Displaying);
  else if (state != DisplayState::Displaying && current == VrmLoadState::State::Displaying)
    shown->setCurrentState(VrmLoadState::Loaded);
}

void MainMenu::SetCanvasEnabled(bool enabled) {
  if (canvas) canvas->setEnabled(enabled);
}

// Outside head-mounted mode the canvas is left untouched and just the target object switches.
void MainMenu::ShowMenu() {
  if (hmdMode()) SetCanvasEnabled(true);
  if (hideShowTarget) hideShowTarget->SetActive(true);
}

void MainMenu::HideMenu() {
  if (hmdMode()) SetCanvasEnabled(false);
  if (hideShowTarget) hideShowTarget->SetActive(false);
}

// Without a target the menu counts as hidden, so this shows it.
void MainMenu::ToggleShowingMenu() {
  if (hideShowTarget && hideShowTarget->activeSelf())
    HideMenu();
  else
    ShowMenu();
}

// When the menu was already hidden on entering head-mounted mode, the canvas is still on, because
// HideMenu leaves it alone outside that mode; it is switched off here.
void MainMenu::OnHMDButtonClicked() {
  if (hmdModeManager && hmdModeManager->isHmdMode() && hideShowTarget && !hideShowTarget->activeSelf())
    SetCanvasEnabled(false);
}

void MainMenu::Update() {
  if (!hmdMode() || !canvas || canvas->enabled()) return;
  // With the canvas off there is no button to press, so a new touch anywhere brings the menu back.
  // Testing for Began keeps a held finger from triggering it again.
  if (engine::Input::touchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Began) ShowMenu();
}

void MainMenu::TakeScreenShot() {
  IVRMImporter* shown = vrmLoader ? vrmLoader->lastDisplayedImporter() : nullptr;
  quillora::IVRMItemInfo* info = shown ? shown->GetVRMItemInfo() : nullptr;
  quillora::IVRMItemInfo* caption = nullptr;
  // A required credit wins over the toggle: the caption appears even with the toggle off. With no
  // displayed model, info is null and so is the caption.
  if (info && creditRequired && creditRequired(info))
    caption = info;
  else if (alwaysShowModelLicenseToggle && alwaysShowModelLicenseToggle->isOn())
    caption = info;
  // The callbacks hold their own reference to the canvas, so they work without this menu object.
  const engine::Ref<engine::Canvas> menuCanvas = canvas;
  std::function<void()> before = [menuCanvas] {
    if (menuCanvas) menuCanvas->setEnabled(false);
  };
  std::function<void()> after;
  // In head-mounted mode no after step is set, so the canvas stays off after the shot until
  // something such as a touch shows the menu.
  if (!hmdMode())
    after = [menuCanvas] {
      if (menuCanvas) menuCanvas->setEnabled(true);
    };
  if (screenShotManager) screenShotManager->TakeScreenShot(caption, std::move(before), std::move(after));
}

}  // namespace quillora
