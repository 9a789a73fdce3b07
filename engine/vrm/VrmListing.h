#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/vrm/GltfImage.h"
#include "engine/vrm/VrmExtension.h"

namespace engine::vrm {

struct ListingLimits {
  uint64_t maxJsonBytes = uint64_t{32} << 20;       // the JSON chunk
  uint64_t maxThumbnailBytes = uint64_t{16} << 20;  // the thumbnail's encoded bytes
  ImageLimits image;
};

// What a model list needs of a VRM file, read without reading the file: its GLB header, its JSON chunk and its
// thumbnail's bytes only, each within a size cap, so a huge file costs no more than a small one. For any thread.
class VrmListing {
 public:
  // Throws VrmFormatException naming the fault (also "VRM 1.0 is not supported", or a cap exceeded).
  static VrmListing Read(const std::string& path, const ListingLimits& limits = {});

  VRMMetaObject meta;
  std::optional<DecodedImage> thumbnail;  // when the meta names one stored in the BIN chunk
};

}  // namespace engine::vrm
