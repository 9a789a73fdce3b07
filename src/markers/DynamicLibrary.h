#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ar/ARTrackedImageManager.h"
#include "engine/ar/XRReferenceImageLibrary.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Task.h"

namespace quillora {

// The add-image job ended without the image in the library (e.g. too few features to track).
class AddReferenceImageJobFailed : public std::runtime_error {
 public:
  AddReferenceImageJobFailed(std::string imageName, engine::AddReferenceImageJobStatus status);
  const std::string& imageName() const { return imageName_; }
  engine::AddReferenceImageJobStatus status() const { return status_; }

 private:
  std::string imageName_;
  engine::AddReferenceImageJobStatus status_;
};

// Adds images to the AR platform's run-time reference library while the app runs. Sits on the object of the
// tracked-image manager, whose current library must be a mutable run-time library. Main thread only.
class DynamicLibrary : public engine::Behaviour {
 public:
  class TrackingImage {
   public:
    std::shared_ptr<engine::Texture2D> texture;
    std::string name;  // the reference-image name the platform reports it under
    float width = 0;   // physical width in metres
    std::optional<engine::SharedTask<engine::AddReferenceImageJobStatus>> addImageTask;
  };

  // Found on this object at creation.
  engine::Ref<engine::ARTrackedImageManager> manager;
  // Images for UpdateLibrary; may be filled by the scene.
  std::vector<TrackingImage> trackingImages;

  // The manager has a current library and it takes images at run time.
  bool isAvalable() const;

  // Schedules the platform's add job for the image under `name` with `width` metres. Throws at once, before any
  // task exists, with "The reference image library is not mutable." when !isAvalable(), and for arguments the
  // platform refuses. The task completes at the first frame-update check after the job is done, with
  // Success; a job that ends without the image in the library faults it with AddReferenceImageJobFailed.
  engine::Task<engine::AddReferenceImageJobStatus> AddImage(std::shared_ptr<engine::Texture2D> texture,
                                                            std::string name, float width);
  // Schedules every entry of trackingImages that has no add task yet; completes when every entry's task has.
  engine::Task<void> UpdateLibrary();

  void Awake() override;

 private:
  std::shared_ptr<engine::MutableRuntimeReferenceImageLibrary> MutableLibrary() const;
};

}  // namespace quillora
