#include "engine/vrm/VRMImporterContext.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <stdexcept>

#include "engine/tasks/Awaitables.h"
#include "engine/tasks/TaskCombinators.h"
#include "engine/vrm/VrmFormatException.h"
#include "engine/vrm/import/MeshStep.h"
#include "engine/vrm/import/NodeStep.h"
#include "engine/vrm/import/SceneBuilder.h"
#include "engine/vrm/import/TextureStep.h"
#include "engine/vrm/import/WholeModelStep.h"

namespace engine::vrm {

// Held by shared_ptr from both the context and a running Load, so it outlives whichever ends
// first. Load copies `data` once at its start and afterwards looks at `disposed` to learn that the
// context has gone.
struct VRMImporterContext::State {
  std::shared_ptr<const VrmData> data;
  ImporterSettings settings;
  std::atomic<bool> disposed{false};
};

namespace {

using namespace import;

// Main thread: the scene of a model prepared in one step.
std::shared_ptr<RuntimeGltfInstance> BuildWholeModel(const VRMImporterContext::State& state, const VrmData& data,
                                                     PreparedWholeModel& whole) {
  if (state.disposed.load()) throw std::runtime_error("VRM import canceled: the import context was disposed");
  const auto& model = data.document().model();
  std::vector<std::shared_ptr<Texture2D>> textures;
  textures.reserve(whole.images.size());
  for (size_t k = 0; k < whole.images.size(); ++k)
    textures.push_back(
        MakeTexture(model, whole.prepared.images[k], std::move(whole.images[k]), state.settings.mipmaps));
  return SceneBuilder(data, whole.prepared, std::move(textures), state.settings).Build();
}

// A small model: everything the workers prepare in one step on one of them, then the scene.
Task<std::shared_ptr<RuntimeGltfInstance>> LoadWholeModel(std::shared_ptr<VRMImporterContext::State> state,
                                                          std::shared_ptr<const VrmData> data) {
  co_await SwitchToThreadPool();
  std::optional<PreparedWholeModel> whole;
  std::exception_ptr error;
  try {
    whole = PrepareWholeModel(data, state->settings);
  } catch (...) {
    error = std::current_exception();
  }
  co_await SwitchToMainThread();
  if (error) std::rethrow_exception(error);
  co_return BuildWholeModel(*state, *data, *whole);
}

// The import itself: only the shared state is captured, so the context may be destroyed while it runs.
Task<std::shared_ptr<RuntimeGltfInstance>> Load(std::shared_ptr<VRMImporterContext::State> state, EarlyDecodes early) {
  std::shared_ptr<const VrmData> data = state->data;
  if (!data || state->disposed.load()) throw std::logic_error("VRMImporterContext: load after Dispose");
  const ImporterSettings settings = state->settings;
  if (early.empty() && IsSmallModel(*data, settings)) co_return co_await LoadWholeModel(state, std::move(data));
  auto prepared = std::make_shared<Prepared>();
  const auto& model = data->document().model();

  // Meshes each on their own worker and skins and nodes on another, while the images stream through below.
  std::vector<Task<PreparedMesh>> meshTasks;
  for (size_t i = 0; i < model.meshes.size(); ++i) meshTasks.push_back(PrepareMeshOnWorker(data, static_cast<int>(i)));
  Task<void> rest = PrepareSkinsAndNodesOnWorker(data, prepared);

  prepared->images = UsedImages(*data);
  const size_t imageCount = prepared->images.size();
  std::vector<std::shared_ptr<Texture2D>> textures;
  std::deque<Task<DecodedImage>> window;
  size_t next = 0;
  const size_t inFlight = static_cast<size_t>(std::max(1, settings.imagesInFlight));
  std::exception_ptr error;
  try {
    CheckDecodedImageBudget(
        prepared->images, [&](int image) { return data->document().ImageBytes(image); }, settings);
  } catch (...) {
    error = std::current_exception();
  }
  for (size_t k = 0; k < imageCount && !error; ++k) {
    for (; next < imageCount && next < k + inFlight; ++next) {
      const int image = prepared->images[next];
      if (auto it = early.find(image); it != early.end()) {
        window.push_back(std::move(it->second));
        early.erase(it);
      } else {
        window.push_back(DecodeOnWorker(data, image, settings.imageLimits, settings.mipmaps));
      }
    }
    Task<DecodedImage> decode = std::move(window.front());
    window.pop_front();
    try {
      DecodedImage img = co_await std::move(decode);
      co_await SwitchToMainThread();
      if (state->disposed.load()) throw std::runtime_error("VRM import canceled: the import context was disposed");
      textures.push_back(MakeTexture(model, prepared->images[k], std::move(img), settings.mipmaps));
    } catch (...) {
      error = std::current_exception();
    }
  }
  // Every worker step ends before this frame goes, also after an error (they read `data`).
  for (auto& t : window) {
    try {
      co_await std::move(t);
    } catch (...) {
      // Awaited only so the decode ends before the data goes; the load has already failed with the first error.
    }
  }
  window.clear();
  for (auto& [image, t] : early) {  // started for images the materials turned out not to use
    try {
      co_await std::move(t);
    } catch (...) {
      // Nothing uses this image, so its decode failing does not fail the load.
    }
  }
  early.clear();
  auto allMeshes = WhenAll(std::move(meshTasks));
  try {
    auto meshes = co_await std::move(allMeshes);
    if (!error) prepared->meshes = std::move(meshes);
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  try {
    co_await std::move(rest);
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  co_await SwitchToMainThread();  // textures are released and the caller sees the result on the main thread
  if (error) std::rethrow_exception(error);
  if (state->disposed.load()) throw std::runtime_error("VRM import canceled: the import context was disposed");
  co_return SceneBuilder(*data, *prepared, std::move(textures), settings).Build();
}

}  // namespace

VRMImporterContext::VRMImporterContext(std::shared_ptr<const VrmData> data, ImporterSettings settings)
    : state_(std::make_shared<State>()) {
  if (!data) throw std::invalid_argument("VRMImporterContext: no data");
  state_->data = std::move(data);
  state_->settings = settings;
}

std::unique_ptr<VRMImporterContext> VRMImporterContext::FromFile(const std::string& path, ImporterSettings settings) {
  // Reading and parsing happen on the calling thread before this returns; ParseAndLoadAsync does
  // the parsing on a worker.
  return std::make_unique<VRMImporterContext>(VrmData::ParseFile(path), settings);
}

VRMImporterContext::~VRMImporterContext() { Dispose(); }

const VrmData& VRMImporterContext::data() const {
  if (!state_->data) throw std::logic_error("VRMImporterContext: disposed");
  // The reference does not keep the data alive, so it must not be used after Dispose.
  return *state_->data;
}

bool VRMImporterContext::disposed() const { return state_->disposed.load(); }

void VRMImporterContext::Dispose() {
  // A load in flight keeps its own reference to the data and sees the flag when it comes back.
  state_->disposed.store(true);
  // Drops just this context's hold on the data: the memory goes now when nobody else holds it,
  // otherwise with the last holder. Repeated calls do no harm, and the destructor makes one too.
  state_->data.reset();
}

VRMMetaWithThumbnail VRMImporterContext::ReadMeta(bool createThumbnail) const {
  const VrmData& d = data();
  VRMMetaWithThumbnail out;
  out.meta = d.vrm().meta;
  if (createThumbnail && out.meta.texture >= 0) {
    DecodedImage img = DecodeTexture(d.document(), out.meta.texture, state_->settings.imageLimits);
    auto tex = Texture2D::Create(img.width, img.height, TextureFormat::RGBA32, false);
    if (!tex->valid() || !tex->LoadRawTextureData(img.rgba))
      throw VrmFormatException("thumbnail: cannot make its texture");
    tex->name = "thumbnail";
    tex->Apply(false, false);
    out.thumbnail = tex;
  }
  return out;
}

// With no early decodes, Load starts them all itself. The state is not used up, so a second call
// makes another instance.
Task<std::shared_ptr<RuntimeGltfInstance>> VRMImporterContext::LoadAsync() { return Load(state_, {}); }

Task<ParsedAndLoaded> VRMImporterContext::ParseAndLoadAsync(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                            std::string sourceName, ImporterSettings settings,
                                                            VrmRequirement requirement) {
  if (!bytes) throw std::invalid_argument("VRMImporterContext::ParseAndLoadAsync: no bytes");
  EarlyDecodes early;
  std::shared_ptr<ImageDecodeQueue> smallModelImages;
  co_await SwitchToThreadPool();
  std::shared_ptr<const VrmData> data;
  std::optional<PreparedWholeModel> whole;
  std::exception_ptr error;
  try {
    data = VrmData::Parse(
        bytes, std::move(sourceName),
        [&](const nlohmann::json& j, const GltfChunks& chunks) {
          try {
            StartEarlyDecodes(j, chunks, bytes, settings, early, smallModelImages);
          } catch (...) {
            // Only a head start: the import decodes whatever was not started here.
          }
        },
        requirement);
    // A small model goes on in this step: no hand-over to the main thread and back before its import.
    if (early.empty() && IsSmallModel(*data, settings))
      whole = PrepareWholeModel(data, settings, std::move(smallModelImages));
  } catch (...) {
    error = std::current_exception();
  }
  if (smallModelImages) smallModelImages->Drain();  // the parse failed, or the model is not small after all
  if (error) {
    for (auto& [image, t] : early) {
      try {
        co_await std::move(t);
      } catch (...) {
        // The parse error is the one to report; a head-start decode is awaited only so it ends first.
      }
    }
    co_await SwitchToMainThread();
    std::rethrow_exception(error);
  }
  co_await SwitchToMainThread();
  auto context = std::make_unique<VRMImporterContext>(std::move(data), settings);
  if (whole) {
    auto instance = BuildWholeModel(*context->state_, context->data(), *whole);
    co_return ParsedAndLoaded{std::move(context), std::move(instance)};
  }
  auto instance = co_await Load(context->state_, std::move(early));
  co_return ParsedAndLoaded{std::move(context), std::move(instance)};
}

}  // namespace engine::vrm
