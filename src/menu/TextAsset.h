#pragma once

#include <memory>
#include <string>

namespace quillora {

// A text file shipped with the app, read whole when it is loaded.
struct TextAsset {
  std::string name;
  std::string text;

  // The file at `path`; null (with the reason in the log) when it cannot be read.
  static std::shared_ptr<TextAsset> Load(const std::string& path);
  // A file below the packaged asset folder, e.g. "menu/about-en.txt".
  static std::shared_ptr<TextAsset> LoadPackaged(const std::string& relativePath);
};

}  // namespace quillora
