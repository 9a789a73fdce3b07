/*
 * Finds the images a model's materials use, decodes them on workers and wraps the results in
 * textures. Decoding can start from the raw JSON and the BIN chunk through StartEarlyDecodes, or
 * from the parsed document through DecodeOnWorker. The early route checks the total decoded size
 * against the budget first, and each single-image worker reports the size of its result to
 * ReturnFreedMemory. MakeTexture then turns a decoded image into a named texture.
 */
#include "engine/vrm/import/TextureStep.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include <fmt/format.h>

#include "engine/tasks/Awaitables.h"
#include "engine/vrm/VrmFormatException.h"
#include "engine/vrm/import/WholeModelStep.h"

namespace engine::vrm::import {

namespace {

// Null stands for both a missing key and a value that is not an object, so lookups need no type
// check of their own on the parent.
const nlohmann::json* Member(const nlohmann::json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

// Missing and non-integer values become -1, which the callers' range checks reject like any other
// bad index.
int IndexOf(const nlohmann::json* v) { return v && v->is_number_integer() ? v->get<int>() : -1; }

}  // namespace

uint64_t CheckDecodedImageBudget(const std::vector<int>& images,
                                 const std::function<std::span<const uint8_t>(int)>& bytes,
                                 const ImporterSettings& settings) {
  uint64_t total = 0;
  for (int image : images) total += DecodedSizeOf(bytes(image));
  // A total equal to the budget passes. The message rounds the total up to whole MB, so one byte
  // over a 256 MB budget reads as 257 MB and not as a puzzling 256.
  if (total > settings.decodedImageBudget)
    throw VrmFormatException(fmt::format("the model's images decode to {} MB, more than the {} MB allowed",
                                         (total + (1u << 20) - 1) >> 20, settings.decodedImageBudget >> 20));
  return total;
}

// Collects texture indices from the glTF materials and the VRM properties, then drops those that
// are out of range or have no source image. Callers can therefore index model.textures with the
// result directly.
std::set<int> UsedTextures(const VrmData& data) {
  std::set<int> used;
  const auto& model = data.document().model();
  for (const auto& m : model.materials) {
    for (int t : {m.pbrMetallicRoughness.baseColorTexture.index, m.normalTexture.index, m.emissiveTexture.index})
      if (t >= 0) used.insert(t);
  }
  for (const auto& mp : data.vrm().materialProperties)
    for (const auto& [name, t] : mp.textureProperties)
      if (t >= 0) used.insert(t);
  std::set<int> valid;
  for (int t : used)
    if (static_cast<size_t>(t) < model.textures.size() && model.textures[static_cast<size_t>(t)].source >= 0)
      valid.insert(t);
  return valid;
}

// The set removes duplicates and sorts: used textures with sources 4, 1 and 4 give {1, 4}. An
// image shared by several textures is thus listed once.
std::vector<int> UsedImages(const VrmData& data) {
  const auto& model = data.document().model();
  std::set<int> images;
  for (int t : UsedTextures(data)) images.insert(model.textures[static_cast<size_t>(t)].source);
  return {images.begin(), images.end()};
}

// Under a sanitizer, malloc is the sanitizer's and glibc's arenas hold nothing to hand back. Worse, glibc then meets
// its first allocator call here, and malloc_trim's lazy set-up of the main arena is not safe when two workers make
// that first call at once (it marks the arena ready before it is): the rare crash of sanitized runs. One trim at a
// time keeps the set-up to one thread in every build.
void ReturnFreedMemory(size_t workedBytes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  constexpr bool kSanitized = true;
#else
  constexpr bool kSanitized = false;
#endif
#else
  constexpr bool kSanitized = false;
#endif
  if constexpr (kSanitized) return;
  // The counter is shared by all workers, so trimming follows their combined output and not each
  // single image. fetch_add returns the value before the addition, which is why workedBytes is
  // added again for the comparison.
  static std::atomic<size_t> sinceTrim{0};
  if (sinceTrim.fetch_add(workedBytes) + workedBytes < kTrimEvery) return;
  sinceTrim.store(0);
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  malloc_trim(0);
}

// Parameters are taken by value because the coroutine goes on after the caller's statement has
// ended; the shared pointer keeps the document alive for the worker.
Task<DecodedImage> DecodeOnWorker(std::shared_ptr<const VrmData> data, int image, ImageLimits limits, bool mipmaps) {
  co_await SwitchToThreadPool();
  DecodedImage img = DecodeImageToTexture(data->document(), image, limits, mipmaps);
  // Counts four bytes per pixel of the full-size level, so a 1024x1024 image adds 4194304 bytes.
  // Mip levels are not counted.
  ReturnFreedMemory(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
  co_return img;
}

// bytes is never read here, but it owns the memory that the image span points into. Without it in
// the coroutine frame, the span could dangle before the worker gets to it.
Task<DecodedImage> DecodeBytesOnWorker([[maybe_unused]] std::shared_ptr<const std::vector<uint8_t>> bytes,
                                       std::span<const uint8_t> image, int index, ImageLimits limits, bool mipmaps) {
  co_await SwitchToThreadPool();
  DecodedImage img = DecodeImageToTexture(image, fmt::format("image {}", index), limits, mipmaps);
  ReturnFreedMemory(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
  co_return img;
}

std::shared_ptr<Texture2D> MakeTexture(const tinygltf::Model& model, int image, DecodedImage img, bool mipmaps) {
  // The decoder may already have produced a texture; then only the name is left to set.
  if (img.texture) {
    img.texture->name = model.images[static_cast<size_t>(image)].name;
    return img.texture;
  }
  auto tex = Texture2D::CreateFromRawData(img.width, img.height, TextureFormat::RGBA32, mipmaps, std::move(img.rgba));
  // A decoded mip chain is attached only if there is one, and a chain the texture refuses fails
  // the import just like an invalid texture.
  if (!tex->valid() || (!img.mips.empty() && !tex->SetMipChain(std::move(img.mips))))
    throw VrmFormatException(fmt::format("image {}: cannot make a {}x{} texture", image, img.width, img.height));
  tex->name = model.images[static_cast<size_t>(image)].name;
  tex->Apply(true, true);
  return tex;
}

// Starts decoding from the raw JSON, before a parsed model is needed. True means that a small
// model's images went to the shared queue. False covers everything else, including the case where
// tasks were put into early.
bool StartEarlyDecodes(const nlohmann::json& j, const GltfChunks& chunks,
                       const std::shared_ptr<const std::vector<uint8_t>>& bytes, const ImporterSettings& settings,
                       EarlyDecodes& early, std::shared_ptr<ImageDecodeQueue>& smallModelImages) {
  // Only images in the BIN chunk can be started here, so without one there is nothing to do.
  if (!chunks.binary) return false;
  const nlohmann::json* textures = Member(j, "textures");
  const nlohmann::json* images = Member(j, "images");
  const nlohmann::json* views = Member(j, "bufferViews");
  const nlohmann::json* buffers = Member(j, "buffers");
  if (!textures || !textures->is_array() || !images || !images->is_array() || !views || !views->is_array() ||
      !buffers || !buffers->is_array())
    return false;
  // Gathers images from the same material slots and VRM properties as UsedTextures, but every step
  // is checked, since this JSON has not been validated. A malformed entry is skipped and raises no
  // error here.
  std::set<int> used;
  auto useTexture = [&](int t) {
    if (t < 0 || static_cast<size_t>(t) >= textures->size()) return;
    const int source = IndexOf(Member((*textures)[static_cast<size_t>(t)], "source"));
    if (source >= 0 && static_cast<size_t>(source) < images->size()) used.insert(source);
  };
  if (const auto* materials = Member(j, "materials"); materials && materials->is_array())
    for (const auto& m : *materials) {
      if (const auto* pbr = Member(m, "pbrMetallicRoughness"))
        if (const auto* t = Member(*pbr, "baseColorTexture")) useTexture(IndexOf(Member(*t, "index")));
      for (const char* key : {"normalTexture", "emissiveTexture"})
        if (const auto* t = Member(m, key)) useTexture(IndexOf(Member(*t, "index")));
    }
  if (const auto* ext = Member(j, "extensions"))
    if (const auto* vrm = Member(*ext, "VRM"))
      if (const auto* props = Member(*vrm, "materialProperties"); props && props->is_array())
        for (const auto& p : *props)
          if (const auto* tp = Member(p, "textureProperties"); tp && tp->is_object())
            for (const auto& [name, t] : tp->items()) useTexture(IndexOf(&t));
  // The encoded bytes of a used image in the BIN chunk, empty when elsewhere or out of range.
  auto bytesOf = [&](int image) -> std::span<const uint8_t> {
    const int view = IndexOf(Member((*images)[static_cast<size_t>(image)], "bufferView"));
    if (view < 0 || static_cast<size_t>(view) >= views->size()) return {};
    const auto& v = (*views)[static_cast<size_t>(view)];
    // A buffer with a uri keeps its data outside the BIN chunk, so its images are passed over.
    const int buffer = IndexOf(Member(v, "buffer"));
    if (buffer < 0 || static_cast<size_t>(buffer) >= buffers->size() ||
        Member((*buffers)[static_cast<size_t>(buffer)], "uri"))
      return {};
    const auto* off = Member(v, "byteOffset");
    const auto* len = Member(v, "byteLength");
    // A missing offset means 0, as glTF defines it. A missing length becomes -1 and is rejected
    // below.
    const int64_t offset = off && off->is_number_integer() ? off->get<int64_t>() : 0;
    const int64_t length = len && len->is_number_integer() ? len->get<int64_t>() : -1;
    // The length is compared with the room left after the offset, because adding the two could
    // overflow. With 100 bytes in the chunk, offset 90 and length 20 fail, as 20 exceeds 10. The
    // offset test comes first and keeps the subtraction from wrapping.
    if (offset < 0 || length < 0 || static_cast<uint64_t>(offset) > chunks.bin.size() ||
        static_cast<uint64_t>(length) > chunks.bin.size() - static_cast<uint64_t>(offset))
      return {};
    return chunks.bin.subspan(static_cast<size_t>(offset), static_cast<size_t>(length));
  };
  // Over the budget nothing starts; the import refuses the model before it decodes anything.
  const std::vector<int> all(used.begin(), used.end());
  // The budget check runs while the arguments are evaluated, so its exception leaves this function
  // before any decode has begun.
  if (IsSmallModel(bytes->size(), CheckDecodedImageBudget(all, bytesOf, settings), settings)) {
    std::vector<ImageDecodeQueue::Item> items;
    for (int image : used)
      if (const auto span = bytesOf(image); !span.empty()) items.push_back({image, span});
    smallModelImages =
        std::make_shared<ImageDecodeQueue>(bytes, std::move(items), settings.imageLimits, settings.mipmaps);
    // The queue is stored in the output before its helper starts, so the caller and the helper
    // share the same object. It also receives bytes, which the spans in its items point into.
    ImageDecodeQueue::StartHelper(smallModelImages);
    return true;
  }
  // At least one decode is allowed even if the setting is zero or negative.
  const size_t count = static_cast<size_t>(std::max(1, settings.imagesInFlight));
  for (int image : used) {
    if (early.size() >= count) break;
    const auto span = bytesOf(image);
    // Images without usable bytes in the chunk are skipped and do not take up one of the slots.
    if (span.empty()) continue;
    early.emplace(image, DecodeBytesOnWorker(bytes, span, image, settings.imageLimits, settings.mipmaps));
  }
  return false;
}

}  // namespace engine::vrm::import
