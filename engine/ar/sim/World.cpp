/*
 * Turns the JSON text of a world into a checked World value, and later samples its timed keys.
 * LoadWorldFile hands the file's text and folder to ParseWorld, which walks the tree through
 * Reader and throws WorldError at the first field it rejects, so a caller gets a complete World or
 * none. Surfaces are read before prints, because a print keeps the index of the surface it names.
 * The Sample functions at the end rely on a rule that parsing enforces: key times strictly
 * increase.
 */
#include "engine/ar/sim/World.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/ar/HumanSkeleton.h"
#include "engine/platform/JsonReader.h"

namespace engine::sim {
namespace {

using nlohmann::json;

// Reads one JSON object while remembering where it sits in the file, so every error names its field.
class Reader {
 public:
  Reader(const json& value, std::string path) : v_(value), path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  const json& value() const { return v_; }

  // Throws instead of returning, so code after a call may take the check as passed. An empty field
  // name blames the object itself; otherwise the message starts with a path such as
  // world.surfaces[2].size.
  [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
    throw WorldError(Field(field) + ": " + what);
  }
  std::string Field(const std::string& field) const { return field.empty() ? path_ : path_ + "." + field; }

  // A field set to null counts as absent, so it takes the fallback where there is one and fails as
  // "missing" where it is required.
  bool Has(const char* key) const { return v_.is_object() && v_.contains(key) && !v_.at(key).is_null(); }

  Reader Object(const char* key) const {
    if (!Has(key)) Fail(key, "missing");
    return ObjectAt(key);
  }
  // The key must be present: at() on a missing key throws the JSON library's own exception, not a
  // WorldError. Callers test Has first, or go through Object.
  Reader ObjectAt(const char* key) const {
    const json& j = v_.at(key);
    if (!j.is_object()) Fail(key, "expected an object");
    return Reader(j, Field(key));
  }

  // An absent optional array gives an empty list, so callers can loop without testing for it. A
  // required array may still be empty, which is why ParseWorld checks surfaces and waypoints for
  // that itself.
  std::vector<Reader> Array(const char* key, bool required) const {
    std::vector<Reader> out;
    if (!Has(key)) {
      if (required) Fail(key, "missing");
      return out;
    }
    const json& j = v_.at(key);
    if (!j.is_array()) Fail(key, "expected an array");
    for (size_t i = 0; i < j.size(); ++i) {
      std::string p = Field(key) + "[" + std::to_string(i) + "]";
      if (!j[i].is_object()) throw WorldError(p + ": expected an object");
      out.emplace_back(j[i], p);
    }
    return out;
  }

  // The fallback is returned without the range test; only values from the file go through it.
  float Number(const char* key, std::optional<float> fallback = std::nullopt) const {
    if (!Has(key)) {
      if (!fallback) Fail(key, "missing");
      return *fallback;
    }
    const json& j = v_.at(key);
    if (!j.is_number()) Fail(key, "expected a number");
    double d = j.get<double>();
    // Tested as a double, before the narrowing, so a huge value such as 1e300 is refused here and
    // never becomes a float infinity.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(key, "expected a finite number");
    return static_cast<float>(d);
  }
  // Tests the narrowed float, fallback included, so a value like 1e-60 that rounds to zero as a
  // float is refused too.
  float Positive(const char* key, std::optional<float> fallback = std::nullopt) const {
    float f = Number(key, fallback);
    if (!(f > 0.0f)) Fail(key, "expected a positive number");
    return f;
  }
  int Integer(const char* key, int lo, int hi, std::optional<int> fallback = std::nullopt) const {
    if (!Has(key)) {
      if (!fallback) Fail(key, "missing");
      return *fallback;
    }
    const json& j = v_.at(key);
    // The type is judged by how the number is written: 16 passes, 16.0 is a floating-point value
    // and fails.
    if (!j.is_number_integer() && !j.is_number_unsigned()) Fail(key, "expected an integer");
    // Unsigned values are capped at 2^62 before the conversion to signed, since a larger one could
    // turn negative and slip under the upper limit. The cap is still far above what an int limit
    // can hold, so the range test below refuses it.
    long long n = j.is_number_unsigned()
                      ? static_cast<long long>(std::min<unsigned long long>(j.get<unsigned long long>(), 1ull << 62))
                      : j.get<long long>();
    if (n < lo || n > hi) Fail(key, "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<int>(n);
  }
  bool Bool(const char* key, bool fallback) const {
    if (!Has(key)) return fallback;
    const json& j = v_.at(key);
    if (!j.is_boolean()) Fail(key, "expected true or false");
    return j.get<bool>();
  }
  // A present but empty string is accepted here; fields that need text test for it themselves.
  std::string String(const char* key, std::optional<std::string> fallback = std::nullopt) const {
    if (!Has(key)) {
      if (!fallback) Fail(key, "missing");
      return *fallback;
    }
    const json& j = v_.at(key);
    if (!j.is_string()) Fail(key, "expected a string");
    return j.get<std::string>();
  }
  // An array of exactly n finite numbers.
  std::vector<float> Numbers(const char* key, size_t n) const {
    if (!Has(key)) Fail(key, "missing");
    const json& j = v_.at(key);
    std::string err = "expected an array of " + std::to_string(n) + " numbers";
    // The exact length is what lets Vec2 and Vec3 index the result without a check of their own.
    if (!j.is_array() || j.size() != n) Fail(key, err);
    std::vector<float> out;
    for (const json& e : j) {
      if (!e.is_number()) Fail(key, err);
      double d = e.get<double>();
      if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(key, err);
      out.push_back(static_cast<float>(d));
    }
    return out;
  }
  glm::vec2 Vec2(const char* key) const {
    auto a = Numbers(key, 2);
    return {a[0], a[1]};
  }
  glm::vec3 Vec3(const char* key) const {
    auto a = Numbers(key, 3);
    return {a[0], a[1], a[2]};
  }

 private:
  // A reference, not a copy: the JSON root in ParseWorld has to outlive each Reader made from it,
  // including those returned by Object and Array.
  const json& v_;
  std::string path_;
};

// Euler angles in degrees, applied Z, then X, then Y.
glm::quat FromEuler(glm::vec3 deg) {
  glm::vec3 r = glm::radians(deg);
  glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // In a quaternion product the rightmost factor turns the vector first. Swapping factors would
  // change poses that use more than one angle.
  return glm::normalize(qy * qx * qz);
}

// Left-handed look rotation: +Z along forward, +Y as close to up as possible.
glm::quat LookAt(glm::vec3 from, glm::vec3 target) {
  glm::vec3 f = target - from;
  // With the target within 0.00001 metres there is no direction to normalise, so the rotation
  // stays the identity instead of becoming NaN.
  if (glm::dot(f, f) < 1e-10f) return glm::quat(1, 0, 0, 0);
  f = glm::normalize(f);
  glm::vec3 up(0, 1, 0);
  glm::vec3 r = glm::cross(up, f);
  // Looking straight up or down, forward is parallel to up and their cross product vanishes.
  // Taking -Z as up when looking up, and +Z when looking down, gives +X as the right axis in both
  // cases.
  if (glm::dot(r, r) < 1e-10f) r = glm::cross(glm::vec3(0, 0, f.y > 0 ? -1 : 1), f);
  r = glm::normalize(r);
  // Already of unit length, because f and r are perpendicular unit vectors. The columns r, u, f
  // then form a proper rotation, which quat_cast needs.
  glm::vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

// The position is read first because lookAt names a point in the world, not a direction, and the
// rotation depends on where it is seen from. With neither rotation nor lookAt the pose keeps its
// default rotation.
WorldPose ReadPose(const Reader& r, bool positionRequired) {
  WorldPose p;
  if (positionRequired || r.Has("position")) p.position = r.Vec3("position");
  if (r.Has("rotation") && r.Has("lookAt")) r.Fail("lookAt", "give either rotation or lookAt, not both");
  if (r.Has("rotation")) p.rotation = FromEuler(r.Vec3("rotation"));
  if (r.Has("lookAt")) p.rotation = LookAt(p.position, r.Vec3("lookAt"));
  return p;
}

glm::vec4 ReadColour(const Reader& r, const char* key, glm::vec4 fallback) {
  if (!r.Has(key)) return fallback;
  const json& j = r.value().at(key);
  const char* err = "expected \"#rrggbb\" or an array of 3 or 4 numbers from 0 to 1";
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    // Length and digits are checked before std::stoul, which would otherwise accept a sign or
    // leading spaces, stop early at a bad digit, or throw an exception that names no field.
    if (s.size() != 7 || s[0] != '#' ||
        !std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
      r.Fail(key, err);
    // For "#ff8000" the shifts give 255, 128 and 0, so the colour is (1, 0.502, 0) with alpha 1.
    unsigned v = static_cast<unsigned>(std::stoul(s.substr(1), nullptr, 16));
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1.0f};
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) r.Fail(key, err);
  // Starts at all ones so that an array of three numbers leaves alpha opaque.
  glm::vec4 c(1.0f);
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) r.Fail(key, err);
    double d = j[i].get<double>();
    if (!(d >= 0.0 && d <= 1.0)) r.Fail(key, err);
    c[static_cast<int>(i)] = static_cast<float>(d);
  }
  return c;
}

WorldOrientation ReadOrientation(const Reader& r, const char* key) {
  std::string s = r.String(key);
  if (s == "Portrait") return WorldOrientation::Portrait;
  if (s == "PortraitUpsideDown") return WorldOrientation::PortraitUpsideDown;
  if (s == "LandscapeLeft") return WorldOrientation::LandscapeLeft;
  if (s == "LandscapeRight") return WorldOrientation::LandscapeRight;
  // Fail does not return, so the function needs no value after it.
  r.Fail(key, "expected Portrait, PortraitUpsideDown, LandscapeLeft or LandscapeRight");
}

// Equal times are refused as well as falling ones, because SampleKeys divides by the gap between
// neighbouring keys. Times 0, 2, 2 fail at entry [2]. Empty and one-entry lists pass, and the
// first time may be negative.
template <class T>
void RequireIncreasingTimes(const std::vector<T>& keys, const Reader& r, const char* key) {
  for (size_t i = 1; i < keys.size(); ++i)
    if (!(keys[i].time > keys[i - 1].time))
      throw WorldError(r.Field(key) + "[" + std::to_string(i) + "].time: expected a time after the previous entry's");
}

// Overwrites only what the file gives; absent sections leave the values already in d.
void ReadDevice(const Reader& r, WorldDevice& d) {
  if (r.Has("screen")) {
    Reader s = r.ObjectAt("screen");
    d.screenSize = {s.Integer("width", 16, 16384), s.Integer("height", 16, 16384)};
    d.dpi = s.Number("dpi", 0.0f);
    if (d.dpi < 0.0f) s.Fail("dpi", "expected a number of 0 or more");
  }
  for (const Reader& k : r.Array("orientation", false)) {
    d.orientation.push_back({k.Number("time"), ReadOrientation(k, "orientation")});
  }
  RequireIncreasingTimes(d.orientation, r, "orientation");
  if (r.Has("camera")) {
    Reader c = r.ObjectAt("camera");
    WorldCamera& cam = d.camera;
    if (c.Has("imageSize")) {
      glm::vec2 s = c.Vec2("imageSize");
      // Whole numbers are demanded because Vec2 yields floats, and the conversion to ivec2 below
      // would silently cut off a fraction.
      if (s.x < 16 || s.y < 16 || s.x > 8192 || s.y > 8192 || s.x != std::floor(s.x) || s.y != std::floor(s.y))
        c.Fail("imageSize", "expected two whole numbers from 16 to 8192");
      cam.imageSize = glm::ivec2(s);
    }
    // Default intrinsics: a 60-degree horizontal field of view, centred.
    float f = 0.5f * cam.imageSize.x / std::tan(glm::radians(30.0f));
    // Derived from the image size, so it must follow the reading of imageSize. A width of 1920
    // gives 960 / tan(30°), about 1663 pixels, for both axes.
    cam.focalLength = {f, f};
    cam.principalPoint = glm::vec2(cam.imageSize) * 0.5f;
    if (c.Has("horizontalFov")) {
      float fov = c.Number("horizontalFov");
      if (!(fov >= 10.0f && fov <= 170.0f)) c.Fail("horizontalFov", "expected degrees from 10 to 170");
      // Half the width over the tangent of half the angle: 90 degrees at 1920 pixels gives 960. A
      // focalLength in the file is read after this and wins over horizontalFov.
      f = 0.5f * cam.imageSize.x / std::tan(glm::radians(fov * 0.5f));
      cam.focalLength = {f, f};
    }
    if (c.Has("focalLength")) {
      cam.focalLength = c.Vec2("focalLength");
      if (!(cam.focalLength.x > 1.0f && cam.focalLength.y > 1.0f))
        c.Fail("focalLength", "expected two numbers above 1");
    }
    if (c.Has("principalPoint")) cam.principalPoint = c.Vec2("principalPoint");
    cam.nearClip = c.Positive("near", cam.nearClip);
    cam.farClip = c.Positive("far", cam.farClip);
    // Compares the final values, defaults included, so giving only a near distance beyond the
    // default far one fails too.
    if (!(cam.farClip > cam.nearClip)) c.Fail("far", "expected a distance beyond near");
  }
  if (r.Has("features")) {
    Reader f = r.ObjectAt("features");
    WorldFeatures& ft = d.features;
    ft.planeDetection = f.Bool("planeDetection", ft.planeDetection);
    ft.imageTracking = f.Bool("imageTracking", ft.imageTracking);
    ft.environmentDepth = f.Bool("environmentDepth", ft.environmentDepth);
    ft.peopleOcclusion = f.Bool("peopleOcclusion", ft.peopleOcclusion);
    ft.meshing = f.Bool("meshing", ft.meshing);
    ft.bodyTracking3D = f.Bool("bodyTracking3D", ft.bodyTracking3D);
    ft.autoFocus = f.Bool("autoFocus", ft.autoFocus);
  }
}

}  // namespace

// Returns the index of the surface with exactly this name, or -1. ParseWorld uses it both to
// refuse duplicate names and to resolve the surface a print lies on.
int World::FindSurface(std::string_view n) const {
  for (size_t i = 0; i < surfaces.size(); ++i)
    if (surfaces[i].name == n) return static_cast<int>(i);
  return -1;
}

// A print's position is in its surface's own X and Z axes, with local Y as the normal. On an
// unrotated surface at (0, 1, 0), position (0.2, 0.3) lands at (0.2, 1, 0.3). An index outside the
// list makes at() throw.
WorldPose World::PrintPose(const WorldPrint& p) const {
  const WorldSurface& s = surfaces.at(static_cast<size_t>(p.surface));
  WorldPose out;
  out.position = s.pose.position + s.pose.rotation * glm::vec3(p.position.x, 0.0f, p.position.y);
  // The print turns about the surface's normal first and the surface's rotation follows; the other
  // order would turn it about the world's Y axis and tilt it out of a wall.
  out.rotation = glm::normalize(s.pose.rotation * glm::angleAxis(glm::radians(p.rotation), glm::vec3(0, 1, 0)));
  return out;
}

namespace {

// Only names under the reserved .test domain: the app trusts the world's certificate for them alone.
WorldHostedFile ReadHostedFile(const Reader& h, const std::vector<WorldHostedFile>& earlier) {
  WorldHostedFile f;
  f.url = h.String("url");
  const std::string_view scheme = "https://";
  const size_t hostEnd = f.url.find('/', scheme.size());
  if (!f.url.starts_with(scheme) || hostEnd == std::string::npos) h.Fail("url", "expected https://NAME.test/PATH");
  f.host = f.url.substr(scheme.size(), hostEnd - scheme.size());
  f.path = f.url.substr(hostEnd);
  // The length test asks for something before ".test", which is five characters by itself.
  bool ok = f.host.size() > 5 && f.host.ends_with(".test") && f.host.front() != '.';
  // A colon is not among the allowed characters, which is how a port gets refused.
  for (char c : f.host) ok = ok && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.');
  if (!ok) h.Fail("url", "expected a lower-case host under .test without a port, e.g. https://models.test/a.glb");
  if (f.path.find_first_of("?#") != std::string::npos) h.Fail("url", "expected no query or fragment");
  for (const WorldHostedFile& e : earlier)
    if (e.url == f.url) h.Fail("url", "another hosted file has the URL \"" + f.url + "\"");
  f.file = h.String("file");
  if (f.file.empty()) h.Fail("file", "expected a file name");
  f.status = h.Integer("status", 200, 599, 200);
  f.contentType = h.String("contentType", f.contentType);
  if (f.contentType.find_first_of("\r\n") != std::string::npos) h.Fail("contentType", "expected one line");
  f.delaySeconds = h.Number("delaySeconds", 0.0f);
  if (!(f.delaySeconds >= 0.0f && f.delaySeconds <= 600.0f)) h.Fail("delaySeconds", "expected 0 to 600 seconds");
  // 0 is an accepted value here, distinct from leaving the field out, which keeps the member's
  // default.
  if (h.Has("truncateBytes")) f.truncateBytes = h.Integer("truncateBytes", 0, 1 << 30);
  return f;
}

}  // namespace

World ParseWorld(std::string_view text, std::string baseDirectory) {
  bool tooDeep = false;
  json root = JsonReader::TryParse(text, &tooDeep);
  // Tested before the general syntax error so that excessive nesting gets its own message.
  if (tooDeep) throw WorldError("world: " + JsonReader::TooDeepMessage());
  if (root.is_discarded()) throw WorldError("world: not valid JSON");
  if (!root.is_object()) throw WorldError("world: expected an object");
  Reader r(root, "world");
  World w;
  w.baseDirectory = std::move(baseDirectory);
  w.name = r.String("name", std::string("world"));

  for (const Reader& s : r.Array("surfaces", true)) {
    WorldSurface surf;
    surf.name = s.String("name");
    // Runs before the new surface is added, so it cannot match itself.
    if (w.FindSurface(surf.name) >= 0) s.Fail("name", "another surface has the name \"" + surf.name + "\"");
    surf.kind = s.String("kind", std::string());
    surf.size = s.Vec2("size");
    if (!(surf.size.x > 0.0f && surf.size.y > 0.0f && surf.size.x <= 1000.0f && surf.size.y <= 1000.0f))
      s.Fail("size", "expected two sizes above 0 and up to 1000 metres");
    surf.pose = ReadPose(s, true);
    surf.colour = ReadColour(s, "colour", surf.colour);
    surf.texture = s.String("texture", std::string());
    surf.detectable = s.Bool("detectable", true);
    w.surfaces.push_back(std::move(surf));
  }
  if (w.surfaces.empty()) r.Fail("surfaces", "expected at least one surface");

  for (const Reader& p : r.Array("prints", false)) {
    WorldPrint print;
    print.name = p.String("name");
    std::string kind = p.String("kind");
    std::string surf = p.String("surface");
    // The name is resolved to an index once, here. The surfaces must therefore keep their order
    // afterwards, or prints would move to other surfaces.
    print.surface = w.FindSurface(surf);
    if (print.surface < 0) p.Fail("surface", "no surface is named \"" + surf + "\"");
    if (p.Has("position")) print.position = p.Vec2("position");
    print.rotation = p.Number("rotation", 0.0f);
    print.width = p.Positive("width");
    if (print.width > 100.0f) p.Fail("width", "expected at most 100 metres");
    if (kind == "qr") {
      print.kind = PrintKind::QRCode;
      print.text = p.String("text");
      if (print.text.empty() || print.text.size() > 2953) p.Fail("text", "expected 1 to 2953 characters");
      print.margin = p.Integer("margin", 0, 16, 4);
      // A QR code is square: a height in the file is not read for this kind.
      print.height = print.width;
    } else if (kind == "picture") {
      print.kind = PrintKind::Picture;
      print.file = p.String("file");
      print.height = p.Positive("height", print.width);
      if (print.height > 100.0f) p.Fail("height", "expected at most 100 metres");
    } else {
      p.Fail("kind", "expected \"qr\" or \"picture\"");
    }
    w.prints.push_back(std::move(print));
  }

  // Each entry is checked against those already added, since the call finishes before push_back
  // changes the list.
  for (const Reader& h : r.Array("hostedFiles", false)) w.hostedFiles.push_back(ReadHostedFile(h, w.hostedFiles));

  if (r.Has("person")) {
    Reader p = r.ObjectAt("person");
    WorldPerson person;
    person.height = p.Positive("height", person.height);
    if (person.height > 3.0f) p.Fail("height", "expected at most 3 metres");
    // Required even when "poses" is given, although SamplePersonRoot then uses the timed poses
    // alone.
    person.pose = ReadPose(p, true);
    person.motion = p.String("motion", std::string());
    person.loop = p.Bool("loop", true);
    for (const Reader& k : p.Array("poses", false)) person.poses.push_back({k.Number("time"), ReadPose(k, true)});
    RequireIncreasingTimes(person.poses, p, "poses");
    if (p.Has("pose")) {
      Reader pose = p.ObjectAt("pose");
      // Joints the file does not name keep the identity rotation.
      person.jointRotations.assign(kHumanJointCount, glm::quat(1, 0, 0, 0));
      // Goes through the keys of the file rather than the joints of the skeleton, so a misspelt
      // joint name is an error. Unknown keys in other objects are ignored.
      for (auto it = pose.value().begin(); it != pose.value().end(); ++it) {
        int joint = HumanJointIndex(it.key());
        if (joint < 0) pose.Fail(it.key(), "no joint of the body skeleton has this name");
        glm::vec3 e = pose.Vec3(it.key().c_str());
        person.jointRotations[static_cast<size_t>(joint)] = FromEuler(e);
      }
    }
    w.person = std::move(person);
  }

  if (r.Has("device")) ReadDevice(r.ObjectAt("device"), w.device);

  // This required camera describes how the device moves; the camera inside "device" holds the
  // image size and lens values.
  Reader c = r.Object("camera");
  std::string mode = c.String("mode", std::string("path"));
  if (mode == "path") {
    w.cameraPath.mode = CameraPathMode::Waypoints;
  } else if (mode == "interactive") {
    w.cameraPath.mode = CameraPathMode::Interactive;
  } else {
    c.Fail("mode", "expected \"path\" or \"interactive\"");
  }
  w.cameraPath.loop = c.Bool("loop", false);
  // Needed in interactive mode too: the mode does not change what is required here.
  for (const Reader& k : c.Array("waypoints", true))
    w.cameraPath.waypoints.push_back({k.Number("time"), ReadPose(k, true)});
  if (w.cameraPath.waypoints.empty()) c.Fail("waypoints", "expected at least one waypoint");
  RequireIncreasingTimes(w.cameraPath.waypoints, c, "waypoints");

  if (r.Has("tracking")) {
    Reader t = r.ObjectAt("tracking");
    WorldTracking& tr = w.tracking;
    // Each tracking field falls back to the value already in the struct, so a file can change one
    // setting alone.
    tr.planeCellSize = t.Positive("planeCellSize", tr.planeCellSize);
    if (tr.planeCellSize < 0.01f) t.Fail("planeCellSize", "expected at least 0.01 metres");
    tr.cellSeenSeconds = t.Number("cellSeenSeconds", tr.cellSeenSeconds);
    tr.planeDelaySeconds = t.Number("planeDelaySeconds", tr.planeDelaySeconds);
    if (tr.cellSeenSeconds < 0.0f) t.Fail("cellSeenSeconds", "expected 0 or more seconds");
    if (tr.planeDelaySeconds < 0.0f) t.Fail("planeDelaySeconds", "expected 0 or more seconds");
    tr.planeMinCells = t.Integer("planeMinCells", 1, 1000000, tr.planeMinCells);
    tr.maxDistance = t.Positive("maxDistance", tr.maxDistance);
    tr.imageMinScreenFraction = t.Number("imageMinScreenFraction", tr.imageMinScreenFraction);
    if (!(tr.imageMinScreenFraction >= 0.0f && tr.imageMinScreenFraction <= 1.0f))
      t.Fail("imageMinScreenFraction", "expected a number from 0 to 1");
  }
  return w;
}

World LoadWorldFile(const std::string& path) {
  // Binary mode passes the bytes to the parser without newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw WorldError("world: cannot read \"" + path + "\"");
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string dir;
  auto slash = path.find_last_of('/');
  // The folder is kept in the world as baseDirectory: "assets/worlds/room.json" gives
  // "assets/worlds", and a bare "room.json" gives ".".
  dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  return ParseWorld(ss.str(), dir);
}

namespace {
// Finds the two keys around t and blends their poses. The list must not be empty, which both
// callers check, and its times must strictly increase.
template <class K, class F>
auto SampleKeys(const std::vector<K>& keys, float t, bool loop, F lerp) {
  // Times before the first key hold its pose, even when looping.
  if (keys.size() == 1 || t <= keys.front().time) return keys.front().pose;
  float t0 = keys.front().time, t1 = keys.back().time;
  // Wraps t into the span of the keys: with keys from 1 to 5, t = 11 becomes 1 + fmod(10, 4) = 3.
  // At t = 5 it is back at the first key, so a loop jumps unless the first and last poses agree.
  if (loop && t1 > t0) t = t0 + std::fmod(t - t0, t1 - t0);
  // Holds the last pose when not looping. It also catches a wrapped time rounded up to t1, for
  // which upper_bound would return end().
  if (t >= t1) return keys.back().pose;
  // Finds the first key later than t. As t is now at or after the first key and before the last,
  // the result is neither begin() nor end(), and the key before it exists. With keys at 0, 2 and
  // 6, t = 3 blends the last two at (3 - 2) / (6 - 2) = 0.25.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const K& k) { return v < k.time; });
  const K& b = *it;
  const K& a = *(it - 1);
  return lerp(a.pose, b.pose, (t - a.time) / (b.time - a.time));
}
// Positions move in a straight line and rotations along the shorter arc; normalising removes the
// rounding error of the blend.
WorldPose LerpPose(const WorldPose& a, const WorldPose& b, float u) {
  return {glm::mix(a.position, b.position, u), glm::normalize(glm::slerp(a.rotation, b.rotation, u))};
}
}  // namespace

// An empty path gives the default pose. The path's mode is not looked at, so the caller decides
// whether an interactive camera uses the result.
WorldPose SampleCameraPath(const WorldCameraPath& path, float t) {
  if (path.waypoints.empty()) return {};
  return SampleKeys(path.waypoints, t, path.loop, LerpPose);
}

// Timed poses replace the person's fixed pose entirely; they are not offsets from it.
WorldPose SamplePersonRoot(const WorldPerson& person, float t) {
  if (person.poses.empty()) return person.pose;
  return SampleKeys(person.poses, t, person.loop, LerpPose);
}

// Orientation switches in steps, without blending: the last entry at or before t holds, and
// Portrait applies before the first. With LandscapeLeft at 2 and LandscapeRight at 5, t = 1 gives
// Portrait and t = 2 gives LandscapeLeft. Stopping at the first later entry relies on the
// increasing times.
WorldOrientation SampleOrientation(const WorldDevice& device, float t) {
  WorldOrientation o = WorldOrientation::Portrait;
  for (const auto& k : device.orientation) {
    if (k.time > t) break;
    o = k.orientation;
  }
  return o;
}

}  // namespace engine::sim
