// GLB/glTF/VRM bytes from outside: parse, read the VRM extension and the meta, unpack and decode.
// Only VrmFormatException may leave the parse layer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/vrm/GltfImage.h"
#include "engine/vrm/GltfUnpack.h"
#include "engine/vrm/VrmExtension.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Debug::SetConsoleEnabled(false), true);
  (void)quiet;
  const std::span<const uint8_t> bytes(data, size);
  using namespace engine::vrm;
  try {
    ReadVrmMeta(bytes, false);
  } catch (const VrmFormatException&) {}
  try {
    GltfDocument doc = Parse(bytes);
    for (size_t m = 0; m < doc.model().meshes.size(); ++m) {
      MeshData mesh = UnpackMesh(doc, static_cast<int>(m));
      ToEngineSpace(mesh);
    }
    for (size_t s = 0; s < doc.model().skins.size(); ++s) UnpackSkin(doc, static_cast<int>(s));
    for (size_t n = 0; n < doc.model().nodes.size(); ++n) UnpackNodeTransform(doc, static_cast<int>(n));
    for (size_t i = 0; i < doc.model().images.size(); ++i) {
      try {
        DecodeImage(doc, static_cast<int>(i), ImageLimits{1024});
      } catch (const VrmFormatException&) {}
    }
    ReadVrm(doc);
  } catch (const VrmFormatException&) {}
  try {
    // The import's parse: the BIN chunk read where it lies.
    GltfDocument doc = Parse(std::make_shared<const std::vector<uint8_t>>(data, data + size));
    volatile uint8_t ends = 0;  // each view's first and last byte, so a view past the file shows
    for (size_t v = 0; v < doc.model().bufferViews.size(); ++v) {
      const auto view = doc.BufferViewBytes(static_cast<int>(v));
      if (!view.empty()) ends = ends ^ view.front() ^ view.back();
    }
  } catch (const VrmFormatException&) {}
  return 0;
}
