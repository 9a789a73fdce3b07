#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

namespace engine::vrm {

// The buffers a document's JSON may take from its GLB container.
struct GltfBinChunk {
  std::span<const uint8_t> bytes;
  bool binary = false;  // a GLB: its buffers without a URI are this chunk
  bool borrow = false;  // leave the chunk where it is: such buffers get no data of their own (see `chunkLengths`)
};

// Where the model's readers find what the document points outside its JSON.
struct GltfModelSources {
  GltfBinChunk bin;
  tinygltf::FsCallbacks* fs = nullptr;                    // external URIs
  tinygltf::LoadImageDataFunction imageLoader = nullptr;  // called for data: URI images
  void* imageLoaderData = nullptr;
};

// tinygltf's model of an already parsed document, each object read by tinygltf's own reader of it (the same fields,
// defaults and refusals as its load from text), so the JSON is parsed once rather than printed and parsed again.
// `chunkLengths` gets, per buffer, its length when it was left in a borrowed BIN chunk, else -1. False, with the
// reason in `err`, on a refusal.
bool ReadGltfModel(const nlohmann::json& root, const GltfModelSources& sources, tinygltf::Model& model,
                   std::vector<int64_t>& chunkLengths, std::string& err, std::string& warn);

}  // namespace engine::vrm
