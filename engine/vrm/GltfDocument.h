#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include "engine/vrm/VrmFormatException.h"

namespace engine::vrm {

// The two chunks of a GLB container, or the whole text of a .gltf (bin empty). Views into the caller's bytes.
struct GltfChunks {
  std::string_view json;
  std::span<const uint8_t> bin;
  bool binary = false;
};

// Checks the GLB header and chunk lengths (or accepts the bytes as glTF text).
GltfChunks SplitGltfContainer(std::span<const uint8_t> bytes);

// A parsed, validated, self-contained glTF document. Every index and byte range in it has been checked, so
// readers may index buffers, views and accessors without further checks. Safe to use from a worker thread.
class GltfDocument {
 public:
  const tinygltf::Model& model() const { return model_; }
  // The document's JSON; the VRM extension is read from it.
  const nlohmann::json& json() const { return json_; }
  bool binary() const { return binary_; }

  std::span<const uint8_t> BufferViewBytes(int view) const;
  // Encoded bytes of an image (its buffer view or its data: URI); no decoding.
  std::span<const uint8_t> ImageBytes(int image) const;

 private:
  friend GltfDocument Parse(std::span<const uint8_t> bytes);
  tinygltf::Model model_;
  nlohmann::json json_;
  bool binary_ = false;
  std::vector<std::vector<uint8_t>> dataUriImages_;  // by image index; empty for buffer-view images
};

// Parses GLB or glTF bytes from memory. Refuses external URIs, checks every index, byte range and vertex index;
// images are not decoded (see DecodeImage). Throws VrmFormatException.
GltfDocument Parse(std::span<const uint8_t> bytes);

// Element size in bytes of an accessor's (componentType, type), 0 when either is invalid.
size_t AccessorElementSize(int componentType, int type);

}  // namespace engine::vrm
