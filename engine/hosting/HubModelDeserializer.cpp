#include "engine/hosting/HubModelDeserializer.h"

#include "engine/core/Debug.h"
#include "engine/hosting/HubApi.h"
#include "engine/vrm/VrmData.h"

namespace engine::hosting {

void HubLoadedModel::Dispose() {
  if (instance) instance->Dispose();
  instance.reset();
  if (context) context->Dispose();
  context.reset();
}

HubModelDeserializer& HubModelDeserializer::Instance() {
  static HubModelDeserializer instance;
  return instance;
}

std::string HubModelDeserializer::CacheName(const CharacterModel& model) {
  const std::string version =
      model.latest_character_model_version ? model.latest_character_model_version->id : std::string();
  return "model-" + model.id + (version.empty() ? "" : "-v" + version);
}

Task<std::vector<uint8_t>> HubModelDeserializer::FetchAsync(CharacterModelPtr model, std::string passPhrase,
                                                            std::function<void(float)> onProgress) {
  if (!model) throw std::invalid_argument("HubModelDeserializer: no model");
  const std::string name = CacheName(*model);
  if (auto cached = cache_.Load(name, passPhrase)) {
    if (onProgress) onProgress(1.0f);
    co_return std::move(*cached);
  }
  const DownloadLicense license = co_await HubApi::PostDownloadLicenseAsync(model->id);
  const uint64_t expected = model->latest_character_model_version
                                ? static_cast<uint64_t>(model->latest_character_model_version->original_file_size)
                                : 0;
  // Progress stays below 1 until every byte is in.
  auto progress = [onProgress](uint64_t now, uint64_t total) {
    if (onProgress && total > 0)
      onProgress(std::min(0.99f, static_cast<float>(static_cast<double>(now) / static_cast<double>(total))));
  };
  std::vector<uint8_t> bytes;
  std::exception_ptr failure;
  try {
    bytes = co_await HubApi::DownloadAsync(license.id, progress, expected);
  } catch (...) {
    failure = std::current_exception();
  }
  // The licence is only needed for the download; drop it either way.
  HubApi::DeleteDownloadLicense(license.id, nullptr, [](ApiErrorFormat e) {
    Debug::LogWarningFormat("hub: the download licence could not be dropped: {}", e.code);
  });
  if (failure) std::rethrow_exception(failure);
  if (!cache_.Store(name, bytes, passPhrase)) Debug::LogWarning("hub cache: the model could not be cached");
  if (onProgress) onProgress(1.0f);
  co_return bytes;
}

Task<std::shared_ptr<HubLoadedModel>> HubModelDeserializer::LoadCharacterTask(CharacterModelPtr model,
                                                                              std::string passPhrase,
                                                                              std::function<void(float)> onProgress) {
  std::vector<uint8_t> bytes = co_await FetchAsync(model, std::move(passPhrase), std::move(onProgress));
  auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  vrm::ParsedAndLoaded loaded = co_await vrm::VRMImporterContext::ParseAndLoadAsync(shared, "hub:" + model->id);
  auto out = std::make_shared<HubLoadedModel>();
  out->context = std::move(loaded.context);
  out->instance = std::move(loaded.instance);
  co_return out;
}

void HubModelDeserializer::LoadCharacterAsync(CharacterModelPtr model, std::string passPhrase,
                                              std::function<void(std::shared_ptr<HubLoadedModel>)> onLoadComplete,
                                              std::function<void(float)> onProgress,
                                              std::function<void(std::exception_ptr)> onError) {
  auto run = [](Task<std::shared_ptr<HubLoadedModel>> task, std::function<void(std::shared_ptr<HubLoadedModel>)> done,
                std::function<void(std::exception_ptr)> err) -> Task<void> {
    std::shared_ptr<HubLoadedModel> result;
    std::exception_ptr failure;
    try {
      result = co_await std::move(task);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      if (err) err(failure);
    } else if (done) {
      done(std::move(result));
    } else {
      result->Dispose();
    }
  };
  run(LoadCharacterTask(std::move(model), std::move(passPhrase), std::move(onProgress)), std::move(onLoadComplete),
      std::move(onError))
      .Forget();
}

}  // namespace engine::hosting
