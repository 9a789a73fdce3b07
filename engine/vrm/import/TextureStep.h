#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Texture2D.h"
#include "engine/tasks/Task.h"
#include "engine/vrm/GltfImage.h"
#include "engine/vrm/VRMImporterContext.h"
#include "engine/vrm/VrmData.h"
#include "engine/vrm/import/ImageDecodeQueue.h"

namespace engine::vrm::import {

using EarlyDecodes = std::map<int, Task<DecodedImage>>;

// Texture indices that the model's materials sample.
std::set<int> UsedTextures(const VrmData& data);
// The images of those textures, each once, in ascending order.
std::vector<int> UsedImages(const VrmData& data);

// What a worker step just freed (the unpacked file data, strip buffers) stays in its thread's malloc arena; handed back
// soon, it is not held through the rest of the load, whose peak comes when the last textures are made. A trim walks
// every arena and flushes every thread's page tables, a fixed cost that would dominate a small model's load, so
// it runs once the steps since the last one have worked through `kTrimEvery` bytes (`workedBytes` each).
void ReturnFreedMemory(size_t workedBytes);
inline constexpr size_t kTrimEvery = 8u << 20;

// Where the worker has a context of its own the image goes straight into its texture there, so the main thread only
// names it: uploads are most of a model's main-thread time otherwise.
Task<DecodedImage> DecodeOnWorker(std::shared_ptr<const VrmData> data, int image, ImageLimits limits, bool mipmaps);

// The decode of an image's bytes in the file, before the document exists; the frame keeps `bytes` alive.
Task<DecodedImage> DecodeBytesOnWorker([[maybe_unused]] std::shared_ptr<const std::vector<uint8_t>> bytes,
                                       std::span<const uint8_t> image, int index, ImageLimits limits, bool mipmaps);

// Main thread: the texture of a decoded image; its CPU copies go once the GPU holds them.
std::shared_ptr<Texture2D> MakeTexture(const tinygltf::Model& model, int image, DecodedImage img, bool mipmaps);

// Throws VrmFormatException when the images decode to more than the settings' budget; `bytes` gives an image's
// encoded bytes. Returns what they decode to.
uint64_t CheckDecodedImageBudget(const std::vector<int>& images,
                                 const std::function<std::span<const uint8_t>(int)>& bytes,
                                 const ImporterSettings& settings);

// From the checked JSON: the first `count` images the materials sample (as UsedTextures picks them) whose bytes lie
// in the BIN chunk, each with its decode started. For a small model (IsSmallModel) instead all of them in
// `smallModelImages`, its helper started, and true.
bool StartEarlyDecodes(const nlohmann::json& j, const GltfChunks& chunks,
                       const std::shared_ptr<const std::vector<uint8_t>>& bytes, const ImporterSettings& settings,
                       EarlyDecodes& early, std::shared_ptr<ImageDecodeQueue>& smallModelImages);

}  // namespace engine::vrm::import
