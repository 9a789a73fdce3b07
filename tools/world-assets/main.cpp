// Draws the picture marker of the default room: a busy, asymmetric, high-contrast picture, so that image
// tracking has plenty to match and a turned or mirrored copy does not match. Deterministic: the same bytes
// on every build.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rng {
  uint32_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  float Unit() { return static_cast<float>(Next() & 0xffffff) / static_cast<float>(0x1000000); }
  int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo)); }
};

struct Canvas {
  int w, h;
  std::vector<uint8_t> px;  // RGB, row 0 at the top
  Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 3) {}
  void Put(int x, int y, const uint8_t c[3]) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
  }
  void Rect(int x0, int y0, int x1, int y1, const uint8_t c[3]) {
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) Put(x, y, c);
  }
  void Disc(float cx, float cy, float r, const uint8_t c[3], float hole = 0.0f) {
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
      for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
        float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        if (d <= r && d >= hole) Put(x, y, c);
      }
  }
  void Triangle(float ax, float ay, float bx, float by, float cx, float cy, const uint8_t c[3]) {
    int x0 = static_cast<int>(std::min({ax, bx, cx})), x1 = static_cast<int>(std::max({ax, bx, cx}));
    int y0 = static_cast<int>(std::min({ay, by, cy})), y1 = static_cast<int>(std::max({ay, by, cy}));
    auto edge = [](float px, float py, float qx, float qy, float x, float y) {
      return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        float fx = x + 0.5f, fy = y + 0.5f;
        float e0 = edge(ax, ay, bx, by, fx, fy), e1 = edge(bx, by, cx, cy, fx, fy), e2 = edge(cx, cy, ax, ay, fx, fy);
        if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) Put(x, y, c);
      }
  }
};

void RandomColour(Rng& r, uint8_t c[3]) {
  // Either dark or light, so neighbouring shapes differ in grey as well as in colour.
  bool dark = r.Next() & 1;
  for (int i = 0; i < 3; ++i) c[i] = static_cast<uint8_t>(dark ? r.Range(0, 90) : r.Range(160, 256));
}

// A one-second walking cycle in place for the person world: the common BVH joint names, offsets in centimetres
// matching the simulated body's rest pose (arms hanging), so its angles are the body's local rotations. The root
// only bobs; the world's timed poses carry the person across the room.
bool WriteWalk(const std::filesystem::path& path) {
  struct J {
    const char* name;
    int depth;
    float x, y, z;
    bool end;
  };
  // Depth-first, with the nesting depth of each entry; end sites close a chain.
  const J joints[] = {
      {"Hips", 0, 0, 0, 0, false},
      {"Spine", 1, 0, 5, 0, false},
      {"Chest", 2, 0, 19.5f, 0, false},
      {"Neck", 3, 0, 23.5f, 0, false},
      {"Head", 4, 0, 15, 0, false},
      {"", 5, 0, 20, 0, true},
      {"LeftShoulder", 3, -4, 20.5f, 0, false},
      {"LeftArm", 4, -14, 0, 0, false},
      {"LeftForeArm", 5, -2, -28, 0, false},
      {"LeftHand", 6, -2, -26, 0, false},
      {"", 7, -0.5f, -10, 0, true},
      {"RightShoulder", 3, 4, 20.5f, 0, false},
      {"RightArm", 4, 14, 0, 0, false},
      {"RightForeArm", 5, 2, -28, 0, false},
      {"RightHand", 6, 2, -26, 0, false},
      {"", 7, 0.5f, -10, 0, true},
      {"LeftUpLeg", 1, -9, -5, 0, false},
      {"LeftLeg", 2, 0, -40, 1, false},
      {"LeftFoot", 3, 0, -42, -1, false},
      {"", 4, 0, -6, 13, true},
      {"RightUpLeg", 1, 9, -5, 0, false},
      {"RightLeg", 2, 0, -40, 1, false},
      {"RightFoot", 3, 0, -42, -1, false},
      {"", 4, 0, -6, 13, true},
  };
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "HIERARCHY\n");
  int open = 0;
  auto indent = [&](int d) {
    for (int i = 0; i < d; ++i) std::fputs("  ", f);
  };
  std::vector<std::string> order;
  for (const J& j : joints) {
    while (open > j.depth) {
      --open;
      indent(open);
      std::fputs("}\n", f);
    }
    indent(j.depth);
    if (j.end)
      std::fputs("End Site\n", f);
    else
      std::fprintf(f, "%s %s\n", j.depth == 0 ? "ROOT" : "JOINT", j.name);
    indent(j.depth);
    std::fputs("{\n", f);
    indent(j.depth + 1);
    std::fprintf(f, "OFFSET %.2f %.2f %.2f\n", j.x, j.y, j.z);
    if (!j.end) {
      indent(j.depth + 1);
      std::fputs(j.depth == 0 ? "CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                              : "CHANNELS 3 Zrotation Xrotation Yrotation\n",
                 f);
      order.emplace_back(j.name);
    }
    open = j.depth + 1;
  }
  while (open > 0) {
    --open;
    indent(open);
    std::fputs("}\n", f);
  }
  const int frames = 30;
  std::fprintf(f, "MOTION\nFrames: %d\nFrame Time: %.6f\n", frames, 1.0 / frames);
  const float pi = 3.14159265f;
  for (int i = 0; i < frames; ++i) {
    const float ph = 2.0f * pi * static_cast<float>(i) / frames, s = std::sin(ph);
    // Angles in degrees, Z X Y per joint. Rotating about +X by a positive angle swings a hanging limb backward.
    auto zxy = [&](float z, float x, float y) { std::fprintf(f, " %.3f %.3f %.3f", z, x, y); };
    std::fprintf(f, "%.3f %.3f %.3f", 0.0f, 95.0f + 1.2f * std::cos(2.0f * ph), 0.0f);
    zxy(0, 0, 4.0f * s);  // hips turn with the stride
    for (const std::string& n : order) {
      if (n == "Hips") continue;
      if (n == "Spine" || n == "Chest")
        zxy(0, 2, -3.0f * s);
      else if (n == "Neck" || n == "Head")
        zxy(0, 0, -1.0f * s);
      else if (n == "LeftShoulder" || n == "RightShoulder")
        zxy(0, 0, 0);
      else if (n == "LeftArm")
        zxy(-6, 22.0f * s, 0);
      else if (n == "RightArm")
        zxy(6, -22.0f * s, 0);
      else if (n == "LeftForeArm")
        zxy(0, -12.0f - 10.0f * std::max(0.0f, -s), 0);
      else if (n == "RightForeArm")
        zxy(0, -12.0f - 10.0f * std::max(0.0f, s), 0);
      else if (n == "LeftUpLeg")
        zxy(0, -25.0f * s, 0);
      else if (n == "RightUpLeg")
        zxy(0, 25.0f * s, 0);
      else if (n == "LeftLeg")
        zxy(0, 5.0f + 35.0f * std::max(0.0f, std::sin(ph - 0.6f)), 0);
      else if (n == "RightLeg")
        zxy(0, 5.0f + 35.0f * std::max(0.0f, -std::sin(ph - 0.6f)), 0);
      else if (n == "LeftFoot")
        zxy(0, 5.0f * s, 0);
      else if (n == "RightFoot")
        zxy(0, -5.0f * s, 0);
      else
        zxy(0, 0, 0);
    }
    std::fputc('\n', f);
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: world-assets OUTPUT_FOLDER\n");
    return 2;
  }
  std::filesystem::path out(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(out, ec);

  // A4 landscape, as the room prints it (0.297 x 0.21 m).
  Canvas c(594, 420);
  Rng r{0x5eed1234u};
  // Background: a diagonal two-tone weave.
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      int band = ((x + 2 * y) / 37 + (x - y + 1000) / 53) & 1;
      uint8_t col[3] = {static_cast<uint8_t>(band ? 236 : 200), static_cast<uint8_t>(band ? 226 : 170),
                        static_cast<uint8_t>(band ? 190 : 120)};
      c.Put(x, y, col);
    }
  for (int i = 0; i < 70; ++i) {
    uint8_t col[3];
    RandomColour(r, col);
    int x = r.Range(0, c.w), y = r.Range(0, c.h), s = r.Range(8, 60);
    switch (r.Range(0, 4)) {
      case 0: c.Rect(x, y, x + s, y + r.Range(6, 40), col); break;
      case 1: c.Disc(static_cast<float>(x), static_cast<float>(y), s * 0.5f, col); break;
      case 2: c.Disc(static_cast<float>(x), static_cast<float>(y), s * 0.6f, col, s * 0.35f); break;
      default:
        c.Triangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + s),
                   static_cast<float>(y + r.Range(-30, 30)), static_cast<float>(x + r.Range(-20, 20)),
                   static_cast<float>(y + s), col);
    }
  }
  // A big dark arrow and a corner block: they make the picture plainly asymmetric.
  const uint8_t ink[3] = {24, 28, 40}, red[3] = {200, 30, 40}, white[3] = {250, 250, 250};
  c.Triangle(60, 330, 250, 210, 60, 90, ink);
  c.Rect(40, 180, 70, 240, ink);
  c.Rect(470, 20, 570, 120, red);
  c.Disc(520, 70, 28, white);
  // A frame, as printed markers usually have.
  c.Rect(0, 0, c.w, 10, ink);
  c.Rect(0, c.h - 10, c.w, c.h, ink);
  c.Rect(0, 0, 10, c.h, ink);
  c.Rect(c.w - 10, 0, c.w, c.h, ink);

  std::string path = (out / "pemvik_marker.png").string();
  if (!stbi_write_png(path.c_str(), c.w, c.h, 3, c.px.data(), c.w * 3)) {
    std::fprintf(stderr, "world-assets: cannot write %s\n", path.c_str());
    return 1;
  }
  if (!WriteWalk(out / "walk.bvh")) {
    std::fprintf(stderr, "world-assets: cannot write %s\n", (out / "walk.bvh").string().c_str());
    return 1;
  }
  return 0;
}
