/*
 * Checks how VRM avatars are described, loaded, switched, reloaded and refused, and how loads
 * fail. The fixture writes the loader's four events to one list, so their order can be compared,
 * and records state changes of the importers it makes. Loading is asynchronous: a test starts it
 * and then steps frames until the loader is idle, since work from other threads is finished on the
 * main thread. Importers belong to the test and may be destroyed while the loader still refers to
 * them.
 */
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/Paths.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "engine/tasks/TaskScheduler.h"
#include "src/models/BuiltInAvatar.h"
#include "src/models/VRMImporter.h"
#include "src/models/VRMLoader.h"
#include "src/models/VRMUsageDescriptionIcons.h"
#include "tests/engine/tasks/HeldWorkers.h"
#include "tests/engine/vrm/ImportTestSupport.h"
#include "tests/engine/vrm/VrmTestSupport.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using State = VrmLoadState::State;

TEST(VrmLoadStateTest, PredefinedValuesAndDownloading) {
  for (auto [v, s] : {std::pair{VrmLoadState::NotLoaded, State::NotLoaded},
                      {VrmLoadState::Deploying, State::Deploying},
                      {VrmLoadState::Loading, State::Loading},
                      {VrmLoadState::Loaded, State::Loaded},
                      {VrmLoadState::Displaying, State::Displaying}}) {
    EXPECT_EQ(v.progress, 0.0f);
    EXPECT_EQ(v.state(), s);
  }
  const VrmLoadState d = VrmLoadState::Downloading(0.5f);
  EXPECT_EQ(d.progress, 0.5f);
  EXPECT_EQ(d.state(), State::Downloading);
  // Both are Downloading, so equality has to compare the progress too, not just the state.
  EXPECT_FALSE(d == VrmLoadState::Downloading(0.25f));
}

TEST(EnumExtendTest, CommercialConversions) {
  EXPECT_EQ(EnumExtend::ToUssageLicense(QuilloraCommercialUssageLicense::Profit), UssageLicense::Allow);
  // The conversion loses detail: Unknown and NonProfit both become Disallow, and the way back
  // gives Disallow for them, not the value they started from.
  for (auto v : {QuilloraCommercialUssageLicense::Unknown, QuilloraCommercialUssageLicense::Disallow,
                 QuilloraCommercialUssageLicense::NonProfit})
    EXPECT_EQ(EnumExtend::ToUssageLicense(v), UssageLicense::Disallow);
  EXPECT_EQ(EnumExtend::ToQuilloraCommercialUssageLicense(UssageLicense::Allow),
            QuilloraCommercialUssageLicense::Profit);
  EXPECT_EQ(EnumExtend::ToQuilloraCommercialUssageLicense(UssageLicense::Disallow),
            QuilloraCommercialUssageLicense::Disallow);
}

class Models : public vrmtest::ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    dir = engine::Paths::persistentDataPath() + "/Models";
    fs::create_directories(dir);
    loader = engine::GameObject::Create("VRMLoader")->AddComponent<VRMLoader>();
    loader->BeforeLoadEvents += [this](IVRMImporter* i) { events.push_back("before " + Name(i)); };
    loader->AfterLoadEvents += [this](IVRMImporter* i) { events.push_back("after " + Name(i)); };
    loader->UnloadEvents += [this](IVRMImporter* i) { events.push_back("unload " + Name(i)); };
    loader->LoadFailedEvents += [this](IVRMImporter* i, std::exception_ptr) { events.push_back("failed " + Name(i)); };
  }
  // The cast holds because the tests hand the loader nothing but VRMImporter objects. The name is
  // the file's stem, so ".../Models/a.vrm" becomes "a" in the event list.
  std::string Name(IVRMImporter* i) { return fs::path(static_cast<VRMImporter*>(i)->path()).stem().string(); }
  // A copy of a generated model under the data folder, so a test may change or remove it.
  std::string Copy(const std::string& from, const std::string& name) {
    const std::string to = dir + "/" + name + ".vrm";
    // Overwriting lets a test swap the file under a path that an importer already holds.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
  }
  // The callback captures the fixture and adds to one list shared by all importers made here, so
  // an importer must not outlive the fixture. The final false marks the file as not pre-installed,
  // which shows up as the source "LocalFile".
  std::unique_ptr<VRMImporter> Make(const std::string& name, const std::string& from) {
    return VRMImporter::FromFile(
        Copy(from, name), [this](IVRMImporter*, VrmLoadState s) { states.push_back(s.state()); }, false);
  }
  // Waits even when the load was refused, as another one may be running.
  void LoadAndWait(IVRMImporter* i, bool expectAccepted = true) {
    EXPECT_EQ(loader->Load(i), expectAccepted);
    WaitForLoad();
  }
  // Each turn waits up to 200 ms for work posted to the main thread, then steps a frame to carry
  // it on. The bound of 2000 turns makes a stuck load fail instead of hanging. The final ASSERT
  // leaves this helper alone; the calling test goes on.
  void WaitForLoad() {
    for (int f = 0; f < 2000 && loader->isLoading(); ++f) {
      engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(200));
      engine::PlayerLoop::Step();
    }
    ASSERT_FALSE(loader->isLoading());
  }
  // Runs frames until the re-read an unload started has ended.
  void SettleReparse(const VRMImporter& i) {
    // The loader may already be idle while the re-read is still running, so the importer itself is
    // asked.
    for (int f = 0; f < 2000 && i.reparsing(); ++f) {
      engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(200));
      engine::PlayerLoop::Step();
    }
    ASSERT_FALSE(i.reparsing());
  }
  std::string dir;
  VRMLoader* loader = nullptr;
  std::vector<std::string> events;
  std::vector<State> states;
};

TEST_F(Models, ImporterDescribesTheFileAndStartsNotLoaded) {
  auto a = Make("a", vrmtest::Asset("Tessaline.vrm"));
  EXPECT_EQ(a->currentState().state(), State::NotLoaded);
  EXPECT_TRUE(states.empty());
  a->setCurrentState(VrmLoadState::Loaded);
  a->setCurrentState(VrmLoadState::Loaded);
  // Setting the same state twice reports it twice; equal values are not filtered out. Creating the
  // importer reported nothing.
  EXPECT_EQ(states, (std::vector<State>{State::Loaded, State::Loaded}));
  IVRMItemInfo* info = a->GetVRMItemInfo();
  EXPECT_EQ(info->name(), "Tessaline");
  EXPECT_EQ(info->authorName(), "Quillora Team");
  EXPECT_EQ(info->sourceTypeId(), "LocalFile");
  EXPECT_EQ(info->sourceTypeText(), "LocalFile");
  EXPECT_EQ(info->sourceTypeIcon(), nullptr);
  auto thumb = info->GetThumbnailTask();
  // Already completed without a frame having run, so the result can be taken at once.
  ASSERT_TRUE(thumb.IsCompleted());
  EXPECT_EQ(thumb.GetResult()->width(), 256);
  EXPECT_EQ(a->Root(), nullptr);
}

TEST_F(Models, FromFileAsyncParsesOffTheMainThreadAndFaultsForAMissingFile) {
  // A null state callback is accepted. The final true marks the file as pre-installed, seen below
  // as "LocalFile(Pre-in)".
  auto good = VRMImporter::FromFileAsync(Copy(vrmtest::Asset("Tessaline.vrm"), "a"), nullptr, true);
  ASSERT_TRUE(vrmtest::RunUntilDone(good));
  auto a = good.GetResult();
  EXPECT_EQ(a->GetVRMItemInfo()->name(), "Tessaline");
  EXPECT_EQ(a->GetVRMItemInfo()->sourceTypeId(), "LocalFile(Pre-in)");
  ASSERT_NE(a->GetVRMItemInfo()->GetThumbnailTask().GetResult(), nullptr);
  LoadAndWait(a.get());
  EXPECT_EQ(a->currentState().state(), State::Loaded);

  auto missing = VRMImporter::FromFileAsync(dir + "/none.vrm", nullptr, false);
  // A faulted task also counts as done. The exception comes out when the result is asked for,
  // hence the try block around GetResult.
  ASSERT_TRUE(vrmtest::RunUntilDone(missing));
  try {
    missing.GetResult();
    ADD_FAILURE() << "a missing file made an importer";
  } catch (const engine::vrm::VrmFormatException& e) {
    EXPECT_NE(std::string(e.what()).find("cannot open"), std::string::npos) << e.what();
  }
}

TEST_F(Models, ItemInfoReportsEveryTermCombination) {
  int n = 0;
  for (const char* allowed : {"OnlyAuthor", "ExplicitlyLicensedPerson", "Everyone"})
    for (const char* violent : {"Disallow", "Allow"})
      for (const char* sexual : {"Disallow", "Allow"})
        for (const char* commercial : {"Disallow", "Allow"}) {
          const std::string file =
              std::string("terms-") + allowed + "-" + violent + "-" + sexual + "-" + commercial + ".vrm";
          // The flag alternates with n and so follows the innermost loop: files with commercial
          // Disallow are opened as pre-installed, those with Allow are not.
          auto imp = VRMImporter::FromFile(vrmtest::TestModel(file), nullptr, n % 2 == 0);
          IVRMItemInfo* i = imp->GetVRMItemInfo();
          // The numbers pin the order of the enum: OnlyAuthor is 0, ExplicitlyLicensedPerson 1 and
          // Everyone 2.
          EXPECT_EQ(static_cast<int>(i->allowedUser()), std::string(allowed) == "OnlyAuthor" ? 0
                                                        : std::string(allowed) == "Everyone" ? 2
                                                                                             : 1)
              << file;
          EXPECT_EQ(i->violentUsage() == UssageLicense::Allow, std::string(violent) == "Allow") << file;
          EXPECT_EQ(i->sexualUsage() == UssageLicense::Allow, std::string(sexual) == "Allow") << file;
          // The file has one commercial term, and it fills all three readings: corporate, personal
          // and combined. Allow is read as Profit, not as NonProfit.
          const auto c = std::string(commercial) == "Allow" ? QuilloraCommercialUssageLicense::Profit
                                                            : QuilloraCommercialUssageLicense::Disallow;
          EXPECT_EQ(i->corporateCommercialUsage(), c) << file;
          EXPECT_EQ(i->personalCommercialUsage(), c) << file;
          EXPECT_EQ(i->commercialUsage(), c) << file;
          EXPECT_EQ(i->sourceTypeId(), n % 2 == 0 ? "LocalFile(Pre-in)" : "LocalFile") << file;
          ++n;
        }
  // 3 × 2 × 2 × 2 combinations.
  EXPECT_EQ(n, 24);
}

TEST_F(Models, IconsFromTheSceneRecords) {
  auto* icons =
      engine::GameObject::Create("icons")->AddComponentWith<VRMUsageDescriptionIcons>([](VRMUsageDescriptionIcons& c) {
        c.SetShippedIcons();
        c.sexualUssageIcons.AllowIcon = nullptr;  // left empty by the scene
      });
  EXPECT_EQ(icons->GetAllowedUserIcon(AllowedUser::Everyone), icons->allowedUserIcons.EveryoneIcon);
  EXPECT_EQ(icons->GetAllowedUserIcon(AllowedUser::OnlyAuthor), icons->allowedUserIcons.OnlyAuthorIcon);
  ASSERT_NE(icons->GetCommercialUssageIcon(UssageLicense::Allow), nullptr);
  EXPECT_GT(icons->GetCommercialUssageIcon(UssageLicense::Allow)->texture()->width(), 8);
  EXPECT_NE(icons->GetViolentUssageIcon(UssageLicense::Disallow), icons->GetViolentUssageIcon(UssageLicense::Allow));
  // An empty slot or an Unknown attribute gives null, which callers have to expect. A user value
  // outside the enum throws instead, as the last line shows.
  EXPECT_EQ(icons->GetSexualUssageIcon(UssageLicense::Allow), nullptr);
  EXPECT_EQ(icons->GetVRoidHubAttibuteIcon(CharacterAttributeType::Unknown), nullptr);
  EXPECT_NE(icons->GetVRoidHubAttibuteIcon(CharacterAttributeType::HeartCharacter), nullptr);
  EXPECT_THROW(icons->GetAllowedUserIcon(static_cast<AllowedUser>(7)), std::out_of_range);
}

TEST_F(Models, LoadSwitchAndReloadRaiseTheEventsInOrder) {
  auto a = Make("a", vrmtest::Asset("Tessaline.vrm"));
  auto b = Make("b", vrmtest::TestModel("terms-Everyone-Allow-Allow-Allow.vrm"));
  // Counted after the importers are made but before a load, so any later difference comes from
  // models in the scene.
  const int roots = engine::Scene::active().rootCount();

  LoadAndWait(a.get());
  EXPECT_EQ(events, (std::vector<std::string>{"before a", "after a"}));
  EXPECT_EQ(loader->lastDisplayedImporter(), a.get());
  EXPECT_EQ(a->currentState().state(), State::Loaded);
  ASSERT_NE(a->Root(), nullptr);
  for (auto* r : a->Root()->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) EXPECT_TRUE(r->enabled());

  events.clear();
  // Returns true although no load starts, so a caller cannot take true to mean that events will
  // follow.
  EXPECT_TRUE(loader->Load(a.get()));  // the shown one: nothing happens
  EXPECT_FALSE(loader->isLoading());
  EXPECT_TRUE(events.empty());

  LoadAndWait(b.get());
  // The old model is unloaded before the new load is announced, so a handler of the "before" event
  // no longer finds the old one shown.
  EXPECT_EQ(events, (std::vector<std::string>{"unload a", "before b", "after b"}));
  EXPECT_EQ(a->currentState().state(), State::NotLoaded);
  EXPECT_EQ(a->Root(), nullptr);
  auto thumb = a->GetVRMItemInfo()->GetThumbnailTask();
  EXPECT_EQ(thumb.GetResult(), nullptr) << "the thumbnail is read once";
  EXPECT_EQ(a->GetVRMItemInfo()->name(), "Tessaline");

  LoadAndWait(a.get());  // reload from the fresh context
  EXPECT_EQ(loader->lastDisplayedImporter(), a.get());
  EXPECT_EQ(a->currentState().state(), State::Loaded);
  // Three loads have run, yet there is one root more than at the start: each switch took the
  // previous model out of the scene.
  EXPECT_EQ(engine::Scene::active().rootCount(), roots + 1);
}

// The owner destroys an importer (a list refresh, a sign-out) while it loads, or after it was shown: its load is
// cancelled, nothing stays in the scene and nothing freed is touched (ASan in CI).
TEST_F(Models, AnImporterDestroyedWhileItLoadsOrIsShownIsNeverTouchedAgain) {
  auto a = Make("a", vrmtest::Asset("Tessaline.vrm"));
  auto b = Make("b", vrmtest::TestModel("terms-Everyone-Allow-Allow-Allow.vrm"));
  const int roots = engine::Scene::active().rootCount();
  // Destroyed while its build waits for the workers.
  taskstest::HeldWorkers workers;
  ASSERT_TRUE(loader->Load(a.get()));
  ASSERT_TRUE(loader->isLoading());
  // The loader still has this importer's load under way. The workers are released afterwards, so
  // their steps run when the importer is already gone.
  a.reset();
  workers.Release();
  for (int f = 0; f < 2000 && loader->isLoading(); ++f) {
    engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(200));
    engine::PlayerLoop::Step();
  }
  ASSERT_FALSE(loader->isLoading());
  EXPECT_EQ(loader->lastDisplayedImporter(), nullptr);
  // A cancelled load raises neither the "after" nor the "failed" event, so a handler that shows
  // progress on "before" gets no closing call here.
  EXPECT_EQ(events, (std::vector<std::string>{"before a"}));
  engine::PlayerLoop::Step();
  EXPECT_EQ(engine::Scene::active().rootCount(), roots);

  LoadAndWait(b.get());
  ASSERT_EQ(loader->lastDisplayedImporter(), b.get());
  // Destroying the shown importer clears the loader's pointer at once, with no frame in between.
  b.reset();
  EXPECT_EQ(loader->lastDisplayedImporter(), nullptr);
  auto c = Make("c", vrmtest::Asset("Tessaline.vrm"));
  events.clear();
  LoadAndWait(c.get());
  // There is no "unload b", because b was already gone when the next load began.
  EXPECT_EQ(events, (std::vector<std::string>{"before c", "after c"}));
  EXPECT_EQ(loader->lastDisplayedImporter(), c.get());
}

// An importer whose load waits for the test to open it first: the import of a small model may end within the call
// that starts it (its worker steps can be done before the main thread awaits them), so only a held load is sure
// to be still running.
class HeldImporter : public VRMImporter {
 public:
  // The file is parsed here, on the calling thread, so a bad path throws from the constructor and
  // not from the load.
  explicit HeldImporter(const std::string& path)
      : VRMImporter(engine::vrm::VRMImporterContext::FromFile(path), nullptr, path, false) {}
  engine::Task<void> LoadAsync() override {
    co_await gate.Task();
    co_await VRMImporter::LoadAsync();
  }
  // Once set it stays open, so a later load of the same importer passes straight through.
  engine::TaskCompletionSource<void> gate;
};

TEST_F(Models, LoadIsRefusedWhileALoadRunsAlsoFromItsOwnHandlers) {
  auto a = std::make_unique<HeldImporter>(Copy(vrmtest::Asset("Tessaline.vrm"), "a"));
  auto b = Make("b", vrmtest::TestModel("terms-Everyone-Allow-Allow-Allow.vrm"));
  std::vector<bool> nested;
  // The handlers try to start a load from inside one. They hold references to locals of this test,
  // so they must not be called after it ends.
  loader->BeforeLoadEvents += [&](IVRMImporter*) { nested.push_back(loader->Load(b.get())); };
  loader->UnloadEvents += [&](IVRMImporter*) { nested.push_back(loader->Load(b.get())); };
  EXPECT_TRUE(loader->Load(a.get()));
  EXPECT_FALSE(loader->Load(b.get()));
  // The importer that is still loading is refused as well, unlike the one already shown, for which
  // Load returns true.
  EXPECT_FALSE(loader->Load(a.get()));
  a->gate.TrySetResult();
  WaitForLoad();
  EXPECT_EQ(loader->lastDisplayedImporter(), a.get());
  EXPECT_EQ(b->currentState().state(), State::NotLoaded);
  LoadAndWait(b.get());
  // Three refusals, in order: "before" for a, then "unload" of a and "before" for b. The loader
  // thus counts as busy from before the unload until the load ends.
  EXPECT_EQ(nested, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(loader->lastDisplayedImporter(), b.get());
}

// Each broken file in place of a model: the unload's re-read and the next load fail with a logged reason, the
// importer goes back to NotLoaded, nothing stays in the scene, and the good file loads again afterwards.
TEST_F(Models, BrokenOrVanishedFilesAreLoggedAndRecoverable) {
  auto a = Make("a", vrmtest::Asset("Tessaline.vrm"));
  auto b = Make("b", vrmtest::TestModel("terms-Everyone-Allow-Allow-Allow.vrm"));
  const int roots = engine::Scene::active().rootCount();
  struct Case {
    const char* file;
    const char* fragment;
  };
  for (const Case& c :
       {Case{"broken-truncated.vrm", ""}, Case{"broken-json-chunk-length.vrm", ""},
        Case{"broken-bin-chunk-length.vrm", ""}, Case{"broken-accessor-range.vrm", "accessor"},
        Case{"broken-index-range.vrm", "index"}, Case{"broken-external-buffer.vrm", "external URI"},
        Case{"broken-external-image.vrm", "external URI"}, Case{"broken-no-humanoid.vrm", "humanoid"},
        Case{"broken-no-hips.vrm", "hips"}, Case{"broken-image-data.vrm", "image"}, Case{nullptr, "cannot open"}}) {
    SCOPED_TRACE(c.file ? c.file : "vanished");
    LoadAndWait(a.get());
    ASSERT_EQ(loader->lastDisplayedImporter(), a.get());
    // The file is swapped while a is shown. Its model is already built, so the damage comes to
    // light at the next read.
    if (c.file)
      Copy(vrmtest::TestModel(c.file), "a");
    else
      fs::remove(a->path());

    engine::LogCapture log;
    events.clear();
    LoadAndWait(b.get());  // unloads a, whose file no longer reads
    // Waited for here so that the re-read's error falls into this capture and not into the one for
    // the load below.
    SettleReparse(*a);
    EXPECT_EQ(loader->lastDisplayedImporter(), b.get());
    EXPECT_EQ(a->currentState().state(), State::NotLoaded);
    // The broken image does not stop the file from being parsed. Its error is expected in the load
    // further down, not in the re-read.
    const bool parseFails = std::string(c.file ? c.file : "") != "broken-image-data.vrm";
    if (parseFails) {
      EXPECT_EQ(log.Count(engine::LogLevel::Error, c.fragment), 1u);
    }

    // Cleared so that the next counts cover the failed load alone.
    log.Clear();
    events.clear();
    LoadAndWait(a.get());
    // b is unloaded before a is tried, so a failed switch leaves no model shown; the loader does
    // not go back to b.
    EXPECT_EQ(events, (std::vector<std::string>{"unload b", "before a", "failed a"}));
    EXPECT_EQ(a->currentState().state(), State::NotLoaded);
    EXPECT_EQ(loader->lastDisplayedImporter(), nullptr);
    // At least one, since a failing load may log more than one matching line.
    EXPECT_GE(log.Count(engine::LogLevel::Error, c.fragment), 1u);
    // Equal to the count from before the first load: b's model is gone and nothing half-built from
    // a is left.
    EXPECT_EQ(engine::Scene::active().rootCount(), roots);

    Copy(vrmtest::Asset("Tessaline.vrm"), "a");  // the retry parses afresh
  }
  LoadAndWait(a.get());
  EXPECT_EQ(loader->lastDisplayedImporter(), a.get());
  EXPECT_EQ(a->currentState().state(), State::Loaded);
}

TEST_F(Models, AnAfterLoadHandlerErrorIsLoggedAndLeavesTheModelShown) {
  auto a = Make("a", vrmtest::Asset("Tessaline.vrm"));
  auto b = Make("b", vrmtest::TestModel("terms-Everyone-Allow-Allow-Allow.vrm"));
  // Runs in addition to the fixture's own handlers. The token is kept so that this one can be
  // removed again before b is loaded.
  auto token = loader->AfterLoadEvents.Add([](IVRMImporter*) { throw std::runtime_error("subscriber broke"); });
  engine::LogCapture log;
  LoadAndWait(a.get());
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "subscriber broke"), 1u);
  EXPECT_EQ(loader->lastDisplayedImporter(), a.get());
  // The model is shown, but the state stays at Loading: the exception from the handler keeps the
  // step to Loaded from being reached.
  EXPECT_EQ(a->currentState().state(), State::Loading);
  loader->AfterLoadEvents.Remove(token);
  LoadAndWait(b.get());
  EXPECT_EQ(loader->lastDisplayedImporter(), b.get());
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "subscriber broke"), 1u) << "reported once, not again as unobserved";
}

TEST_F(Models, BuiltInAvatarLoadsPreInstalledAndFacesTheViewer) {
  auto* viewer = engine::GameObject::Create("viewer");
  viewer->transform()->setPosition({0, 1.2f, -2.5f});
  auto task = LoadBuiltInAvatar(*loader, viewer->transform());
  ASSERT_TRUE(vrmtest::RunUntilDone(task));
  // The test now holds the importer, which has to stay alive for its model to remain shown.
  auto importer = task.GetResult();
  EXPECT_EQ(loader->lastDisplayedImporter(), importer.get());
  EXPECT_EQ(importer->GetVRMItemInfo()->sourceTypeId(), "LocalFile(Pre-in)");
  // The viewer stands at z = -2.5, so an avatar at the origin faces it with a forward z near -1.
  // The viewer's height of 1.2 must not tilt the model: aiming straight at that point would give
  // about -0.90 and fail the check.
  EXPECT_LT(importer->Root()->transform()->forward().z, -0.99f);
  auto b = Make("b", vrmtest::TestModel("terms-Everyone-Allow-Allow-Allow.vrm"));
  LoadAndWait(b.get());
  // The built-in avatar is switched out like any other model: its root is gone once b is loaded,
  // while the importer itself lives on.
  EXPECT_EQ(importer->Root(), nullptr);
}

}  // namespace
}  // namespace quillora
