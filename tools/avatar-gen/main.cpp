// avatar-gen: writes the built-in avatar Tessaline.vrm, the heavy benchmark variant, the usage-term variants,
// the plain glTF prop and the broken variants for bad-input tests. Every output is the same byte for byte on every run.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tools/avatar-gen/AvatarModel.h"
#include "tools/avatar-gen/Preview.h"
#include "tools/avatar-gen/PropWriter.h"
#include "tools/avatar-gen/RigVariants.h"
#include "tools/avatar-gen/Textures.h"
#include "tools/avatar-gen/VrmWriter.h"

namespace fs = std::filesystem;
using namespace avatargen;

namespace {

// Fills a temporary file beside the target and renames it over the target, so a throw while
// writing leaves an earlier file as it was. Missing folders are created first.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  const fs::path tmp = path.string() + ".tmp";
  {
    // The inner scope closes the stream before the rename; some systems refuse to rename an open
    // file.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
}

// Encodes every image on its own thread; the result does not depend on the order.
std::vector<std::vector<uint8_t>> EncodeAll(const Avatar& a) {
  // Sized before the threads start. Each thread assigns its own element and the vector does not
  // grow, so no lock is needed.
  std::vector<std::vector<uint8_t>> pngs(a.images.size());
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it. The references stay
  // valid, as all threads are joined before the function returns.
  for (size_t i = 0; i < a.images.size(); ++i) threads.emplace_back([&, i] { pngs[i] = EncodePng(a.images[i]); });
  for (auto& t : threads) t.join();
  return pngs;
}

// Adds a rendered portrait as the last image, so the indices that materials already hold do not
// shift. The portrait is drawn before it is appended and so shows the avatar with its own
// textures.
Avatar Tessaline(float detail, int textureSize, bool noise) {
  Avatar a = BuildTessaline(detail, textureSize, noise);
  a.images.push_back(RenderPreview(a, 256, 256, PreviewView::Bust, ""));
  a.images.back().name = "thumbnail";
  a.thumbnailImage = static_cast<int>(a.images.size() - 1);
  return a;
}

// A small stand-alone model for the test files, with an 8 by 8 colour ramp in place of a rendered
// thumbnail. It runs from (0, 120, 255) to (252, 120, 3) over the 64 pixels, so the values fit a
// byte.
Avatar SimpleBody() {
  Avatar a = BuildSimpleBody();
  Image thumb;
  thumb.name = "thumbnail";
  thumb.width = thumb.height = 8;
  for (int i = 0; i < 64; ++i)
    thumb.rgba.insert(thumb.rgba.end(), {static_cast<uint8_t>(i * 4), 120, static_cast<uint8_t>(255 - i * 4), 255});
  a.images.push_back(thumb);
  a.thumbnailImage = static_cast<int>(a.images.size() - 1);
  return a;
}

std::vector<uint8_t> SimpleVrm(const MetaDef& meta) {
  const Avatar a = SimpleBody();
  return WriteVrm(a, meta, EncodeAll(a));
}

// Writes one file for each combination of the four terms, 3 * 2 * 2 * 2 = 24 in all. The file name
// spells out the terms, as in terms-Everyone-Allow-Disallow-Allow.vrm, so a test can tell the
// expected result from the name.
void WriteTermVariants(const fs::path& dir, std::vector<std::string>& written) {
  for (const char* allowed : {"OnlyAuthor", "ExplicitlyLicensedPerson", "Everyone"})
    for (const char* violent : {"Disallow", "Allow"})
      for (const char* sexual : {"Disallow", "Allow"})
        for (const char* commercial : {"Disallow", "Allow"}) {
          MetaDef meta;
          meta.title = std::string("Terms ") + allowed + " " + violent + " " + sexual + " " + commercial;
          meta.allowedUserName = allowed, meta.violentUssageName = violent, meta.sexualUssageName = sexual,
          meta.commercialUssageName = commercial;
          const std::string name =
              std::string("terms-") + allowed + "-" + violent + "-" + sexual + "-" + commercial + ".vrm";
          WriteFile(dir / name, SimpleVrm(meta));
          written.push_back(name);
        }
}

// Starts from one good model and damages a fresh copy for each file, so that a file is broken in
// one way and a loader's refusal can be traced to that cause. Names are appended to written in the
// order of the files.
void WriteBrokenVariants(const fs::path& dir, std::vector<std::string>& written) {
  const std::vector<uint8_t> good = SimpleVrm(MetaDef{});
  auto emit = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteFile(dir / name, bytes);
    written.push_back(name);
  };
  // Keeps the first 60 percent: of 1000 bytes, 600 remain, while the header still states 1000.
  emit("broken-truncated.vrm",
       std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() * 6 / 10)));
  {
    std::vector<uint8_t> b = good;
    uint32_t len;
    std::memcpy(&len, &b[12], 4);
    len = static_cast<uint32_t>(b.size());  // runs past the end of the file
    std::memcpy(&b[12], &len, 4);
    emit("broken-json-chunk-length.vrm", b);
  }
  {
    std::vector<uint8_t> b = good;
    uint32_t jsonLen, binLen;
    // Byte 12 holds the JSON chunk's length and its data starts at 20, so the binary chunk's
    // length field is found right behind the JSON.
    std::memcpy(&jsonLen, &b[12], 4);
    std::memcpy(&binLen, &b[20 + jsonLen], 4);
    // The binary chunk is the last one, so it now claims 64 bytes more than the file has.
    binLen += 64;
    std::memcpy(&b[20 + jsonLen], &binLen, 4);
    emit("broken-bin-chunk-length.vrm", b);
  }
  {
    Glb g = SplitGlb(good);
    const int pos = g.json["meshes"][0]["primitives"][0]["attributes"]["POSITION"];
    // The buffer view keeps its size while the accessor asks for four times as much: 100 positions
    // fill 1200 bytes, but 400 would need 4800.
    g.json["accessors"][pos]["count"] = g.json["accessors"][pos]["count"].get<int>() * 4;
    emit("broken-accessor-range.vrm", JoinGlb(g));
  }
  {
    Glb g = SplitGlb(good);
    const int idx = g.json["meshes"][0]["primitives"][0]["indices"];
    const int view = g.json["accessors"][idx]["bufferView"];
    // A writer may leave out an offset of 0, hence the default. The accessor has no offset of its
    // own, so its first index sits at the start of the view.
    const size_t at = g.json["bufferViews"][view].value("byteOffset", 0);
    // The indices are 16 bits wide with the low byte first, as WriteVrm stores them for up to
    // 65535 vertices.
    g.bin[at] = 0xf0, g.bin[at + 1] = 0x7f;  // first index 32752, far past the vertex count
    emit("broken-index-range.vrm", JoinGlb(g));
  }
  {
    Glb g = SplitGlb(good);
    // WriteVrm makes a single buffer, so the added one has index 1. No accessor or image uses the
    // new view, which leaves the outside path as the one thing wrong.
    g.json["buffers"].push_back({{"uri", "../secret.bin"}, {"byteLength", 16}});
    g.json["bufferViews"].push_back({{"buffer", 1}, {"byteOffset", 0}, {"byteLength", 16}});
    emit("broken-external-buffer.vrm", JoinGlb(g));
  }
  {
    Glb g = SplitGlb(good);
    // Replaces the whole entry, so the image no longer has a buffer view to fall back on.
    g.json["images"][0] = {{"uri", "http://example.com/skin.png"}, {"mimeType", "image/png"}, {"name", "plain"}};
    emit("broken-external-image.vrm", JoinGlb(g));
  }
  {
    Glb g = SplitGlb(good);
    // The rest of the extension stays, so the file is still recognisable as a VRM and its meta can
    // be read.
    g.json["extensions"]["VRM"].erase("humanoid");
    emit("broken-no-humanoid.vrm", JoinGlb(g));
  }
  {
    Glb g = SplitGlb(good);
    auto& bones = g.json["extensions"]["VRM"]["humanoid"]["humanBones"];
    for (size_t i = 0; i < bones.size(); ++i)
      if (bones[i]["bone"] == "hips") {
        // Removes the humanoid entry but not the node, so the skeleton itself stays intact.
        // Erasing shifts the later entries down, and the loop stops there.
        bones.erase(i);
        break;
      }
    emit("broken-no-hips.vrm", JoinGlb(g));
  }
  {
    // Every image's bytes overwritten: the file parses and its meta reads, decoding any image fails.
    Glb g = SplitGlb(good);
    for (const auto& img : g.json["images"]) {
      const auto& view = g.json["bufferViews"][img["bufferView"].get<int>()];
      const size_t at = view.value("byteOffset", 0), len = view["byteLength"];
      // Keeps the length, so all offsets and views remain valid. The data now begins with 0xA5,
      // 0xA4, which cannot pass for a PNG signature.
      for (size_t i = 0; i < len; ++i) g.bin[at + i] = static_cast<uint8_t>(0xA5 ^ i);
    }
    emit("broken-image-data.vrm", JoinGlb(g));
  }
}

// The avatar as other tools rig it: renamed bone nodes, an A-pose rest with turned bone axes, smaller and larger,
// and without the optional upper chest, eyes and fingers.
void WriteRigVariants(const fs::path& dir, std::vector<std::string>& written) {
  // Built once and copied for each variant, so the variants differ from each other by their rig
  // changes alone. Small textures without noise keep the files small.
  const Avatar base = Tessaline(1.0f, 64, false);
  auto emit = [&](const std::string& name, const std::string& title, const Avatar& a) {
    MetaDef meta;
    meta.title = title;
    WriteFile(dir / name, WriteVrm(a, meta, EncodeAll(a)));
    written.push_back(name);
  };
  Avatar renamed = base;
  RenameBones(renamed);
  emit("rig-renamed.vrm", "Tessaline (renamed bones)", renamed);
  Avatar apose = base;
  // Combines both changes: this variant has the lowered arms and turned axes as well as the
  // renamed nodes.
  PoseArmsDownWithTurnedAxes(apose, 40.0f);
  RenameBones(apose);
  emit("rig-apose.vrm", "Tessaline (A-pose)", apose);
  Avatar small = base;
  Scale(small, 0.8f);
  emit("rig-small.vrm", "Tessaline (0.8)", small);
  Avatar large = base;
  Scale(large, 1.25f);
  emit("rig-large.vrm", "Tessaline (1.25)", large);
  Avatar sparse = base;
  // The numbers are values of the humanoid bone enum: 54 is the upper chest, 21 and 22 are the
  // eyes, and 24 to 53 are the thirty finger bones. 23 lies between the two ranges and is not
  // dropped.
  RemoveBones(sparse, [](int h) { return h == 54 || h == 21 || h == 22 || (h >= 24 && h <= 53); });
  emit("rig-sparse.vrm", "Tessaline (no upper chest, eyes, fingers)", sparse);
}

// The plain glTF prop and its broken forms: the same refusals as for a VRM, without the VRM extension.
void WritePropVariants(const fs::path& dir, std::vector<std::string>& written) {
  const std::vector<uint8_t> good = WritePropGlb();
  auto emit = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteFile(dir / name, bytes);
    written.push_back(name);
  };
  // The intact prop goes into the same folder and list, so tests have a file that should load
  // beside the ones that should not.
  emit("prop.glb", good);
  {
    Glb g = SplitGlb(good);
    g.json["images"][0] = {{"uri", "textures/wood.png"}, {"mimeType", "image/png"}, {"name", "wood"}};
    emit("prop-external-image.glb", JoinGlb(g));
  }
  {
    Glb g = SplitGlb(good);
    const int pos = g.json["meshes"][0]["primitives"][0]["attributes"]["POSITION"];
    // As with the avatar, the count grows and the buffer view does not.
    g.json["accessors"][pos]["count"] = g.json["accessors"][pos]["count"].get<int>() * 4;
    emit("prop-accessor-range.glb", JoinGlb(g));
  }
}

// Returns 2 for a wrong command line, which main passes on as the exit code; failures while
// writing give 1.
int Usage() {
  std::cerr << "usage: avatar-gen [--assets DIR] [--models DIR] [--heavy FILE] [--seeds DIR]\n"
               "                  [--preview FILE.png [--view full|bust|face] [--expression NAME] [--size N]]\n";
  return 2;
}

}  // namespace

// The output options are independent and can be combined in one run; the blocks below handle those
// that were given, one after another. The view, expression and size options matter to the preview
// alone and do not count as an output.
int main(int argc, char** argv) {
  std::string assets, models, heavy, seeds, preview, view = "full", expression;
  int size = 512;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves the loop's index on, so the value is not read again as an option.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--assets")
      assets = next();
    else if (arg == "--models")
      models = next();
    else if (arg == "--heavy")
      heavy = next();
    else if (arg == "--seeds")
      seeds = next();
    else if (arg == "--preview")
      preview = next();
    else if (arg == "--view")
      view = next();
    else if (arg == "--expression")
      expression = next();
    else if (arg == "--size")
      size = std::stoi(next());
    else
      return Usage();
  }
  if (assets.empty() && models.empty() && heavy.empty() && seeds.empty() && preview.empty()) return Usage();
  try {
    if (!assets.empty()) {
      const Avatar a = Tessaline(1.0f, 256, false);
      WriteFile(fs::path(assets) / "Tessaline.vrm", WriteVrm(a, MetaDef{}, EncodeAll(a)));
      // The model the shipped worlds' QR code names; the simulated world serves it.
      WriteFile(fs::path(assets) / "worlds" / "sample-prop.glb", WritePropGlb());
    }
    if (!preview.empty()) {
      const Avatar a = Tessaline(1.0f, 256, false);
      // Any name other than "face" or "bust" shows the full figure.
      const PreviewView v = view == "face" ? PreviewView::Face : view == "bust" ? PreviewView::Bust : PreviewView::Full;
      WriteFile(preview, EncodePng(RenderPreview(a, size, size, v, expression)));
    }
    if (!models.empty()) {
      // Filled by the four writers in turn and so in a fixed order, which the manifest keeps, one
      // name per line.
      std::vector<std::string> written;
      WriteTermVariants(models, written);
      WriteBrokenVariants(models, written);
      WritePropVariants(models, written);
      WriteRigVariants(models, written);
      std::string list;
      for (const auto& w : written) list += w + "\n";
      // Written last: the build uses it as the stamp of the whole set.
      WriteFile(fs::path(models) / "manifest.txt", std::vector<uint8_t>(list.begin(), list.end()));
    }
    if (!heavy.empty()) {
      // Finer geometry and large textures make this the heavy model. Noise matters for its size
      // too, since grainy pictures compress far less well as PNG than flat ones.
      const Avatar a = Tessaline(5.0f, 2048, true);
      MetaDef meta;
      meta.title = "Tessaline (heavy)";
      WriteFile(heavy, WriteVrm(a, meta, EncodeAll(a)));
    }
    if (!seeds.empty()) {
      // Small fuzz seeds: a valid model, a glTF text form of it, a plain glTF prop, and three broken ones.
      const std::vector<uint8_t> good = SimpleVrm(MetaDef{});
      WriteFile(fs::path(seeds) / "simple.vrm", good);
      WriteFile(fs::path(seeds) / "prop.glb", WritePropGlb());
      Glb g = SplitGlb(good);
      std::string b64;
      {
        static const char* tbl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const auto& d = g.bin;
        // Base64 turns three bytes into four characters of six bits. At the end, missing bytes
        // count as zero and their characters become '=': a single last byte of 0xFF gives "/w==".
        for (size_t i = 0; i < d.size(); i += 3) {
          const uint32_t v =
              (d[i] << 16) | ((i + 1 < d.size() ? d[i + 1] : 0) << 8) | (i + 2 < d.size() ? d[i + 2] : 0);
          b64 += tbl[(v >> 18) & 63];
          b64 += tbl[(v >> 12) & 63];
          b64 += i + 1 < d.size() ? tbl[(v >> 6) & 63] : '=';
          b64 += i + 2 < d.size() ? tbl[v & 63] : '=';
        }
      }
      // A text glTF has no binary chunk, so the data goes into the buffer's uri and the seed
      // remains a single file.
      g.json["buffers"][0]["uri"] = "data:application/octet-stream;base64," + b64;
      const std::string text = g.json.dump();
      WriteFile(fs::path(seeds) / "simple.gltf", std::vector<uint8_t>(text.begin(), text.end()));
      std::vector<std::string> ignored;
      // WriteBrokenVariants can only write its full set, so that goes to a folder of its own,
      // three files are moved out and the rest is deleted. The folder lies inside the seeds
      // folder, which keeps the renames on one file system.
      fs::path tmp = fs::path(seeds) / ".broken";
      WriteBrokenVariants(tmp, ignored);
      for (const char* n : {"broken-accessor-range.vrm", "broken-index-range.vrm", "broken-bin-chunk-length.vrm"})
        fs::rename(tmp / n, fs::path(seeds) / n);
      fs::remove_all(tmp);
    }
  } catch (const std::exception& e) {
    std::cerr << "avatar-gen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
