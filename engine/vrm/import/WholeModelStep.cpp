/*
 * Prepares a whole model in one call: meshes, skins and nodes are unpacked on the calling thread
 * while an ImageDecodeQueue works through the pictures. The budget check comes first, then a queue
 * is started if the caller passed none, then the geometry is built, and only after that are the
 * pictures collected. IsSmallModel runs the same budget check to tell whether buffers and decoded
 * pictures together fit the one-step limit.
 */
#include "engine/vrm/import/WholeModelStep.h"

#include "engine/vrm/VrmFormatException.h"
#include "engine/vrm/import/MeshStep.h"
#include "engine/vrm/import/NodeStep.h"
#include "engine/vrm/import/TextureStep.h"

namespace engine::vrm::import {

bool IsSmallModel(const VrmData& data, const ImporterSettings& settings) {
  const GltfDocument& doc = data.document();
  try {
    const uint64_t decoded = CheckDecodedImageBudget(
        UsedImages(data), [&](int image) { return doc.ImageBytes(image); }, settings);
    return IsSmallModel(doc.BufferBytes(), decoded, settings);
  } catch (const VrmFormatException&) {
    return false;
  }
}

PreparedWholeModel PrepareWholeModel(const std::shared_ptr<const VrmData>& data, const ImporterSettings& settings,
                                     std::shared_ptr<ImageDecodeQueue> images) {
  const GltfDocument& doc = data->document();
  PreparedWholeModel out;
  // Buffer bytes plus decoded picture bytes, held against kTrimEvery at the end: 3 MiB of buffers
  // with 6 MiB of pictures makes 9 MiB, over the 8 MiB threshold, so memory is handed back.
  uint64_t worked = 0;
  try {
    out.prepared.images = UsedImages(*data);
    worked = doc.BufferBytes() + CheckDecodedImageBudget(
                                     out.prepared.images, [&](int image) { return doc.ImageBytes(image); }, settings);
    if (!images) {
      std::vector<ImageDecodeQueue::Item> items;
      for (int image : out.prepared.images) items.push_back({image, doc.ImageBytes(image)});
      images = std::make_shared<ImageDecodeQueue>(data, std::move(items), settings.imageLimits, settings.mipmaps);
      ImageDecodeQueue::StartHelper(images);
    }
    out.prepared.meshes.reserve(doc.model().meshes.size());
    for (size_t i = 0; i < doc.model().meshes.size(); ++i)
      out.prepared.meshes.push_back(PrepareMesh(doc, static_cast<int>(i)));
    PrepareSkinsAndNodes(doc, out.prepared);
  } catch (...) {
    if (images) images->Drain();  // its pictures go before the failure is seen
    throw;
  }
  std::map<int, DecodedImage> decoded = images->Finish();
  out.images.reserve(out.prepared.images.size());
  for (int image : out.prepared.images) {
    // A picture the queue did not return is decoded here, so out.images stays index for index with
    // prepared.images.
    auto it = decoded.find(image);
    out.images.push_back(it != decoded.end()
                             ? std::move(it->second)
                             : DecodeImageToTexture(doc, image, settings.imageLimits, settings.mipmaps));
  }
  // What a model under the trim threshold frees is taken again by the next load; a trim would only make that load
  // fault its pages in anew.
  if (worked > kTrimEvery) ReturnFreedMemory(worked);
  return out;
}

}  // namespace engine::vrm::import
