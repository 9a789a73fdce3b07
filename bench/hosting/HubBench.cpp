/*
 * Measures two separate costs of the model service's client: turning a page of JSON into records,
 * and a store followed by a load in the on-disk model cache. The page is built once as text and
 * parsed in two stages, envelope first and then the model list inside it. The cache works on a
 * synthetic model in a temporary folder that is removed afterwards. Both report bytes per second.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/hosting/ModelCache.h"
#include "engine/hosting/Records.h"

namespace {

// One page of 100 models as the service sends it.
std::string ModelPage() {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < 100; ++i) {
    // Captures i so that every model has its own addresses: model 7 at size 300 gets p7-300.png.
    auto image = [&](int s) {
      return nlohmann::json{{"url", "https://images.example/p" + std::to_string(i) + "-" + std::to_string(s) + ".png"},
                            {"url2x", nullptr},
                            {"width", s},
                            {"height", s}};
    };
    // In these nested lists, pairs that start with a string become object members; the extra
    // braces around the tag make an array holding one object.
    list.push_back(
        {{"id", std::to_string(1000 + i)},
         {"name", "Model"},
         {"is_private", false},
         {"is_downloadable", true},
         {"is_other_users_available", true},
         {"is_hearted", i % 2 == 0},
         {"portrait_image",
          {{"is_default_image", false},
           {"original", image(1024)},
           {"w600", image(600)},
           {"w300", image(300)},
           {"sq600", image(600)},
           {"sq300", image(300)},
           {"sq150", image(150)}}},
         {"license",
          {{"modification", "allow"},
           {"redistribution", "disallow"},
           {"credit", "necessary"},
           {"characterization_allowed_user", "everyone"},
           {"sexual_expression", "disallow"},
           {"violent_expression", "allow"},
           {"corporate_commercial_use", "allow"},
           {"personal_commercial_use", "profit"}}},
         {"tags", {{{"name", "tag"}, {"locale", nullptr}, {"en_name", nullptr}, {"ja_name", nullptr}}}},
         {"character",
          {{"id", "c"},
           {"name", "Character"},
           {"user", {{"id", "u"}, {"name", "User"}, {"icon", {{"sq50", image(50)}}}}}}},
         {"latest_character_model_version", {{"id", "v"}, {"spec_version", "0.0"}, {"original_file_size", 12345678}}}});
  }
  return nlohmann::json{{"data", list}, {"_links", {{"next", {{"href", "/api/hearts?max_id=1000"}}}}}}.dump();
}

// Bytes are counted as the length of the JSON text, so the rate covers both parsing stages
// together.
void BM_ParseModelPage(benchmark::State& state) {
  const std::string body = ModelPage();
  for (auto _ : state) {
    auto env = engine::hosting::Records::ParseEnvelope(body);
    auto models = engine::hosting::Records::ParseCharacterModelList(env.data);
    benchmark::DoNotOptimize(models.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ParseModelPage);

void BM_CacheStoreLoad(benchmark::State& state) {
  // The process id keeps runs at the same time from sharing a folder.
  const std::string dir = std::filesystem::temp_directory_path() / ("quillora-bench-hub-" + std::to_string(::getpid()));
  engine::hosting::ModelCache cache(dir);
  // The argument is in MiB: 8 << 20 is 8,388,608 bytes.
  std::vector<uint8_t> model(static_cast<size_t>(state.range(0)) << 20);
  // The cast keeps the low byte, giving 0, 131, 6, 137 and so on; as 131 is odd, all 256 values
  // occur before the pattern repeats.
  for (size_t i = 0; i < model.size(); ++i) model[i] = static_cast<uint8_t>(i * 131);
  for (auto _ : state) {
    cache.Store("m", model, "HubCacheQL: k7#Vq2!mZp9$");
    auto back = cache.Load("m", "HubCacheQL: k7#Vq2!mZp9$");
    benchmark::DoNotOptimize(back);
  }
  // Each iteration counts the model once although it is both stored and loaded, so this is the
  // rate of a round trip.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * model.size()));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CacheStoreLoad)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
