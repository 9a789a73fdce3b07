#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/render/Texture2D.h"
#include "engine/tasks/Task.h"
#include "engine/vrm/GltfImage.h"
#include "engine/vrm/RuntimeGltfInstance.h"
#include "engine/vrm/VrmData.h"

namespace engine::vrm {

struct VRMMetaWithThumbnail {
  VRMMetaObject meta;
  std::shared_ptr<Texture2D> thumbnail;  // null when not asked for or the model has none
};

struct ImporterSettings {
  ImageLimits imageLimits;
  bool mipmaps = true;
  // Images decoding at once (at least 1). Where the device gives workers a context, a PNG larger than 512x512 streams
  // into its texture a strip at a time and costs little memory beyond the texture itself; elsewhere each is decoded
  // whole, with its mip chain, and uploaded and freed by the main thread, so then each costs one decoded image of
  // memory. A model prepared in one step (oneStepBytes) decodes on two threads at most.
  int imagesInFlight = 4;
  // The most bytes a model's images may decode to together (each image's pixels as RGBA8, from the image headers
  // before any decode); a model over it is refused. A small file can hold pictures that decode to gigabytes.
  uint64_t decodedImageBudget = uint64_t{512} << 20;
  // A model whose file and decoded pictures come to no more than this is prepared in one worker step, a helper
  // decoding its pictures beside it, rather than in a step per mesh and picture: a small model's steps are so short
  // that handing them between threads costs more than running them side by side saves, the more so when other
  // programs keep the cores busy and every woken thread waits its turn. 0 spreads every model.
  uint64_t oneStepBytes = uint64_t{8} << 20;
};

// Imports one parsed VRM file, or plain glTF model (see VrmData::hasVrm), into the scene. The heavy steps (buffer
// unpacking, image decoding, in parallel on the worker pool) run off the main thread, and so do texture uploads where
// workers have a context; objects, meshes and materials are made on the main thread.
// One context may load its model any number of times; Dispose ends it (a load still running then fails).
class VRMImporterContext;
struct ParsedAndLoaded;

class VRMImporterContext {
 public:
  explicit VRMImporterContext(std::shared_ptr<const VrmData> data, ImporterSettings settings = {});
  // Parses the file at path (see VrmData::ParseFile). Throws VrmFormatException.
  static std::unique_ptr<VRMImporterContext> FromFile(const std::string& path, ImporterSettings settings = {});
  ~VRMImporterContext();
  VRMImporterContext(const VRMImporterContext&) = delete;
  VRMImporterContext& operator=(const VRMImporterContext&) = delete;

  const VrmData& data() const;
  // The meta; with createThumbnail its thumbnail decoded into a texture (main thread). Throws VrmFormatException
  // for a thumbnail that cannot be decoded.
  VRMMetaWithThumbnail ReadMeta(bool createThumbnail) const;

  // Builds the model; completes on the main thread with the instance, its renderers disabled (ShowMeshes).
  // On failure every object and asset made so far is released before the task faults.
  Task<std::shared_ptr<RuntimeGltfInstance>> LoadAsync();

  // Bytes to scene in one go: the parse on the worker pool, with the first images' decodes started as soon as the
  // file's JSON is checked (beside tinygltf's parse), then the import. Completes on the main thread; a parse
  // error faults it as VrmData::Parse names it. With VrmRequirement::Optional a plain glTF model imports too: its
  // nodes, meshes, skins, morph targets, materials and textures, and none of the VRM components.
  static Task<ParsedAndLoaded> ParseAndLoadAsync(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                 std::string sourceName = {}, ImporterSettings settings = {},
                                                 VrmRequirement requirement = VrmRequirement::Required);

  void Dispose();
  bool disposed() const;

  struct State;  // shared with a load in flight

 private:
  std::shared_ptr<State> state_;
};

struct ParsedAndLoaded {
  std::unique_ptr<VRMImporterContext> context;
  std::shared_ptr<RuntimeGltfInstance> instance;
};

}  // namespace engine::vrm
