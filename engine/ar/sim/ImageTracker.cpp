/*
 * Turns the prints a camera can see into tracked reference images. Each step drops images whose
 * entry left the library, then filters the prints by facing, view, occlusion and size on screen,
 * and only then asks the matcher which entry a print shows, since that may need the camera
 * picture. A match creates or refreshes the one image of that entry, and images not matched in the
 * step fall to Limited. The matcher compares grey levels on a small grid shared by the print and
 * the library pictures.
 */
#include "engine/ar/sim/ImageTracker.h"

#include <algorithm>
#include <cmath>

namespace engine::sim {
namespace {

// Reads the pixel that contains p and weighs its channels into a brightness of 0 to 1. Clamping
// keeps a point just outside the picture from reading past the buffer.
float SampleGrey(const CameraImageFrame& f, glm::vec2 p) {
  int x = std::clamp(static_cast<int>(p.x), 0, f.width - 1);
  int y = std::clamp(static_cast<int>(p.y), 0, f.height - 1);
  const uint8_t* px = &f.rgba[(static_cast<size_t>(y) * f.width + x) * 4];
  return (0.299f * px[0] + 0.587f * px[1] + 0.114f * px[2]) / 255.0f;
}

}  // namespace

float GreyLevelImageMatcher::Correlation(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size() || a.empty()) return 0.0f;
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= a.size();
  mb /= b.size();
  // Removing the means and dividing by both spreads cancels brightness and contrast: {0, 0.5, 1}
  // against {0.2, 0.3, 0.4} still scores 1.
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    double da = a[i] - ma, db = b[i] - mb;
    sab += da * db;
    saa += da * da;
    sbb += db * db;
  }
  if (saa < 1e-9 || sbb < 1e-9) return 0.0f;
  return static_cast<float>(sab / std::sqrt(saa * sbb));
}

std::vector<float> GreyLevelImageMatcher::Resample(const SimReferenceImage& image, int grid) {
  std::vector<float> out(static_cast<size_t>(grid * grid), 0.0f);
  // A picture with fewer bytes than its stated size yields an all-zero grid, which is flat and so
  // correlates as 0.
  if (image.width <= 0 || image.height <= 0 || image.grey.size() < static_cast<size_t>(image.width) * image.height)
    return out;
  // Box filter: average the source pixels under each cell.
  for (int gy = 0; gy < grid; ++gy) {
    // The max keeps at least one source row per cell when the picture is smaller than the grid:
    // with 10 rows on 24 cells, cell 1 would span 0 to 0 and is widened to row 0.
    int y0 = gy * image.height / grid, y1 = std::max(y0 + 1, (gy + 1) * image.height / grid);
    for (int gx = 0; gx < grid; ++gx) {
      int x0 = gx * image.width / grid, x1 = std::max(x0 + 1, (gx + 1) * image.width / grid);
      double sum = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += image.grey[static_cast<size_t>(y) * image.width + x];
      out[static_cast<size_t>(gy * grid + gx)] = static_cast<float>(sum / ((y1 - y0) * (x1 - x0)) / 255.0);
    }
  }
  return out;
}

int GreyLevelImageMatcher::Match(const PrintObservation& obs, const std::vector<SimReferenceImage>& library) {
  if (!obs.frame || obs.frame->rgba.empty() || !obs.layout || !obs.camera) return -1;
  // Rectify: average a few samples per cell, placed by projecting points of the print's plane.
  const PrintLayout& p = *obs.layout;
  std::vector<float> seen(static_cast<size_t>(grid_ * grid_), 0.0f);
  constexpr int kSub = 3;
  for (int gy = 0; gy < grid_; ++gy)
    for (int gx = 0; gx < grid_; ++gx) {
      float sum = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          float u = (gx + (sx + 0.5f) / kSub) / grid_, v = (gy + (sy + 0.5f) / kSub) / grid_;
          // v runs down the picture while local +Z points to its top, hence 0.5 - v: on a print
          // 0.4 m tall, v = 0.25 lands at z = 0.1.
          glm::vec3 local((u - 0.5f) * p.size.x, 0.0f, (0.5f - v) * p.size.y);
          auto px = obs.camera->ProjectToImage(p.pose.position + p.pose.rotation * local);
          // A point that does not project counts as black; the divisor stays the same.
          sum += px ? SampleGrey(*obs.frame, *px) : 0.0f;
        }
      seen[static_cast<size_t>(gy * grid_ + gx)] = sum / (kSub * kSub);
    }
  int best = -1;
  // Starting at the threshold leaves -1 when no entry reaches it. With >=, a later entry of equal
  // score replaces an earlier one.
  float bestScore = threshold_;
  for (size_t i = 0; i < library.size(); ++i) {
    float score = Correlation(seen, Resample(library[i], grid_));
    if (score >= bestScore) {
      bestScore = score;
      best = static_cast<int>(i);
    }
  }
  return best;
}

WorldPose ImageTracker::EstimatePose(glm::vec3 eye, const WorldPose& truePose, float trueWidth, float referenceWidth) {
  // An entry without a width: the platform estimates the real one.
  float k = trueWidth > 0.0f && referenceWidth > 0.0f ? referenceWidth / trueWidth : 1.0f;
  // Slides the print along the line from the eye, so its direction is unchanged: at 2 m, a 0.2 m
  // print entered as 0.4 m gives k = 2 and lands at 4 m.
  return {eye + (truePose.position - eye) * k, truePose.rotation};
}

const SimTrackedImage* ImageTracker::Find(uint64_t id) const {
  for (const auto& i : images_)
    if (i.id == id) return &i;
  return nullptr;
}

SimImageChanges ImageTracker::Step(const SimCamera& camera, const std::vector<SimReferenceImage>& library,
                                   IImageMatcher& matcher, const std::function<const CameraImageFrame*()>& frame) {
  SimImageChanges changes;
  const World& w = scene_.world();
  const glm::vec3 eye = camera.viewer().position;
  const glm::vec2 img(camera.sensor().imageSize);
  // Entries gone from the library take their tracked images with them.
  for (auto it = images_.begin(); it != images_.end();) {
    bool kept = std::any_of(library.begin(), library.end(),
                            [&](const SimReferenceImage& e) { return e.key == it->referenceKey; });
    if (kept) {
      ++it;
      continue;
    }
    changes.removed.push_back(it->id);
    it = images_.erase(it);
  }
  // Runs parallel to images_, so it is sized after the removals and must grow with each image
  // added below.
  std::vector<bool> seenNow(images_.size(), false);
  for (size_t pi = 0; pi < scene_.prints().size(); ++pi) {
    const PrintLayout& p = scene_.prints()[pi];
    glm::vec3 n = p.pose.rotation * glm::vec3(0, 1, 0);
    if (glm::dot(n, eye - p.pose.position) <= 0.0f) continue;
    PrintObservation obs;
    obs.print = static_cast<int>(pi);
    obs.layout = &p;
    obs.camera = &camera;
    const glm::vec3 local[4] = {{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}};
    bool inView = true;
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (int c = 0; c < 4 && inView; ++c) {
      glm::vec3 corner = p.pose.position + p.pose.rotation * (local[c] * glm::vec3(p.size.x, 0, p.size.y));
      auto px = camera.ProjectToImage(corner);
      if (!px || px->x < 0 || px->y < 0 || px->x >= img.x || px->y >= img.y)
        inView = false;
      else if (!scene_.Visible(eye, corner + n * 1e-3f, w.prints[pi].surface))
        inView = false;
      else {
        obs.corners[c] = *px;
        lo = glm::min(lo, *px);
        hi = glm::max(hi, *px);
      }
    }
    if (!inView) continue;
    // The larger side is measured against the image width, for tall prints too: a fraction of 0.1
    // on an image 1920 pixels wide asks for 192 pixels.
    if (std::max(hi.x - lo.x, hi.y - lo.y) < w.tracking.imageMinScreenFraction * img.x) continue;
    obs.frame = frame ? frame() : nullptr;
    int ref = matcher.Match(obs, library);
    if (ref < 0) continue;
    const SimReferenceImage& entry = library[static_cast<size_t>(ref)];
    auto it = std::find_if(images_.begin(), images_.end(),
                           [&](const SimTrackedImage& t) { return t.referenceKey == entry.key; });
    if (it != images_.end() && seenNow[static_cast<size_t>(it - images_.begin())]) continue;  // one print per entry
    if (it == images_.end()) {
      SimTrackedImage t;
      t.id = nextId_++;
      t.referenceKey = entry.key;
      images_.push_back(t);
      seenNow.push_back(false);
      // push_back may move the vector's storage, so the iterator is taken anew.
      it = images_.end() - 1;
      changes.added.push_back(t.id);
    } else {
      changes.updated.push_back(it->id);
    }
    seenNow[static_cast<size_t>(it - images_.begin())] = true;
    it->print = static_cast<int>(pi);
    it->pose = EstimatePose(eye, p.pose, p.size.x, entry.size.x);
    it->size = entry.size.x > 0.0f ? entry.size : p.size;
    it->state = SimTrackingState::Tracking;
  }
  for (size_t i = 0; i < images_.size(); ++i) {
    // Only the change from Tracking is reported, so an image that stays unmatched appears in
    // updated once, not on each step.
    if (!seenNow[i] && images_[i].state == SimTrackingState::Tracking) {
      images_[i].state = SimTrackingState::Limited;
      changes.updated.push_back(images_[i].id);
    }
  }
  return changes;
}

SimImageChanges ImageTracker::Reset() {
  SimImageChanges changes;
  // nextId_ is left alone, so an id reported as removed is not handed out again.
  for (const auto& i : images_) changes.removed.push_back(i.id);
  images_.clear();
  return changes;
}

}  // namespace engine::sim
