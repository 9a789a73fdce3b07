#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

enum class GallerySaveStatus { Saved, Denied, Failed };

// What the gallery saver reports. The permission reading matches the phone's: a denied write is a
// refused permission, everything else counts as granted.
enum class GalleryPermission { Granted, Denied, ShouldAsk };

struct GallerySaveResult {
  GallerySaveStatus status = GallerySaveStatus::Failed;
  std::string path;    // the file written (Saved only)
  std::string reason;  // why it was denied or failed
  bool ok() const { return status == GallerySaveStatus::Saved; }
  GalleryPermission permission() const {
    return status == GallerySaveStatus::Denied ? GalleryPermission::Denied : GalleryPermission::Granted;
  }
};

// Saves images into <pictures folder>/<album>/<fileName>. An existing file is never replaced: the name
// gets " (1)", " (2)", … before its extension, and the file is created exclusively. Album and file name
// may not hold path separators or "..". Failures other than denial are logged at error level.
class Gallery {
 public:
  static GallerySaveResult SaveImageToGallery(std::span<const std::uint8_t> bytes, std::string_view album,
                                              std::string_view fileName);
  // True for a name usable as one path component here.
  static bool IsSafeName(std::string_view name);
};

}  // namespace engine
