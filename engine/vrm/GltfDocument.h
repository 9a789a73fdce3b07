#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

// Called once the JSON is read and its URIs and image ranges are checked, before tinygltf's parse, so a caller may
// start work on the file's bytes (image decodes) meanwhile. On the parsing thread; must not throw.
using JsonCheckedHook = std::function<void(const nlohmann::json&, const GltfChunks&)>;

class GltfDocument;
// Parses GLB or glTF bytes from memory. Refuses external URIs, checks every index, byte range and vertex index;
// images are not decoded (see DecodeImage). Throws VrmFormatException.
GltfDocument Parse(std::span<const uint8_t> bytes, const JsonCheckedHook& onJsonChecked = {});
// The same, keeping the file's bytes alive and reading the BIN chunk in place rather than from a second copy.
GltfDocument Parse(std::shared_ptr<const std::vector<uint8_t>> bytes, const JsonCheckedHook& onJsonChecked = {});

// A parsed, validated, self-contained glTF document. Every index and byte range in it has been checked, so
// readers may index buffers, views and accessors without further checks. Safe to use from a worker thread.
class GltfDocument {
 public:
  GltfDocument() = default;
  GltfDocument(GltfDocument&&) = default;
  GltfDocument& operator=(GltfDocument&&) = default;
  GltfDocument(const GltfDocument&) = delete;  // buffers_ may point into model_'s own buffers
  GltfDocument& operator=(const GltfDocument&) = delete;

  const tinygltf::Model& model() const { return model_; }
  // The document's JSON; the VRM extension is read from it.
  const nlohmann::json& json() const { return json_; }
  bool binary() const { return binary_; }

  std::span<const uint8_t> BufferViewBytes(int view) const;
  // The bytes of all buffers together.
  size_t BufferBytes() const;
  // Encoded bytes of an image (its buffer view or its data: URI); no decoding.
  std::span<const uint8_t> ImageBytes(int image) const;

 private:
  friend GltfDocument ParseDocument(std::span<const uint8_t> bytes, const JsonCheckedHook& onJsonChecked,
                                    bool borrowBin);
  friend GltfDocument Parse(std::shared_ptr<const std::vector<uint8_t>> bytes, const JsonCheckedHook& onJsonChecked);
  tinygltf::Model model_;
  // Per buffer: its bytes, in model_.buffers or, for the GLB's BIN chunk when the file's bytes are shared, in
  // those bytes (tinygltf then never copies the chunk).
  std::vector<std::span<const uint8_t>> buffers_;
  std::shared_ptr<const std::vector<uint8_t>> file_;
  nlohmann::json json_;
  bool binary_ = false;
  std::vector<std::vector<uint8_t>> dataUriImages_;  // by image index; empty for buffer-view images
};

// Element size in bytes of an accessor's (componentType, type), 0 when either is invalid.
size_t AccessorElementSize(int componentType, int type);

}  // namespace engine::vrm
