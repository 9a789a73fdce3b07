#include "engine/ar/sim/SimulatedPoseLandmarker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "engine/ar/ARPlatform.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/HumanSkeleton.h"
#include "engine/ar/sim/PersonMotion.h"

namespace engine::pose {
namespace {

// Where each of the 33 landmarks sits on the body skeleton: a joint and an offset in that joint's frame (metres
// for a 1.7 m person; the person's left is -X).
struct LandmarkSource {
  const char* joint;
  glm::vec3 offset;
};

const std::array<LandmarkSource, kPoseLandmarkCount>& Sources() {
  static const std::array<LandmarkSource, kPoseLandmarkCount> s = {{
      {"Nose", {0, 0, 0}},
      {"LeftEye", {0.012f, 0, 0}},
      {"LeftEye", {0, 0, 0}},
      {"LeftEye", {-0.012f, 0, 0}},
      {"RightEye", {-0.012f, 0, 0}},
      {"RightEye", {0, 0, 0}},
      {"RightEye", {0.012f, 0, 0}},
      {"Head", {-0.075f, 0.04f, 0}},
      {"Head", {0.075f, 0.04f, 0}},
      {"Head", {-0.025f, -0.02f, 0.09f}},
      {"Head", {0.025f, -0.02f, 0.09f}},
      {"LeftArm", {0, 0, 0}},
      {"RightArm", {0, 0, 0}},
      {"LeftForearm", {0, 0, 0}},
      {"RightForearm", {0, 0, 0}},
      {"LeftHand", {0, 0, 0}},
      {"RightHand", {0, 0, 0}},
      {"LeftHandPinky1", {0, 0, 0}},
      {"RightHandPinky1", {0, 0, 0}},
      {"LeftHandIndex1", {0, 0, 0}},
      {"RightHandIndex1", {0, 0, 0}},
      {"LeftHandThumb1", {0, 0, 0}},
      {"RightHandThumb1", {0, 0, 0}},
      {"LeftUpLeg", {0, 0, 0}},
      {"RightUpLeg", {0, 0, 0}},
      {"LeftLeg", {0, 0, 0}},
      {"RightLeg", {0, 0, 0}},
      {"LeftFoot", {0, 0, 0}},
      {"RightFoot", {0, 0, 0}},
      {"LeftFoot", {0, -0.06f, -0.05f}},
      {"RightFoot", {0, -0.06f, -0.05f}},
      {"LeftToesEnd", {0, 0, 0}},
      {"RightToesEnd", {0, 0, 0}},
  }};
  return s;
}

// The landmark of the other side of the body (Nose stays).
int Partner(int i) {
  if (i <= 0 || i >= kPoseLandmarkCount) return i;
  if (i <= 6) return i <= 3 ? i + 3 : i - 3;
  return (i % 2 == 1) ? i + 1 : i - 1;
}

constexpr int kLeftHip = 23, kRightHip = 24;
// The model needs this much of the body in the picture to find a person.
constexpr int kMinVisibleLandmarks = 8;
// Mean difference per channel (0..255) up to which the picture counts as the camera's.
constexpr float kMaxPictureDifference = 48.0f;

constexpr int kCellsX = 32, kCellsY = 24;
using CellMeans = std::array<glm::vec3, kCellsX * kCellsY>;

// Mean colour of each cell of a grid over the picture, row 0 at the top. Box means make two pictures of different
// size comparable without caring how either was resampled.
template <class PixelAt>
CellMeans MeanColours(int width, int height, PixelAt pixel) {
  CellMeans means{};
  const int step = std::max(1, std::min(width / (kCellsX * 8), height / (kCellsY * 8)));
  for (int cy = 0; cy < kCellsY; ++cy)
    for (int cx = 0; cx < kCellsX; ++cx) {
      const int x0 = cx * width / kCellsX, x1 = std::max(x0 + 1, (cx + 1) * width / kCellsX);
      const int y0 = cy * height / kCellsY, y1 = std::max(y0 + 1, (cy + 1) * height / kCellsY);
      glm::vec3 sum(0.0f);
      int n = 0;
      for (int y = y0; y < std::min(y1, height); y += step)
        for (int x = x0; x < std::min(x1, width); x += step, ++n) {
          const uint8_t* p = pixel(x, y);
          sum += glm::vec3(p[0], p[1], p[2]);
        }
      means[static_cast<size_t>(cy * kCellsX + cx)] = n ? sum / static_cast<float>(n) : glm::vec3(0.0f);
    }
  return means;
}

// Mean difference per channel between the model's picture and the sensor's turned by (fx, fy).
float Difference(const CellMeans& model, const CellMeans& sensor, bool fx, bool fy) {
  float sum = 0.0f;
  for (int cy = 0; cy < kCellsY; ++cy)
    for (int cx = 0; cx < kCellsX; ++cx) {
      const glm::vec3 d =
          model[static_cast<size_t>(cy * kCellsX + cx)] -
          sensor[static_cast<size_t>((fy ? kCellsY - 1 - cy : cy) * kCellsX + (fx ? kCellsX - 1 - cx : cx))];
      sum += std::abs(d.x) + std::abs(d.y) + std::abs(d.z);
    }
  return sum / (kCellsX * kCellsY * 3);
}

bool ReadBool(const CalculatorOpenContext& c, const char* tag, bool fallback, bool& out, Status& error) {
  out = fallback;
  auto it = c.sidePackets.find(tag);
  if (it == c.sidePackets.end()) return true;
  const bool* v = it->second.Get<bool>();
  if (!v) {
    error = {StatusCode::InvalidArgument, fmt::format("side packet {} is not a bool", tag)};
    return false;
  }
  out = *v;
  return true;
}

bool ReadInt(const CalculatorOpenContext& c, const char* tag, int fallback, int& out, Status& error) {
  out = fallback;
  auto it = c.sidePackets.find(tag);
  if (it == c.sidePackets.end()) return true;
  const int* v = it->second.Get<int>();
  if (!v) {
    error = {StatusCode::InvalidArgument, fmt::format("side packet {} is not an int", tag)};
    return false;
  }
  out = *v;
  return true;
}

// A point in picture axes (+y down) where it lands when the picture turns counterclockwise by quarter turns: a
// quarter turn brings the picture's right edge to its top.
glm::vec2 TurnCounterclockwise(glm::vec2 p, int quarterTurns) {
  for (int i = 0; i < quarterTurns; ++i) p = glm::vec2(p.y, -p.x);
  return p;
}

// The kind named on a model file's first line, or empty when it is no model of the simulated backend.
std::string ModelKind(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string header = std::string(kSimulatedModelHeader) + " ";
  if (line.rfind(header, 0) != 0) return {};
  return line.substr(header.size());
}

}  // namespace

std::optional<PoseLandmarks> EstimateSimulatedPose(sim::ARSimulator& device, const ImageFrame& frame,
                                                   PoseInputFlips flips, int rotationDegrees) {
  const auto& person = device.world().person;
  if (!person || !frame.IsConsistent()) return std::nullopt;
  std::shared_ptr<const sim::CameraImageFrame> cam = device.AcquireFrame();
  if (!cam || cam->width <= 0 || cam->height <= 0 ||
      cam->rgba.size() < static_cast<size_t>(cam->width) * static_cast<size_t>(cam->height) * 4)
    return std::nullopt;

  // How the picture relates to the sensor's: the model reads it as it is.
  const CellMeans model = MeanColours(frame.width(), frame.height(), [&](int x, int y) {
    return frame.PixelAt(flips.horizontal ? frame.width() - 1 - x : x, flips.vertical ? frame.height() - 1 - y : y);
  });
  const CellMeans sensor = MeanColours(cam->width, cam->height, [&](int x, int y) {
    return &cam->rgba[(static_cast<size_t>(y) * static_cast<size_t>(cam->width) + static_cast<size_t>(x)) * 4];
  });
  int best = -1;
  float bestDiff = kMaxPictureDifference;
  for (int c = 0; c < 4; ++c) {
    const float d = Difference(model, sensor, (c & 1) != 0, (c & 2) != 0);
    if (d < bestDiff) bestDiff = d, best = c;
  }
  if (best < 0) return std::nullopt;
  const bool fx = (best & 1) != 0, fy = (best & 2) != 0;
  const bool mirrored = fx != fy;

  const sim::SimCamera& camera = device.camera();
  const float t = static_cast<float>(device.timestamp());
  sim::WorldPose root;
  const std::vector<sim::HumanJointPose> joints = sim::PersonJoints(*person, t, &root);
  const float scale = person->height / 1.7f;
  const glm::quat toSensor = glm::inverse(camera.sensorRotation());
  const glm::vec3 eye = camera.viewer().position;
  const glm::vec2 imageSize(camera.sensor().imageSize);

  struct Seen {
    glm::vec3 sensor;  // +X image right, +Y image up, +Z forward
    glm::vec2 uv;      // sensor picture, normalised, row 0 at the top
    bool inPicture = false;
    bool hidden = false;
  };
  std::array<Seen, kPoseLandmarkCount> seen{};
  for (int i = 0; i < kPoseLandmarkCount; ++i) {
    const LandmarkSource& src = Sources()[static_cast<size_t>(i)];
    const int j = engine::HumanJointIndex(src.joint);
    const sim::HumanJointPose& jp = joints[static_cast<size_t>(j)];
    const glm::vec3 body = jp.bodyPosition + jp.bodyRotation * (src.offset * scale);
    const glm::vec3 world = root.position + root.rotation * body;
    Seen& s = seen[static_cast<size_t>(i)];
    s.sensor = toSensor * (world - eye);
    if (auto px = camera.ProjectToImage(world)) {
      s.uv = *px / imageSize;
      s.inPicture = s.uv.x >= 0 && s.uv.y >= 0 && s.uv.x <= 1 && s.uv.y <= 1 && s.sensor.z > camera.sensor().nearClip;
      if (s.inPicture && !cam->depth.empty()) {
        const int x = std::min(cam->width - 1, static_cast<int>(s.uv.x * static_cast<float>(cam->width)));
        const int y = std::min(cam->height - 1, static_cast<int>(s.uv.y * static_cast<float>(cam->height)));
        const float d = cam->depth[static_cast<size_t>(y) * static_cast<size_t>(cam->width) + static_cast<size_t>(x)];
        // Something clearly nearer than the body there: covered (the body's own surface lies a little nearer).
        s.hidden = d > 0 && d < s.sensor.z - 0.2f;
      }
    } else {
      s.uv = glm::vec2(-1);
    }
  }

  const glm::vec3 hips = 0.5f * (seen[kLeftHip].sensor + seen[kRightHip].sensor);
  const glm::vec2 hipsUv = 0.5f * (seen[kLeftHip].uv + seen[kRightHip].uv);
  if (hips.z <= camera.sensor().nearClip || hips.z > device.world().tracking.maxDistance || hipsUv.x < 0 ||
      hipsUv.y < 0 || hipsUv.x > 1 || hipsUv.y > 1)
    return std::nullopt;
  int visible = 0;
  for (const Seen& s : seen) visible += s.inPicture && !s.hidden;
  if (visible < kMinVisibleLandmarks) return std::nullopt;

  // The model reads the picture turned counterclockwise by the rotation, as the picture shows upright then.
  const int quarterTurns = ((rotationDegrees / 90) % 4 + 4) % 4;
  // Pixels per metre at the hips over the turned picture's width, to give the normalised depth about the scale of x.
  const float depthScale = quarterTurns % 2 == 0 ? camera.sensor().focalLength.x / imageSize.x / hips.z
                                                 : camera.sensor().focalLength.y / imageSize.y / hips.z;
  PoseLandmarks out;
  out.landmarks.landmark.resize(kPoseLandmarkCount);
  out.worldLandmarks.landmark.resize(kPoseLandmarkCount);
  for (int i = 0; i < kPoseLandmarkCount; ++i) {
    // In a mirrored picture the body looks like its own mirror image: its left side reads as the right one.
    const Seen& s = seen[static_cast<size_t>(mirrored ? Partner(i) : i)];
    const float visibility = !s.inPicture ? 0.02f : s.hidden ? 0.2f : 0.95f;
    const float presence = s.inPicture ? 0.98f : 0.05f;
    const glm::vec3 r = s.sensor - hips;
    // Axes of the picture as given (+y down), then turned.
    const glm::vec2 metres = TurnCounterclockwise(glm::vec2(fx ? -r.x : r.x, fy ? r.y : -r.y), quarterTurns);
    const glm::vec2 uv =
        TurnCounterclockwise(glm::vec2(fx ? 1 - s.uv.x : s.uv.x, fy ? 1 - s.uv.y : s.uv.y) - 0.5f, quarterTurns) + 0.5f;
    Landmark& w = out.worldLandmarks.landmark[static_cast<size_t>(i)];
    w.x = metres.x;
    w.y = metres.y;
    w.z = r.z;
    w.visibility = visibility;
    w.presence = presence;
    NormalizedLandmark& n = out.landmarks.landmark[static_cast<size_t>(i)];
    n.x = uv.x;
    n.y = uv.y;
    n.z = r.z * depthScale;
    n.visibility = visibility;
    n.presence = presence;
  }
  return out;
}

void SimulatedPoseLandmarker::Register() {
  RegisterCalculator("PoseLandmarker", [] { return std::make_unique<SimulatedPoseLandmarker>(); });
}

Status SimulatedPoseLandmarker::Open(const CalculatorOpenContext& context) {
  Status error;
  bool unused = false;
  int complexity = 1, outputRotation = 0;
  if (!ReadBool(context, "INPUT_HORIZONTALLY_FLIPPED", false, flips_.horizontal, error) ||
      !ReadBool(context, "INPUT_VERTICALLY_FLIPPED", false, flips_.vertical, error) ||
      !ReadBool(context, "OUTPUT_HORIZONTALLY_FLIPPED", false, outputFlipX_, error) ||
      !ReadBool(context, "OUTPUT_VERTICALLY_FLIPPED", false, outputFlipY_, error) ||
      !ReadBool(context, "SMOOTH_LANDMARKS", true, unused, error) ||
      !ReadBool(context, "ENABLE_SEGMENTATION", false, unused, error) ||
      !ReadBool(context, "SMOOTH_SEGMENTATION", true, unused, error) ||
      !ReadInt(context, "MODEL_COMPLEXITY", 1, complexity, error) ||
      !ReadInt(context, "OUTPUT_ROTATION", 0, outputRotation, error))
    return error;
  if (complexity < 0 || complexity > 2)
    return {StatusCode::InvalidArgument, fmt::format("model complexity {} is not 0, 1 or 2", complexity)};
  if (outputRotation % 90 != 0)
    return {StatusCode::InvalidArgument, fmt::format("output rotation {} is not a multiple of 90", outputRotation)};
  bool detection = false, landmark = false;
  for (const std::string& path : context.modelPaths) {
    const std::string kind = ModelKind(path);
    if (kind == "detection")
      detection = true;
    else if (kind == "landmark")
      landmark = true;
    else
      return {StatusCode::InvalidArgument, fmt::format("not a pose model file: {}", path)};
  }
  if (!detection || !landmark)
    return {StatusCode::InvalidArgument, "the pose landmarker needs a detection and a landmark model"};
  return Status::OkStatus();
}

Status SimulatedPoseLandmarker::Process(Timestamp, const std::map<std::string, Packet>& inputs,
                                        std::map<std::string, Packet>& outputs) {
  auto image = inputs.find("IMAGE");
  if (image == inputs.end()) return Status::OkStatus();
  const ImageFrame* frame = image->second.Get<ImageFrame>();
  if (!frame) return {StatusCode::InvalidArgument, "IMAGE is not an image frame"};
  if (!frame->IsConsistent())
    return {StatusCode::InvalidArgument,
            fmt::format("image frame of {}x{} with stride {} does not fit its {} bytes", frame->width(),
                        frame->height(), frame->widthStep(), frame->pixels().size())};
  int rotationDegrees = 0;
  if (auto rotation = inputs.find("ROTATION"); rotation != inputs.end()) {
    const int* degrees = rotation->second.Get<int>();
    if (!degrees || *degrees % 90 != 0)
      return {StatusCode::InvalidArgument, "ROTATION is not a multiple of 90 degrees"};
    rotationDegrees = *degrees;
  }
  // Only the simulator knows where its person stands.
  auto* device = dynamic_cast<sim::ARSimulator*>(ARPlatform::device());
  if (!device) return Status::OkStatus();
  std::optional<PoseLandmarks> pose = EstimateSimulatedPose(*device, *frame, flips_, rotationDegrees);
  if (!pose) return Status::OkStatus();
  for (NormalizedLandmark& n : pose->landmarks.landmark) {
    if (outputFlipX_) n.x = 1 - n.x;
    if (outputFlipY_) n.y = 1 - n.y;
  }
  outputs["LANDMARKS"] = Packet::Make(std::move(pose->landmarks));
  outputs["WORLD_LANDMARKS"] = Packet::Make(std::move(pose->worldLandmarks));
  return Status::OkStatus();
}

}  // namespace engine::pose
