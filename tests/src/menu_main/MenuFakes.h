/*
 * Provides a fake model description and a fake importer, so that a menu test decides when a load
 * ends and whether it succeeds. LoadAsync sets the state to Loading and then waits on a gate,
 * which Finish opens normally and Fail opens with an exception. A load must therefore have been
 * started before either of them is called.
 */
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/tasks/Task.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "src/models/IVRMItemInfo.h"
#include "src/models/VRMImporterBase.h"

using namespace quillora;

namespace menu_test {

// Model info with settable terms and no thumbnail.
class FakeInfo : public quillora::IVRMItemInfo {
 public:
  std::string name_ = "Model", author_ = "Author";
  quillora::AllowedUser allowed_ = quillora::AllowedUser::Everyone;
  quillora::UssageLicense violent_ = quillora::UssageLicense::Allow, sexual_ = quillora::UssageLicense::Disallow;
  // This one field answers all three commercial usage getters, so personal and corporate terms
  // cannot differ in this fake.
  quillora::QuilloraCommercialUssageLicense commercial_ = quillora::QuilloraCommercialUssageLicense::Profit;
  quillora::IconSprite sourceIcon_;

  engine::Task<std::shared_ptr<engine::Texture2D>> GetThumbnailTask() override { co_return nullptr; }
  std::string name() const override { return name_; }
  std::string authorName() const override { return author_; }
  quillora::AllowedUser allowedUser() const override { return allowed_; }
  quillora::UssageLicense violentUsage() const override { return violent_; }
  quillora::UssageLicense sexualUsage() const override { return sexual_; }
  quillora::QuilloraCommercialUssageLicense corporateCommercialUsage() const override { return commercial_; }
  quillora::QuilloraCommercialUssageLicense personalCommercialUsage() const override { return commercial_; }
  quillora::QuilloraCommercialUssageLicense commercialUsage() const override { return commercial_; }
  std::string sourceTypeId() const override { return "local"; }
  std::string sourceTypeText() const override { return "Local"; }
  quillora::IconSprite sourceTypeIcon() const override { return sourceIcon_; }
};

// An importer whose load ends when the test says so.
class FakeImporter : public quillora::VRMImporterBase {
 public:
  using VRMImporterBase::VRMImporterBase;
  FakeInfo info;
  // Null until the first LoadAsync and replaced by each later one, so Finish and Fail act on the
  // latest load only.
  std::shared_ptr<engine::TaskCompletionSource<void>> gate;

  engine::Task<void> LoadAsync() override {
    setCurrentState(quillora::VrmLoadState::Loading);
    gate = std::make_shared<engine::TaskCompletionSource<void>>();
    // The local copy keeps the awaited source alive even if a second load replaces the member in
    // the meantime.
    auto keep = gate;
    co_await keep->Task();
  }
  void Finish() { gate->TrySetResult(); }
  // The exception comes out of the co_await, so the load's task fails. The state is not touched
  // here and remains whatever it was, as with Finish.
  void Fail() { gate->TrySetException(std::runtime_error("the model broke")); }
  engine::GameObject* Root() const override { return nullptr; }
  quillora::IVRMItemInfo* GetVRMItemInfo() override { return &info; }
  void Unload() override { setCurrentState(quillora::VrmLoadState::NotLoaded); }
};

}  // namespace menu_test
