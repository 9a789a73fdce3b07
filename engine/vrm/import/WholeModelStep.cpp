#include "engine/vrm/import/WholeModelStep.h"

#include "engine/vrm/VrmFormatException.h"
#include "engine/vrm/import/MeshStep.h"
#include "engine/vrm/import/NodeStep.h"
#include "engine/vrm/import/TextureStep.h"

namespace engine::vrm::import {

bool IsSmallModel(const VrmData& data, const ImporterSettings& settings) {
  const GltfDocument& doc = data.document();
  try {
    return IsSmallModel(doc.BufferBytes(),
                        CheckDecodedImageBudget(
                            UsedImages(data), [&](int image) { return doc.ImageBytes(image); }, settings));
  } catch (const VrmFormatException&) {
    return false;
  }
}

PreparedWholeModel PrepareWholeModel(const VrmData& data, const ImporterSettings& settings) {
  const GltfDocument& doc = data.document();
  PreparedWholeModel out;
  out.prepared.images = UsedImages(data);
  CheckDecodedImageBudget(
      out.prepared.images, [&](int image) { return doc.ImageBytes(image); }, settings);
  out.prepared.meshes.reserve(doc.model().meshes.size());
  for (size_t i = 0; i < doc.model().meshes.size(); ++i)
    out.prepared.meshes.push_back(PrepareMesh(doc, static_cast<int>(i)));
  PrepareSkinsAndNodes(doc, out.prepared);
  out.images.reserve(out.prepared.images.size());
  for (int image : out.prepared.images)
    out.images.push_back(DecodeImageToTexture(doc, image, settings.imageLimits, settings.mipmaps));
  return out;
}

}  // namespace engine::vrm::import
