/*
 * Turns a hosted model into a live scene instance by one of two routes, cached bytes or a
 * download. Both end in the same parse-and-build step, whose context and instance travel together
 * in one LoadedModel. The cache is tried first and written last, under a name derived from the
 * model and the account.
 */
#include "src/models/HubModelLoader.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/hosting/HubModelDeserializer.h"

namespace quillora {

using engine::hosting::HubModelDeserializer;

namespace {
engine::Task<std::shared_ptr<HubModelLoader::LoadedModel>> Build(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                                 std::string sourceName) {
  engine::vrm::ParsedAndLoaded loaded =
      co_await engine::vrm::VRMImporterContext::ParseAndLoadAsync(std::move(bytes), std::move(sourceName));
  auto out = std::make_shared<HubModelLoader::LoadedModel>();
  out->context = std::move(loaded.context);
  out->instance = std::move(loaded.instance);
  co_return out;
}
}  // namespace

void HubModelLoader::LoadedModel::Dispose() {
  // The instance goes before the context that built it. Resetting both pointers makes a second
  // call do nothing.
  if (instance) instance->Dispose();
  instance.reset();
  if (context) context->Dispose();
  context.reset();
}

engine::Task<std::shared_ptr<HubModelLoader::LoadedModel>> HubModelLoader::LoadAsync(
    engine::hosting::CharacterModelPtr model, std::string accountId, std::string passPhrase,
    std::function<void(float)> onProgress) {
  if (!model) throw std::invalid_argument("HubModelLoader: no model");
  HubModelDeserializer& sdk = HubModelDeserializer::Instance();
  const std::string name = HubModelDeserializer::CacheName(*model, accountId);
  const std::string source = "hub:" + model->id;
  if (std::optional<std::vector<uint8_t>> cached = sdk.cache().Load(name, passPhrase)) {
    if (onProgress) onProgress(1.0f);
    try {
      // The co_await has to sit inside the try: a format error surfaces when the build is awaited,
      // and only this one falls through to the download. Other exceptions leave the coroutine.
      co_return co_await Build(std::make_shared<const std::vector<uint8_t>>(std::move(*cached)), source);
    } catch (const engine::vrm::VrmFormatException& e) {
      engine::Debug::LogWarningFormat("hub cache: the cached model {} does not parse; it is downloaded again: {}",
                                      model->id, e.what());
    }
    sdk.cache().Remove(name);
  }
  auto bytes = std::make_shared<const std::vector<uint8_t>>(co_await sdk.DownloadAsync(model, onProgress));
  if (onProgress) onProgress(1.0f);
  std::shared_ptr<LoadedModel> loaded = co_await Build(bytes, source);
  // A failed store costs only a later download, so the model is still returned.
  if (!sdk.cache().Store(name, *bytes, passPhrase))
    engine::Debug::LogWarning("hub cache: the model could not be cached");
  co_return loaded;
}

}  // namespace quillora
