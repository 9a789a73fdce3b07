// kill-target write: saves the settings, a capture, a gallery picture and the two shipped-file copies over and
//   over, each iteration with new settings content, until it is killed.
// kill-target check [--placed]: every stored file is whole (an old or a new content, never a mix or a cut); with
//   --placed the shipped copies must also be there (after a start of the app). Exit 1 and a line per fault.
// The folders are the app's own (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_PICTURES_DIR); KILL_CAPTURE names the capture.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Gallery.h"
#include "engine/platform/JsonReader.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/ShippedFile.h"
#include "engine/render/Display.h"
#include "engine/render/ImageCodec.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr const char* kAlbum = "Quillora";

// Big enough that a save takes long enough to be killed inside it.
std::string Filler(int n) { return fmt::format("{}:", n) + std::string(300000, static_cast<char>('a' + n % 26)); }

std::vector<uint8_t> Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Shipped {
  fs::path from, copy;
};

std::vector<Shipped> ShippedFiles() {
  const fs::path assets = Paths::assetsPath();
  return {{assets / "motions" / "IdleSway.bvh", fs::path(Paths::persistentDataPath()) / "Motions" / "IdleSway.bvh"},
          {assets / "Tessaline.vrm", fs::path(Paths::filesDirectory()) / "Tessaline.vrm"}};
}

std::string CapturePath() {
  const char* p = std::getenv("KILL_CAPTURE");
  return p ? p : "capture.png";
}

int Write() {
  Debug::SetConsoleEnabled(false);
  auto display = Display::Create({true, 96, 128, "kill-target"});
  if (!display) return 2;
  // Noise does not compress: a picture of four megabytes, so kills land inside its write too.
  std::vector<uint8_t> noise(1024 * 1024 * 4);
  uint32_t x = 2463534242u;
  for (auto& b : noise) x ^= x << 13, x ^= x >> 17, x ^= x << 5, b = static_cast<uint8_t>(x);
  const std::vector<uint8_t> picture = ImageCodec::EncodePNG(noise.data(), 1024, 1024, 4);
  // The pictures earlier runs left were checked after their kill; only this run's are of interest.
  std::error_code ec;
  fs::remove_all(fs::path(Paths::picturesPath()) / kAlbum, ec);
  for (int n = PlayerPrefs::GetInt("kill.n") + 1;; ++n) {
    PlayerPrefs::SetInt("kill.n", n);
    PlayerPrefs::SetString("kill.filler", Filler(n));
    if (!PlayerPrefs::Save()) return 3;
    if (!display->SavePNG(CapturePath())) return 4;
    if (!Gallery::SaveImageToGallery(picture, kAlbum, "shot.png").ok()) return 5;
    for (const auto& s : ShippedFiles()) {
      fs::remove(s.copy, ec);  // as on a first start
      if (ShippedFile::Place(s.from.string(), s.copy.string()) == ShippedFilePlacement::Failed) return 6;
    }
  }
}

bool WholePng(const fs::path& p) { return engine::ImageCodec::Decode(Read(p)).has_value(); }

int Check(bool placed) {
  int faults = 0;
  auto fault = [&](const std::string& what) {
    std::printf("kill-target check: %s\n", what.c_str());
    ++faults;
  };
  const fs::path prefs = fs::path(Paths::configPath()) / "prefs.json";
  if (fs::exists(prefs)) {
    const std::vector<uint8_t> bytes = Read(prefs);
    const auto j = JsonReader::TryParse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    try {
      const auto& values = j.at("values");
      if (values.contains("kill.n")) {
        const int n = values.at("kill.n").at("value").get<int>();
        if (values.at("kill.filler").at("value").get<std::string>() != Filler(n)) fault("prefs.json mixes two saves");
      }
    } catch (const std::exception& e) {
      fault(std::string("prefs.json is not a whole settings file: ") + e.what());
    }
  }
  std::error_code ec;
  for (fs::directory_iterator it(Paths::configPath(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().find(".corrupt-") != std::string::npos)
      fault("settings were set aside as corrupt: " + it->path().string());
  if (fs::exists(CapturePath()) && !WholePng(CapturePath())) fault("the capture is not a whole PNG");
  const fs::path album = fs::path(Paths::picturesPath()) / kAlbum;
  if (fs::is_directory(album))
    for (const auto& e : fs::directory_iterator(album))
      if (!AtomicFile::IsTemporaryName(e.path().filename().string()) && !WholePng(e.path()))
        fault("a gallery picture is cut short: " + e.path().string());
  for (const auto& s : ShippedFiles()) {
    if (!fs::exists(s.copy)) {
      if (placed) fault("the shipped copy is missing after a start: " + s.copy.string());
    } else if (Read(s.copy) != Read(s.from)) {
      fault("the shipped copy differs: " + s.copy.string());
    }
  }
  return faults ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write") return Write();
  if (mode == "check") return Check(argc > 2 && std::string(argv[2]) == "--placed");
  std::fprintf(stderr, "usage: kill-target write | check [--placed]\n");
  return 2;
}
