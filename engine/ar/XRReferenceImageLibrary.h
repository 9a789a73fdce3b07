#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/render/Texture2D.h"

namespace engine {

struct SerializableGuid {
  uint64_t guidLow = 0;
  uint64_t guidHigh = 0;
  bool operator==(const SerializableGuid&) const = default;
  bool empty() const { return guidLow == 0 && guidHigh == 0; }
  // 36 characters, 8-4-4-4-12 lower-case hexadecimal digits.
  std::string ToString() const;
  // A new guid from the engine's deterministic sequence (reproducible runs).
  static SerializableGuid NewGuid();
};

// The picture of a reference image in grey levels, row 0 at the top; what the tracker compares with the camera.
struct ReferenceImagePicture {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;
};

// One entry of a reference-image library: a name, a picture and its physical size in metres.
class XRReferenceImage {
 public:
  XRReferenceImage() = default;
  XRReferenceImage(SerializableGuid guid, std::string name, std::optional<Vector2> size,
                   std::shared_ptr<Texture2D> texture, std::shared_ptr<const ReferenceImagePicture> picture);

  const SerializableGuid& guid() const { return guid_; }
  const SerializableGuid& textureGuid() const { return guid_; }
  const std::string& name() const { return name_; }
  bool specifySize() const { return size_.has_value(); }
  // Physical size in metres; zero when none was given.
  Vector2 size() const { return size_.value_or(Vector2()); }
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  const std::shared_ptr<const ReferenceImagePicture>& picture() const { return picture_; }

 private:
  SerializableGuid guid_;
  std::string name_;
  std::optional<Vector2> size_;
  std::shared_ptr<Texture2D> texture_;
  std::shared_ptr<const ReferenceImagePicture> picture_;
};

class IReferenceImageLibrary {
 public:
  virtual ~IReferenceImageLibrary() = default;
  virtual int count() const = 0;
  // Throws std::out_of_range outside [0, count).
  virtual const XRReferenceImage& operator[](int index) const = 0;
  // Changes whenever an entry is added.
  virtual uint64_t version() const = 0;
  int indexOf(const XRReferenceImage& image) const;
};

// Grey levels of texture-like pixels (row 0 the bottom row); none for a format without colour bytes.
std::shared_ptr<const ReferenceImagePicture> ReferenceImagePictureFrom(std::span<const uint8_t> pixels, int width,
                                                                       int height, TextureFormat format);

// The library asset made in the scene.
class XRReferenceImageLibrary : public IReferenceImageLibrary {
 public:
  // `texture` must be readable for tracking; `size` in metres (height may follow the texture's aspect).
  const XRReferenceImage& Add(std::string name, std::shared_ptr<Texture2D> texture, std::optional<Vector2> size);
  // Without a texture object: pixels as a texture holds them (row 0 the bottom row).
  const XRReferenceImage& Add(std::string name, std::span<const uint8_t> pixels, Vector2Int dimensions,
                              TextureFormat format, std::optional<Vector2> size);

  int count() const override { return static_cast<int>(images_.size()); }
  const XRReferenceImage& operator[](int index) const override;
  uint64_t version() const override { return images_.size(); }

 private:
  std::vector<XRReferenceImage> images_;
};

enum class AddReferenceImageJobStatus { None = 0, Pending = 1, Success = 2, ErrorInvalidImage = 3, ErrorUnknown = 4 };

// Handle of one add-image job; the job finishes at the first frame after the one that scheduled it.
class AddReferenceImageJobState {
 public:
  struct Job;
  AddReferenceImageJobState() = default;
  explicit AddReferenceImageJobState(std::shared_ptr<Job> job) : job_(std::move(job)) {}
  AddReferenceImageJobStatus status() const;
  bool IsDone() const;

 private:
  std::shared_ptr<Job> job_;
};

class RuntimeReferenceImageLibrary : public IReferenceImageLibrary {
 public:
  int count() const override;
  const XRReferenceImage& operator[](int index) const override;
  uint64_t version() const override;

 protected:
  friend class AddReferenceImageJobState;
  void ProcessJobs() const;
  mutable std::vector<XRReferenceImage> images_;
  mutable std::vector<std::shared_ptr<AddReferenceImageJobState::Job>> pending_;
  mutable uint64_t version_ = 0;
};

// A library that takes images while the app runs.
class MutableRuntimeReferenceImageLibrary : public RuntimeReferenceImageLibrary {
 public:
  MutableRuntimeReferenceImageLibrary() = default;
  // Holds the asset's images from the start.
  explicit MutableRuntimeReferenceImageLibrary(const IReferenceImageLibrary& source);

  // Throws std::invalid_argument at once for a null texture, an empty name or a width that is not a positive
  // number. A picture the tracker cannot use (unreadable, tiny, or without contrast) fails the job instead.
  AddReferenceImageJobState ScheduleAddImageWithValidationJob(std::shared_ptr<Texture2D> texture, std::string name,
                                                              std::optional<float> widthInMeters);
  AddReferenceImageJobState ScheduleAddImageWithValidationJob(std::span<const uint8_t> pixels, Vector2Int dimensions,
                                                              TextureFormat format, std::string name,
                                                              std::optional<float> widthInMeters);

 private:
  AddReferenceImageJobState Schedule(std::shared_ptr<Texture2D> texture,
                                     std::shared_ptr<const ReferenceImagePicture> pic, int width, int height,
                                     std::string name, std::optional<float> widthInMeters);
};

}  // namespace engine
