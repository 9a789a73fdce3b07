/*
 * Grows detected planes out of the world's surfaces as the camera looks at them. The constructor
 * lays a grid of cells over each surface, Step adds viewing time to the cells in view, and a
 * surface with enough seen cells and time gets a plane whose outline Rebuild derives from those
 * cells. Raycast answers from these planes and from the in-view flags left by the last Step. Grids
 * share their index with the surfaces and hold an index into planes_, so planes_ only grows until
 * Reset clears both together.
 */
#include "engine/ar/sim/PlaneTracker.h"

#include <algorithm>
#include <cmath>

namespace engine::sim {
namespace {

constexpr int kMaxCellsPerSide = 200;

// Positive when o, a, b turn counter-clockwise, zero when they lie on one line: (0,0), (1,0),
// (0,1) gives 1.
float Cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Andrew's monotone chain; counter-clockwise, no repeated end point.
std::vector<glm::vec2> ConvexHull(std::vector<glm::vec2> pts) {
  std::sort(pts.begin(), pts.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return pts;
  // Holds the lower and upper chains together. Popping on <= 0 also drops points along a straight
  // edge, so a row of cells leaves just its end corners.
  std::vector<glm::vec2> h(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  // t marks where the upper chain starts, so its pops cannot eat into the finished lower chain.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  // The upper chain ends on the first point again, and that repeat is cut off.
  h.resize(k - 1);
  return h;
}

}  // namespace

PlaneTracker::PlaneTracker(const WorldScene& scene) : scene_(scene) {
  const auto& surfaces = scene_.world().surfaces;
  const float cell = scene_.world().tracking.planeCellSize;
  grids_.resize(surfaces.size());
  for (size_t i = 0; i < surfaces.size(); ++i) {
    Grid& g = grids_[i];
    // Cells are stretched to fill the surface exactly: 1 m at a cell size of 0.3 gives 4 cells of
    // 0.25 m. The cap makes cells larger instead: 100 m at 0.25 would need 400, so it gets 200 of
    // 0.5 m.
    g.nx = std::clamp(static_cast<int>(std::ceil(surfaces[i].size.x / cell)), 1, kMaxCellsPerSide);
    g.nz = std::clamp(static_cast<int>(std::ceil(surfaces[i].size.y / cell)), 1, kMaxCellsPerSide);
    g.cell = {surfaces[i].size.x / g.nx, surfaces[i].size.y / g.nz};
    g.seenTime.assign(static_cast<size_t>(g.nx * g.nz), 0.0f);
    g.seen.assign(static_cast<size_t>(g.nx * g.nz), 0);
  }
}

SimPlaneAlignment PlaneTracker::AlignmentOf(const glm::quat& rotation) {
  float ny = (rotation * glm::vec3(0, 1, 0)).y;
  // 0.9 accepts a tilt of up to about 26 degrees from level, while the 0.1 for walls allows about
  // 6 degrees. A 45 degree ramp has ny near 0.71 and matches neither.
  if (ny > 0.9f) return SimPlaneAlignment::HorizontalUp;
  if (ny < -0.9f) return SimPlaneAlignment::HorizontalDown;
  if (std::fabs(ny) < 0.1f) return SimPlaneAlignment::Vertical;
  return SimPlaneAlignment::NotAxisAligned;
}

bool PlaneTracker::Inside(const std::vector<glm::vec2>& poly, glm::vec2 p) {
  if (poly.size() < 3) return false;
  for (size_t i = 0; i < poly.size(); ++i) {
    // Relies on a convex outline in counter-clockwise order, as ConvexHull gives; a point on an
    // edge counts as inside.
    if (Cross(poly[i], poly[(i + 1) % poly.size()], p) < 0.0f) return false;
  }
  return true;
}

const SimPlane* PlaneTracker::Find(uint64_t id) const {
  for (const auto& p : planes_)
    if (p.id == id) return &p;
  return nullptr;
}

SimPlaneChanges PlaneTracker::Step(const SimCamera& camera, float dt, bool detectHorizontal, bool detectVertical) {
  SimPlaneChanges changes;
  const World& w = scene_.world();
  const WorldTracking& tr = w.tracking;
  const glm::vec3 eye = camera.viewer().position;
  const glm::vec2 img(camera.sensor().imageSize);
  for (size_t si = 0; si < w.surfaces.size(); ++si) {
    const WorldSurface& s = w.surfaces[si];
    Grid& g = grids_[si];
    g.inView = false;
    glm::vec3 n = s.pose.rotation * glm::vec3(0, 1, 0);
    if (glm::dot(n, eye - s.pose.position) <= 0.0f) continue;  // seen from behind
    SimPlaneAlignment align = AlignmentOf(s.pose.rotation);
    bool horizontal = align == SimPlaneAlignment::HorizontalUp || align == SimPlaneAlignment::HorizontalDown;
    bool wanted =
        s.detectable && ((horizontal && detectHorizontal) || (align == SimPlaneAlignment::Vertical && detectVertical));
    for (int iz = 0; iz < g.nz; ++iz) {
      for (int ix = 0; ix < g.nx; ++ix) {
        glm::vec3 local(-s.size.x * 0.5f + (ix + 0.5f) * g.cell.x, 0.0f, -s.size.y * 0.5f + (iz + 0.5f) * g.cell.y);
        glm::vec3 p = s.pose.position + s.pose.rotation * local;
        float dist = glm::length(p - eye);
        if (dist > tr.maxDistance) continue;
        auto px = camera.ProjectToImage(p);
        if (!px || px->x < 0 || px->y < 0 || px->x >= img.x || px->y >= img.y) continue;
        if (!scene_.Visible(eye, p, static_cast<int>(si))) continue;
        // Set before the wanted check, so a surface that detection skips can still answer
        // estimated raycasts.
        g.inView = true;
        if (!wanted) continue;
        size_t c = static_cast<size_t>(iz * g.nx + ix);
        // Time adds up over separate looks and is not reset when the cell leaves the view. With
        // cellSeenSeconds 0.5 and dt 0.25, the second step in view marks the cell.
        g.seenTime[c] += dt;
        if (!g.seen[c] && g.seenTime[c] >= tr.cellSeenSeconds) {
          g.seen[c] = 1;
          ++g.seenCount;
          g.dirty = true;
        }
      }
    }
    if (g.inView && wanted) g.inViewTime += dt;
    if (g.plane < 0) {
      if (wanted && g.inViewTime >= tr.planeDelaySeconds && g.seenCount >= tr.planeMinCells) {
        SimPlane plane;
        plane.id = nextId_++;
        plane.surface = static_cast<int>(si);
        plane.alignment = align;
        planes_.push_back(plane);
        // The index must be set before Rebuild, which writes through planes_[g.plane]. Rebuild
        // also clears dirty, so a new plane is reported as added and not as updated in the same
        // step.
        g.plane = static_cast<int>(planes_.size() - 1);
        Rebuild(static_cast<int>(si), g);
        changes.added.push_back(plane.id);
      }
    } else if (g.dirty) {
      // Runs only when a cell was newly seen, so a plane whose outline cannot have changed is not
      // reported.
      Rebuild(static_cast<int>(si), g);
      changes.updated.push_back(planes_[static_cast<size_t>(g.plane)].id);
    }
  }
  return changes;
}

void PlaneTracker::Rebuild(int surface, Grid& g) {
  const WorldSurface& s = scene_.world().surfaces[static_cast<size_t>(surface)];
  std::vector<glm::vec2> corners;
  for (int iz = 0; iz < g.nz; ++iz)
    for (int ix = 0; ix < g.nx; ++ix) {
      if (!g.seen[static_cast<size_t>(iz * g.nx + ix)]) continue;
      float x0 = -s.size.x * 0.5f + ix * g.cell.x, z0 = -s.size.y * 0.5f + iz * g.cell.y;
      // All four corners go in, so the outline covers whole cells and even a single seen cell
      // gives a rectangle.
      corners.insert(corners.end(),
                     {{x0, z0}, {x0 + g.cell.x, z0}, {x0, z0 + g.cell.y}, {x0 + g.cell.x, z0 + g.cell.y}});
    }
  std::vector<glm::vec2> hull = ConvexHull(std::move(corners));
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (glm::vec2 p : hull) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  glm::vec2 centre = (lo + hi) * 0.5f;
  SimPlane& plane = planes_[static_cast<size_t>(g.plane)];
  plane.pose.rotation = s.pose.rotation;
  // The plane's origin is the middle of the outline's bounding box, so it shifts as the plane
  // grows. Seen cells over x 0 to 1 and z 0 to 0.5 put it at (0.5, 0.25) with size (1, 0.5).
  plane.pose.position = s.pose.position + s.pose.rotation * glm::vec3(centre.x, 0.0f, centre.y);
  plane.size = hi - lo;
  plane.boundary.clear();
  for (glm::vec2 p : hull) plane.boundary.push_back(p - centre);
  g.dirty = false;
}

SimPlaneChanges PlaneTracker::Reset() {
  SimPlaneChanges changes;
  for (const auto& p : planes_) changes.removed.push_back(p.id);
  planes_.clear();
  for (Grid& g : grids_) {
    std::fill(g.seenTime.begin(), g.seenTime.end(), 0.0f);
    std::fill(g.seen.begin(), g.seen.end(), 0);
    g.seenCount = 0;
    g.inViewTime = 0.0f;
    g.inView = false;
    g.dirty = false;
    // Must go together with planes_.clear(), or the grid would point at a plane that is gone.
    // nextId_ runs on, so old ids do not return.
    g.plane = -1;
  }
  return changes;
}

std::vector<SimPlaneHit> PlaneTracker::Raycast(const Ray& ray, uint32_t mask) const {
  std::vector<SimPlaneHit> hits;
  constexpr uint32_t kPolygon = 1, kBounds = 2, kInfinity = 4, kEstimated = 8;
  for (const SimPlane& p : planes_) {
    glm::vec3 n = p.pose.rotation * glm::vec3(0, 1, 0);
    float denom = glm::dot(n, ray.direction);
    // A ray nearly parallel to the plane would divide by almost zero. Using the absolute value
    // lets rays hit a plane from either side.
    if (std::fabs(denom) < 1e-8f) continue;
    float t = glm::dot(p.pose.position - ray.origin, n) / denom;
    if (!(t > 0.0f)) continue;
    glm::vec3 hit = ray.origin + ray.direction * t;
    glm::vec3 l = glm::inverse(p.pose.rotation) * (hit - p.pose.position);
    glm::vec2 q(l.x, l.z);
    uint32_t type = 0;
    // Each plane gives at most one hit, of the narrowest type the mask allows: with polygon and
    // bounds both asked for, a point in the box but off the outline comes back as bounds.
    if ((mask & kPolygon) && Inside(p.boundary, q))
      type = kPolygon;
    else if ((mask & kBounds) && std::fabs(q.x) <= p.size.x * 0.5f && std::fabs(q.y) <= p.size.y * 0.5f)
      type = kBounds;
    else if (mask & kInfinity)
      type = kInfinity;
    if (type) hits.push_back({p.id, type, t, {hit, p.pose.rotation}});
  }
  if (mask & kEstimated) {
    auto s = scene_.Raycast(ray, scene_.world().tracking.maxDistance);
    // Estimated hits need no detected plane, only a surface in view at the last Step.
    if (s && grids_[static_cast<size_t>(s->surface)].inView) {
      const WorldSurface& surf = scene_.world().surfaces[static_cast<size_t>(s->surface)];
      int planeIndex = grids_[static_cast<size_t>(s->surface)].plane;
      // An id of 0 stands for a surface without a plane, and such a hit is not treated as a
      // repeat.
      uint64_t id = planeIndex >= 0 ? planes_[static_cast<size_t>(planeIndex)].id : 0;
      bool already =
          std::any_of(hits.begin(), hits.end(), [&](const SimPlaneHit& h) { return id != 0 && h.plane == id; });
      if (!already) hits.push_back({id, kEstimated, s->distance, {s->point, surf.pose.rotation}});
    }
  }
  // Nearest first; being stable, the sort keeps hits at equal distance in the order they were
  // added, the estimated one last.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const SimPlaneHit& a, const SimPlaneHit& b) { return a.distance < b.distance; });
  return hits;
}

}  // namespace engine::sim
