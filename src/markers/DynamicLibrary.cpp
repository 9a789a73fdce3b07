/*
 * Turns the platform's add-image jobs into awaitable tasks. AddImage checks the library, schedules
 * the job and hands it to a coroutine that waits for its end and converts any outcome but success
 * into an exception. UpdateLibrary does this for the listed entries, keeps the task on each entry
 * and joins them all. Awake has to run first, since without a manager the library counts as not
 * mutable.
 */
#include "src/markers/DynamicLibrary.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/TaskCombinators.h"

namespace quillora {

using namespace engine;

namespace {

const char* StatusName(AddReferenceImageJobStatus s) {
  switch (s) {
    case AddReferenceImageJobStatus::None: return "None";
    case AddReferenceImageJobStatus::Pending: return "Pending";
    case AddReferenceImageJobStatus::Success: return "Success";
    case AddReferenceImageJobStatus::ErrorInvalidImage: return "ErrorInvalidImage";
    case AddReferenceImageJobStatus::ErrorUnknown: return "ErrorUnknown";
  }
  return "?";
}

// The job and name are taken by value so that they live in the coroutine's frame while it is
// suspended.
Task<AddReferenceImageJobStatus> WaitForJob(AddReferenceImageJobState job, std::string name) {
  // The predicate holds only a pointer into this frame: with g++ 12 a handle captured by value in the awaited
  // temporary was released early (use after free under AddressSanitizer).
  const AddReferenceImageJobState* pending = &job;
  co_await WaitUntil([pending] { return pending->IsDone(); });
  AddReferenceImageJobStatus status = job.status();
  if (status != AddReferenceImageJobStatus::Success) throw AddReferenceImageJobFailed(std::move(name), status);
  co_return status;
}

Task<void> WhenAllAdded(std::vector<Task<AddReferenceImageJobStatus>> tasks) { co_await WhenAll(std::move(tasks)); }

}  // namespace

// The base class is initialised before the members, so the message is formatted before imageName
// is moved from.
AddReferenceImageJobFailed::AddReferenceImageJobFailed(std::string imageName, AddReferenceImageJobStatus status)
    : std::runtime_error(fmt::format("The reference image \"{}\" was not added: {}", imageName, StatusName(status))),
      imageName_(std::move(imageName)),
      status_(status) {}

void DynamicLibrary::Awake() { manager = GetComponent<ARTrackedImageManager>(); }

// Looked up afresh on every call, so a library exchanged on the manager is picked up. Null covers
// no manager, no library and a library of another kind.
std::shared_ptr<MutableRuntimeReferenceImageLibrary> DynamicLibrary::MutableLibrary() const {
  ARTrackedImageManager* m = manager.get();
  if (!m) return nullptr;
  return std::dynamic_pointer_cast<MutableRuntimeReferenceImageLibrary>(m->referenceLibrary());
}

bool DynamicLibrary::isAvalable() const { return MutableLibrary() != nullptr; }

Task<AddReferenceImageJobStatus> DynamicLibrary::AddImage(std::shared_ptr<Texture2D> texture, std::string name,
                                                          float width) {
  std::shared_ptr<MutableRuntimeReferenceImageLibrary> library = MutableLibrary();
  if (!library) throw std::runtime_error("The reference image library is not mutable.");
  // The name is passed on without a move because the waiting coroutine still needs it for its
  // failure message.
  AddReferenceImageJobState job = library->ScheduleAddImageWithValidationJob(std::move(texture), name, width);
  return WaitForJob(job, std::move(name));
}

Task<void> DynamicLibrary::UpdateLibrary() {
  // Checked before the loop, so the call throws even when the list is empty.
  if (!isAvalable()) throw std::runtime_error("The reference image library is not mutable.");
  std::vector<Task<AddReferenceImageJobStatus>> all;
  for (TrackingImage& image : trackingImages) {
    // The kept task stops a second call from scheduling the same image twice. A failed entry keeps
    // its task too and is not scheduled again. Preserve makes the task shareable, so this call and
    // later ones can each wait on it.
    if (!image.addImageTask) image.addImageTask = AddImage(image.texture, image.name, image.width).Preserve();
    all.push_back(image.addImageTask->AsTask());
  }
  return WhenAllAdded(std::move(all));
}

}  // namespace quillora
