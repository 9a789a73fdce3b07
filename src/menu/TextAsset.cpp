/*
 * Loads a whole text file into a shared object, either from a given path or from one below the
 * packaged asset folder.
 */
#include "src/menu/TextAsset.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Debug.h"
#include "engine/platform/Paths.h"

namespace quillora {

std::shared_ptr<TextAsset> TextAsset::Load(const std::string& path) {
  // Binary mode keeps the bytes, line endings included, as they are in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Debug::LogError("Text asset not found: " + path);
    return nullptr;
  }
  auto asset = std::make_shared<TextAsset>();
  // The name drops folder and extension: "menu/about-en.txt" gives "about-en".
  asset->name = std::filesystem::path(path).stem().string();
  asset->text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return asset;
}

std::shared_ptr<TextAsset> TextAsset::LoadPackaged(const std::string& relativePath) {
  return Load(engine::Paths::assetsPath() + "/" + relativePath);
}

}  // namespace quillora
