/*
 * Turns a parsed World into data that can be queried, then answers ray, visibility and colour
 * queries on it. The constructor resolves and loads the files for surfaces, person and prints, and
 * encodes the QR codes, so a bad file or text fails there and not in a query. The cached inverses
 * and textures share their index with world_.surfaces, and prints_ shares its index with
 * world_.prints; these orders must stay in step. A typical query goes from Raycast to a
 * SurfaceHit, which Colour turns into the surface's colour with its prints on top.
 */
#include "engine/ar/sim/WorldScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <qrcodegen/qrcodegen.hpp>

#include "engine/anim/BvhImporter.h"
#include "engine/platform/Paths.h"
#include "engine/render/ImageCodec.h"

namespace engine::sim {

glm::vec4 WorldImage::Sample(glm::vec2 uv) const {
  if (width <= 0 || height <= 0) return glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
  // Clamping makes uv = 1 land on the last pixel instead of one past it: with width 4, floor(4.0)
  // becomes 3. Coordinates outside the picture repeat its edge.
  int x = std::clamp(static_cast<int>(std::floor(uv.x * width)), 0, width - 1);
  int y = std::clamp(static_cast<int>(std::floor(uv.y * height)), 0, height - 1);
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

std::shared_ptr<const WorldImage> LoadWorldImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = ImageCodec::Decode(bytes, 8192);
  if (!decoded || decoded->width <= 0 || decoded->height <= 0) return nullptr;
  auto img = std::make_shared<WorldImage>();
  img->width = decoded->width;
  img->height = decoded->height;
  img->rgba.resize(static_cast<size_t>(img->width) * img->height * 4);
  const int ch = decoded->channels;
  for (int y = 0; y < img->height; ++y) {
    // Decoded rows are bottom first; ours start at the top.
    const uint8_t* src = &decoded->pixels[static_cast<size_t>(img->height - 1 - y) * img->width * ch];
    uint8_t* dst = &img->rgba[static_cast<size_t>(y) * img->width * 4];
    for (int x = 0; x < img->width; ++x, src += ch, dst += 4) {
      // One channel is grey and two are grey with alpha, so grey is copied to all three colours;
      // without an alpha channel the pixel is opaque.
      dst[0] = src[0];
      dst[1] = ch >= 3 ? src[1] : src[0];
      dst[2] = ch >= 3 ? src[2] : src[0];
      dst[3] = ch == 4 ? src[3] : ch == 2 ? src[1] : 255;
    }
  }
  return img;
}

glm::vec2 PrintLayout::paperSize() const {
  if (modules <= 0) return size;
  // One module is size.x / modules wide and the margin lies on both sides. For 21 modules, 0.21 m
  // and margin 4, the quiet zone is 0.04 m and the paper 0.29 m wide.
  float quiet = size.x / modules * margin;
  return size + glm::vec2(2.0f * quiet);
}

std::string WorldScene::ResolveFile(const std::string& name) const {
  namespace fs = std::filesystem;
  // Passing ec keeps is_regular_file from throwing; a path that cannot be examined counts as not
  // found.
  std::error_code ec;
  fs::path p(name);
  if (p.is_absolute()) return fs::is_regular_file(p, ec) ? name : std::string();
  std::vector<fs::path> bases;
  // An empty base would make the lookup relative to the process's working directory, so it is left
  // out.
  if (!world_.baseDirectory.empty()) bases.emplace_back(world_.baseDirectory);
  bases.emplace_back(fs::path(Paths::assetsPath()) / "worlds");
  for (const fs::path& b : bases) {
    fs::path c = b / p;
    if (fs::is_regular_file(c, ec)) return c.string();
  }
  return {};
}

// world_ has to be filled before the body runs, since ResolveFile reads its baseDirectory. Every
// failure caught here becomes a WorldError that names the field by its index.
WorldScene::WorldScene(World world) : world_(std::move(world)) {
  auto load = [this](const std::string& file, const std::string& field) {
    std::string path = ResolveFile(file);
    auto img = path.empty() ? nullptr : LoadWorldImage(path);
    if (!img) throw WorldError(field + ": cannot read the picture \"" + file + "\"");
    return img;
  };
  for (size_t i = 0; i < world_.surfaces.size(); ++i) {
    const WorldSurface& s = world_.surfaces[i];
    inverse_.push_back(glm::inverse(s.pose.rotation));
    textures_.push_back(s.texture.empty() ? nullptr
                                          : load(s.texture, "world.surfaces[" + std::to_string(i) + "].texture"));
  }
  if (world_.person && !world_.person->motion.empty()) {
    const std::string& file = world_.person->motion;
    std::string path = ResolveFile(file);
    if (path.empty()) throw WorldError("world.person.motion: cannot read the motion file \"" + file + "\"");
    try {
      world_.person->motionData = std::make_shared<const BvhMotion>(LoadBvhFile(path));
    } catch (const BvhError& e) {
      throw WorldError("world.person.motion: " + std::string(e.what()));
    }
  }
  for (size_t i = 0; i < world_.prints.size(); ++i) {
    const WorldPrint& p = world_.prints[i];
    PrintLayout layout;
    layout.pose = world_.PrintPose(p);
    layout.size = {p.width, p.height};
    if (p.kind == PrintKind::QRCode) {
      std::optional<qrcodegen::QrCode> code;
      // LOW spends less room on error correction, so a text too long for MEDIUM may still fit.
      for (auto ecc : {qrcodegen::QrCode::Ecc::MEDIUM, qrcodegen::QrCode::Ecc::LOW}) {
        try {
          code.emplace(qrcodegen::QrCode::encodeText(p.text.c_str(), ecc));
          break;
        } catch (const std::exception&) {}
      }
      if (!code) throw WorldError("world.prints[" + std::to_string(i) + "].text: too long for a QR code");
      layout.modules = code->getSize();
      layout.margin = p.margin;
      layout.dark.resize(static_cast<size_t>(layout.modules * layout.modules));
      for (int y = 0; y < layout.modules; ++y)
        for (int x = 0; x < layout.modules; ++x)
          layout.dark[static_cast<size_t>(y * layout.modules + x)] = code->getModule(x, y) ? 1 : 0;
    } else {
      // modules stays 0 here, which is how the other methods tell a picture from a QR code.
      layout.picture = load(p.file, "world.prints[" + std::to_string(i) + "].file");
    }
    prints_.push_back(std::move(layout));
  }
}

// Solves the plane equation for t, then checks the hit in the surface's own axes. The sign of
// denom is not tested, so both faces can be hit. t is in metres only for a unit direction. The
// caller must fill in the surface index, which is left at -1.
std::optional<SurfaceHit> WorldScene::Intersect(const WorldSurface& s, const Ray& ray, float maxDistance) {
  glm::vec3 n = s.pose.rotation * glm::vec3(0, 1, 0);
  float denom = glm::dot(n, ray.direction);
  if (std::fabs(denom) < 1e-8f) return std::nullopt;
  float t = glm::dot(s.pose.position - ray.origin, n) / denom;
  // The negated comparison also rejects NaN, along with hits behind or at the origin.
  if (!(t > 1e-5f) || t > maxDistance) return std::nullopt;
  glm::vec3 p = ray.origin + ray.direction * t;
  glm::vec3 l = glm::inverse(s.pose.rotation) * (p - s.pose.position);
  if (std::fabs(l.x) > s.size.x * 0.5f || std::fabs(l.z) > s.size.y * 0.5f) return std::nullopt;
  return SurfaceHit{-1, t, p, {l.x, l.z}};
}

std::optional<SurfaceHit> WorldScene::Raycast(const Ray& ray, float maxDistance, int ignore) const {
  std::optional<SurfaceHit> best;
  for (size_t i = 0; i < world_.surfaces.size(); ++i) {
    if (static_cast<int>(i) == ignore) continue;
    const WorldSurface& s = world_.surfaces[i];
    // Inline of Intersect with the cached inverse rotation: this runs once per pixel.
    glm::vec3 n = s.pose.rotation * glm::vec3(0, 1, 0);
    float denom = glm::dot(n, ray.direction);
    if (std::fabs(denom) < 1e-8f) continue;
    float t = glm::dot(s.pose.position - ray.origin, n) / denom;
    // The limit shrinks to the best hit so far, so surface order does not matter except on a tie,
    // where the lower index stays.
    float limit = best ? best->distance : maxDistance;
    if (!(t > 1e-5f) || t >= limit) continue;
    glm::vec3 p = ray.origin + ray.direction * t;
    glm::vec3 l = inverse_[i] * (p - s.pose.position);
    if (std::fabs(l.x) > s.size.x * 0.5f || std::fabs(l.z) > s.size.y * 0.5f) continue;
    best = SurfaceHit{static_cast<int>(i), t, p, {l.x, l.z}};
  }
  return best;
}

bool WorldScene::Visible(glm::vec3 from, glm::vec3 point, int surface) const {
  glm::vec3 d = point - from;
  float len = glm::length(d);
  if (len < 1e-6f) return true;
  // The ray stops just short of the point, so a surface touching it there, such as a wall meeting
  // the floor, does not hide it. For a point 2 m away the limit is 1.9997 m.
  auto hit = Raycast({from, d / len}, len * (1.0f - 1e-4f) - 1e-4f, surface);
  return !hit.has_value();
}

float WorldScene::PrintGrey(int index, glm::vec2 uv) const {
  const PrintLayout& p = prints_[static_cast<size_t>(index)];
  if (p.modules == 0) {
    if (!p.picture) return 0.8f;
    glm::vec4 c = p.picture->Sample(uv);
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  }
  // floor, unlike a plain cast, sends a slightly negative uv to -1 and so to the quiet zone; a
  // cast would give 0 and smear the edge modules outwards.
  int m = static_cast<int>(std::floor(uv.x * p.modules));
  int r = static_cast<int>(std::floor(uv.y * p.modules));
  if (m < 0 || r < 0 || m >= p.modules || r >= p.modules) return 0.95f;  // quiet zone
  return p.dark[static_cast<size_t>(r * p.modules + m)] ? 0.05f : 0.95f;
}

// Needs a hit whose surface index is set, as Raycast returns it.
glm::vec3 WorldScene::Colour(const SurfaceHit& hit) const {
  const WorldSurface& surf = world_.surfaces[static_cast<size_t>(hit.surface)];
  glm::vec3 c = glm::vec3(surf.colour);
  // A texture replaces the colour.
  if (const auto& tex = textures_[static_cast<size_t>(hit.surface)])
    c = glm::vec3(tex->Sample({hit.local.x / surf.size.x + 0.5f, 0.5f - hit.local.y / surf.size.y}));
  for (size_t i = 0; i < prints_.size(); ++i) {
    const WorldPrint& wp = world_.prints[i];
    if (wp.surface != hit.surface) continue;
    const PrintLayout& p = prints_[i];
    glm::vec3 l = glm::inverse(p.pose.rotation) * (hit.point - p.pose.position);
    float mw = p.modules > 0 ? p.size.x / p.modules * p.margin : 0.0f;  // quiet zone in metres
    // The test is widened by the quiet zone but uv below is measured on the symbol alone, so
    // points in the margin fall outside [0,1] and PrintGrey returns paper white for them.
    if (std::fabs(l.x) > p.size.x * 0.5f + mw || std::fabs(l.z) > p.size.y * 0.5f + mw) continue;
    glm::vec2 uv(l.x / p.size.x + 0.5f, 0.5f - l.z / p.size.y);
    // No break here: going on through the list lets a later print overwrite an earlier one. The
    // picture's alpha is dropped, so transparent pixels still cover the surface.
    c = p.picture ? glm::vec3(p.picture->Sample(uv)) : glm::vec3(PrintGrey(static_cast<int>(i), uv));
  }
  return c;
}

}  // namespace engine::sim
