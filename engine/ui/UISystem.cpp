/*
 * Sizes, lays out, draws and hit-tests canvases. Install hooks LayoutPass and RenderPass into the
 * player loop; both start from DrawRoots, which lists canvases back to front. LayoutPass sizes
 * root canvases, then lets LayoutRebuilder work off what changed. RenderPass hands screen-space
 * canvases to DrawCanvas, which gathers graphics through Visit, compares them with the previous
 * frame's list and, on a difference, cuts them into runs, reorders these with OrderRuns and
 * rebuilds the mesh. RaycastAll walks the same tree with Visit. RenderCache is shared static
 * state, so DrawCanvas must not be entered while another call is running.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "engine/core/FrameProfile.h"
#include "engine/core/GameObject.h"
#include "engine/core/LoopHooks.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UIComponents.h"

namespace engine {

namespace {

// Draws issued by the latest RenderPass, which sets it to zero before its early returns, so a
// frame that draws nothing reports 0.
int gDrawCalls = 0;

// After the renderer's cameras (order 0).
constexpr int kUIRenderOrder = 100;

// What a subtree inherits on the way down. It is passed by value, so a group or mask affects its
// own object and descendants but not siblings. clip is in screen space and has meaning only while
// clipped is true.
struct VisitState {
  float alpha = 1;
  bool clipped = false;
  Rect clip;
  bool blocks = true;
};

// For objects without a RectTransform the result sits in one shared scratch and is overwritten by
// the next such object; use it before calling Comps again.
const detail::UIComponents& Comps(const GameObject* go) {
  static detail::UIComponents scratch;
  return detail::ComponentsOf(go, scratch);
}

bool HasDisabledCanvas(const detail::UIComponents& comps) {
  for (Canvas* c : comps.canvases)
    if (!c->enabled()) return true;
  return false;
}

// True for a nested canvas that DrawRoots lists by itself; Visit stops there, or its graphics
// would be drawn and hit twice.
bool OwnDrawRoot(const detail::UIComponents& comps, const Canvas* root) {
  for (Canvas* c : comps.canvases)
    if (c != root && c->enabled() && c->overrideSorting) return true;
  return false;
}

// Rectangles that don't meet give an empty one rather than a negative size: x ranges 0..10 and
// 20..30 yield x0 = 20, x1 = 10, and x1 is raised to 20. ClipQuad then rejects axis-aligned quads
// altogether.
Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  if (x1 < x0) x1 = x0;
  if (y1 < y0) y1 = y0;
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

// Pre-order over a canvas's tree: `fn(graphic, state)` for each live graphic, skipping hidden subtrees.
template <class F>
void Visit(GameObject* go, const Canvas* root, VisitState state, F& fn) {
  if (!go->activeInHierarchy()) return;
  const detail::UIComponents& comps = Comps(go);
  if (HasDisabledCanvas(comps)) return;
  if (go != root->gameObject() && OwnDrawRoot(comps, root)) return;
  for (CanvasGroup* g : comps.canvasGroups) {
    if (!g->enabled()) continue;
    // Nested groups multiply: 0.5 inside 0.5 gives 0.25, while ignoreParentGroups restarts at the
    // group's own 0.5.
    state.alpha = g->ignoreParentGroups ? g->alpha : state.alpha * g->alpha;
    if (!g->blocksRaycasts) state.blocks = false;
  }
  for (RectMask2D* m : comps.masks) {
    if (!m->enabled()) continue;
    Rect r = RectTransformUtility::ScreenRect(RectTransform::Of(go), nullptr);
    state.clip = state.clipped ? Intersect(state.clip, r) : r;
    state.clipped = true;
  }
  if (!comps.graphics.empty()) {
    // Copy: drawing code never changes components, but a raycast handler might.
    std::vector<Graphic*> graphics = comps.graphics;
    for (Graphic* g : graphics)
      if (g->enabled()) fn(*g, state);
  }
  // Children come after their parent's graphics and so are drawn on top. comps must not be read
  // from here on: a child's lookup may have refilled the scratch it refers to.
  for (Transform* c : go->transform()->children()) Visit(c->gameObject(), root, state, fn);
}

}  // namespace

void UISystem::SizeRootCanvas(Canvas* c) {
  if (CanvasScaler* s = c->GetComponent<CanvasScaler>(); s && s->isActiveAndEnabled()) s->Handle();
  RectTransform* r = RectTransform::Ensure(c->gameObject());
  if (c->renderMode == RenderMode::WorldSpace) return;
  Vector2 size = c->renderSize();
  float s = c->scaleFactor() > 0 ? c->scaleFactor() : 1;
  // Each property is written only when it differs, so a canvas already in place triggers no
  // setter. For a 1920×1080 render size at scale 2, sizeDelta becomes 960×540 and the centre pivot
  // goes to (960, 540); scaled by 2, the rectangle covers 0..1920 by 0..1080, the range DrawCanvas
  // projects.
  if (!r->anchorMin().Equals({0, 0})) r->setAnchorMin({0, 0});
  if (!r->anchorMax().Equals({0, 0})) r->setAnchorMax({0, 0});
  if (!r->pivot().Equals({0.5f, 0.5f})) r->setPivot({0.5f, 0.5f});
  if (!r->sizeDelta().Equals(size / s)) r->setSizeDelta(size / s);
  if (!r->anchoredPosition().Equals(size * 0.5f)) r->setAnchoredPosition(size * 0.5f);
  Transform* t = c->transform();
  if (!(t->localScale() == Vector3{s, s, s})) t->setLocalScale({s, s, s});
  if (!(t->localRotation() == Quaternion::identity)) t->setLocalRotation(Quaternion::identity);
}

namespace {

// A range of quads drawn in one call. Its position in CanvasBatch::batches is also the submesh
// index, and the shared pointers keep texture and material alive while the batch is reused.
struct Batch {
  std::shared_ptr<Texture> texture;
  std::shared_ptr<Material> material;
  int firstQuad = 0;
  int quadCount = 0;
};

// What one canvas's batch was made from: the graphics drawn, their mesh versions, placements, tints, alphas and
// clips. The same list next frame means the same vertices, so the batch is drawn again as it is.
struct DrawnGraphic {
  const Graphic* graphic = nullptr;
  uint64_t meshVersion = 0;
  Matrix4x4 matrix;
  Color tint;
  float alpha = 1;
  bool clipped = false;
  Rect clip;
  const Texture* mainTexture = nullptr;
  const Material* material = nullptr;

  bool operator==(const DrawnGraphic& o) const {
    // Comparison is exact, so the slightest move or tint change rebuilds the batch. The clip
    // counts only when clipping is on, since otherwise it has no effect on the vertices.
    return graphic == o.graphic && meshVersion == o.meshVersion && matrix == o.matrix && tint == o.tint &&
           alpha == o.alpha && clipped == o.clipped && (!clipped || clip == o.clip) && mainTexture == o.mainTexture &&
           material == o.material;
  }
};

// One slot per drawn canvas, found by draw position rather than by canvas. When the order shifts,
// the canvas pointer no longer agrees and the slot is rebuilt for its new owner.
struct CanvasBatch {
  std::shared_ptr<Mesh> mesh;
  std::vector<Batch> batches;
  const Canvas* canvas = nullptr;
  float scale = 0;
  const Texture* atlas = nullptr;
  int atlasPages = 0;
  std::vector<DrawnGraphic> drawn;
  bool valid = false;
};

// Consecutive quads of one graphic that share texture and material: the unit the batcher may move.
struct QuadRun {
  std::shared_ptr<Texture> texture;
  std::shared_ptr<Material> material;
  int firstQuad = 0;
  int quadCount = 0;
  Rect bounds;
  int key = 0;
  int depth = 0;
};

struct RenderCache {
  std::shared_ptr<Material> defaultMaterial;
  // The default material's cheaper forms for plain-colour quads: untextured, and untextured without blending
  // for quads that are opaque throughout.
  std::shared_ptr<Material> plainMaterial;
  std::shared_ptr<Material> opaqueMaterial;
  std::vector<QuadRun> runs;
  std::vector<int> order;
  std::vector<Vector3> runPositions;
  std::vector<Color> runColors;
  std::vector<Vector2> runUvs;
  std::vector<CanvasBatch> canvases;
  std::vector<Vector3> positions;
  std::vector<Color> colors;
  std::vector<Vector2> uvs;
  std::vector<int> indices;
  std::vector<std::pair<Graphic*, VisitState>> visible;
  std::vector<DrawnGraphic> drawn;
  std::shared_ptr<Texture> uiAtlas;
};

RenderCache& Cache() {
  static RenderCache c;
  return c;
}

// Clips an axis-aligned quad to the rectangle; false when nothing is left.
bool ClipQuad(UIVertex q[4], const Rect& clip) {
  float x0 = q[0].position.x, y0 = q[0].position.y, x1 = q[2].position.x, y1 = q[2].position.y;
  // Corners run lower left, upper left, upper right, lower right; a mirrored or rotated quad fails
  // this test and is handled by its bounding box.
  if (x0 > x1 || y0 > y1 || q[1].position.x != x0 || q[3].position.y != y0) {
    // Not axis-aligned: keep it whole unless it lies entirely outside.
    float mnx = 1e30f, mny = 1e30f, mxx = -1e30f, mxy = -1e30f;
    for (int i = 0; i < 4; ++i) {
      mnx = std::min(mnx, q[i].position.x);
      mny = std::min(mny, q[i].position.y);
      mxx = std::max(mxx, q[i].position.x);
      mxy = std::max(mxy, q[i].position.y);
    }
    return !(mxx <= clip.xMin() || mnx >= clip.xMax() || mxy <= clip.yMin() || mny >= clip.yMax());
  }
  float cx0 = std::max(x0, clip.xMin()), cy0 = std::max(y0, clip.yMin());
  float cx1 = std::min(x1, clip.xMax()), cy1 = std::min(y1, clip.yMax());
  if (cx1 <= cx0 || cy1 <= cy0) return false;
  float u0 = q[0].uv0.x, v0 = q[0].uv0.y, u1 = q[2].uv0.x, v1 = q[2].uv0.y;
  // Texture coordinates are interpolated at the cut so the image is cropped, not squeezed: a quad
  // from x 0 to 10 with u 0 to 1, clipped at x = 5, starts at u = 0.5.
  auto lerpU = [&](float x) { return x1 == x0 ? u0 : u0 + (u1 - u0) * (x - x0) / (x1 - x0); };
  auto lerpV = [&](float y) { return y1 == y0 ? v0 : v0 + (v1 - v0) * (y - y0) / (y1 - y0); };
  float nu0 = lerpU(cx0), nu1 = lerpU(cx1), nv0 = lerpV(cy0), nv1 = lerpV(cy1);
  float z = q[0].position.z;
  q[0].position = {cx0, cy0, z};
  q[1].position = {cx0, cy1, z};
  q[2].position = {cx1, cy1, z};
  q[3].position = {cx1, cy0, z};
  q[0].uv0 = {nu0, nv0};
  q[1].uv0 = {nu0, nv1};
  q[2].uv0 = {nu1, nv1};
  q[3].uv0 = {nu1, nv0};
  return true;
}

std::shared_ptr<RenderTexture> TargetOf(const Canvas* c) {
  if (c->targetTexture) return c->targetTexture;
  if (c->renderMode == RenderMode::ScreenSpaceCamera && c->worldCamera) return c->worldCamera->targetTexture();
  return nullptr;
}

bool Overlaps(const Rect& a, const Rect& b) {
  // Touching counts: an edge's pixels may go to either side.
  return a.xMin() <= b.xMax() && b.xMin() <= a.xMax() && a.yMin() <= b.yMax() && b.yMin() <= a.yMax();
}

// Past this many runs the batcher keeps the drawing order as it is rather than compare every pair.
constexpr size_t kMaxReorderedRuns = 2048;

// Gives each run the earliest slot it can be drawn in: after every earlier run it overlaps, one slot later when
// that run draws with another texture or material. Runs in one slot never overlap unless they share texture and
// material, so ordering by (slot, texture and material) keeps every overlap in its order and joins like runs.
// A run with its own material may do anything to the target: nothing moves across it.
void OrderRuns(std::vector<QuadRun>& runs, std::vector<int>& order, const Material* defaultLike[3]) {
  order.resize(runs.size());
  // Starts from the visiting order, which is the result when there are too many runs. At the limit
  // the pairwise scan makes at most 2048 × 2047 / 2, about 2.1 million, comparisons.
  for (size_t i = 0; i < runs.size(); ++i) order[i] = static_cast<int>(i);
  if (runs.size() > kMaxReorderedRuns) return;
  auto own = [&](const QuadRun& r) {
    const Material* m = r.material.get();
    return m != defaultLike[0] && m != defaultLike[1] && m != defaultLike[2];
  };
  int floor = 0, highest = 0;
  size_t segment = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    QuadRun& r = runs[i];
    if (own(r)) {
      // The run gets a slot of its own above all so far, and later runs start above it: with
      // highest at 3 it takes slot 4 and floor becomes 5. Moving segment past it spares
      // comparisons with runs that are already below the floor.
      r.depth = highest + 1;
      floor = highest = r.depth + 1;
      segment = i + 1;
      continue;
    }
    int d = floor;
    // Take A with key 0, B with key 1 over A, and C with key 0 touching neither. They get slots 0,
    // 1 and 0, so the order becomes A, C, B and two batches do the work of three.
    for (size_t j = segment; j < i; ++j)
      if (Overlaps(runs[j].bounds, r.bounds)) d = std::max(d, runs[j].depth + (runs[j].key == r.key ? 0 : 1));
    r.depth = d;
    highest = std::max(highest, d);
  }
  // Within a slot any order of keys is right; pick one that joins across slots: the key the slot before ended
  // with first, keys the next slot uses last.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const QuadRun &x = runs[static_cast<size_t>(a)], &y = runs[static_cast<size_t>(b)];
    return x.depth != y.depth ? x.depth < y.depth : x.key < y.key;
  });
  std::vector<int> rank(runs.size());
  std::vector<int> nextKeys;
  int lastKey = -1;
  for (size_t begin = 0; begin < order.size();) {
    const int depth = runs[static_cast<size_t>(order[begin])].depth;
    size_t end = begin, after = begin;
    while (end < order.size() && runs[static_cast<size_t>(order[end])].depth == depth) ++end;
    after = end;
    nextKeys.clear();
    while (after < order.size() &&
           runs[static_cast<size_t>(order[after])].depth == runs[static_cast<size_t>(order[end])].depth) {
      nextKeys.push_back(runs[static_cast<size_t>(order[after])].key);
      ++after;
    }
    for (size_t i = begin; i < end; ++i) {
      const int key = runs[static_cast<size_t>(order[i])].key;
      const bool usedNext = std::find(nextKeys.begin(), nextKeys.end(), key) != nextKeys.end();
      // With keys 0 and 1 in the first slot and 0 in the next, key 0 ranks 2 and key 1 ranks 1,
      // giving 1, 0, 0: two batches instead of three. The stable sort keeps equal keys adjacent.
      rank[static_cast<size_t>(order[i])] = key == lastKey ? 0 : usedNext ? 2 : 1;
    }
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(begin),
                     order.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](int a, int b) { return rank[static_cast<size_t>(a)] < rank[static_cast<size_t>(b)]; });
    lastKey = runs[static_cast<size_t>(order[end - 1])].key;
    begin = end;
  }
}

// Draws one canvas in stages: collect refreshes meshes and lists what is visible, the mesh is
// rebuilt if that list differs from the slot's, and then each batch is drawn. meshIndex selects
// the slot and must be different for each canvas of a pass, or they would overwrite each other's
// mesh every frame.
void DrawCanvas(Canvas* canvas, size_t meshIndex) {
  RenderCache& rc = Cache();
  float scale = canvas->scaleFactor();
  std::shared_ptr<Texture> whiteTex = Texture2D::whiteTexture();
  rc.uiAtlas = nullptr;
  int atlasPages = 0;
  if (Font* f = Font::Default().get(); f && f->atlasPageCount() > 0) {
    // The first page and the page count take part in the comparison below, so a replaced atlas or
    // an added page forces a rebuild.
    rc.uiAtlas = f->atlasPage(0);
    atlasPages = f->atlasPageCount();
  }
  while (rc.canvases.size() <= meshIndex) rc.canvases.emplace_back();
  CanvasBatch& cb = rc.canvases[meshIndex];

  // What is drawn this frame, each graphic's mesh brought up to date.
  rc.visible.clear();
  rc.drawn.clear();
  auto collect = [&](Graphic& g, const VisitState& st) {
    const VertexHelper& vh = g.GetMesh(scale);
    // Graphics without quads or fully faded are left out of both lists, so changes to them cause
    // no rebuild.
    if (vh.quadCount() == 0 || st.alpha <= 0) return;
    rc.visible.emplace_back(&g, st);
    DrawnGraphic d;
    d.graphic = &g;
    d.meshVersion = g.meshVersion();
    d.matrix = g.transform()->localToWorldMatrix();
    d.tint = g.tintColor();
    d.alpha = st.alpha;
    d.clipped = st.clipped;
    d.clip = st.clip;
    d.mainTexture = g.mainTexture().get();
    d.material = g.material.get();
    rc.drawn.push_back(d);
  };
  Visit(canvas->gameObject(), canvas, VisitState{}, collect);
  const bool unchanged = cb.valid && cb.canvas == canvas && cb.scale == scale && cb.atlas == rc.uiAtlas.get() &&
                         cb.atlasPages == atlasPages && cb.drawn == rc.drawn;
  if (!unchanged) {
    // The slot stays invalid until the rebuild has finished, so one that is broken off is not
    // taken for a match next frame.
    cb.valid = false;
    cb.canvas = canvas;
    cb.scale = scale;
    cb.atlas = rc.uiAtlas.get();
    cb.atlasPages = atlasPages;
    cb.drawn.swap(rc.drawn);
    cb.batches.clear();
    rc.positions.clear();
    rc.colors.clear();
    rc.uvs.clear();
    rc.runs.clear();
    rc.runPositions.clear();
    rc.runColors.clear();
    rc.runUvs.clear();
    // A quad below half a step of an 8-bit target's alpha leaves every pixel of such a target as it was.
    std::shared_ptr<RenderTexture> target = TargetOf(canvas);
    const bool eightBit =
        !target || target->format() == RenderTextureFormat::ARGB32 || target->format() == RenderTextureFormat::Default;
    // Half a step is about 0.00196: alpha 0.001 rounds to nothing on such a target. Other formats
    // use 0, so any positive alpha counts as visible.
    const float unseen = eightBit ? 0.5f / 255 : 0;
    // Keys number each texture and material pair in order of first use.
    std::vector<std::pair<const Texture*, const Material*>> keys;
    auto keyOf = [&](const Texture* t, const Material* m) {
      for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k].first == t && keys[k].second == m) return static_cast<int>(k);
      keys.emplace_back(t, m);
      return static_cast<int>(keys.size()) - 1;
    };
    int quads = 0;
    for (auto& [gp, st] : rc.visible) {
      Graphic& g = *gp;
      const VertexHelper& vh = g.GetMesh(scale);
      float alpha = st.alpha;
      const Matrix4x4& m = g.transform()->localToWorldMatrix();
      Color tint = g.tintColor();
      std::shared_ptr<Texture> mainTex = g.mainTexture();
      std::shared_ptr<Material> mat = g.material ? g.material : rc.defaultMaterial;
      const auto& v = vh.vertices();
      const bool plainGraphic = mat == rc.defaultMaterial && mainTex == whiteTex;
      int lastIndex = -1;
      std::shared_ptr<Texture> tex = mainTex;
      bool newGraphic = true;
      for (size_t i = 0; i + 3 < v.size(); i += 4) {
        int ti = vh.QuadTexture(static_cast<int>(i / 4));
        if (ti != lastIndex) {
          tex = ti < 0 ? mainTex : g.TextureAt(ti);
          lastIndex = ti;
        }
        UIVertex q[4];
        for (int k = 0; k < 4; ++k) {
          q[k] = v[i + k];
          // Into canvas pixels first, because the clip rectangle and the run bounds are compared
          // in that space.
          q[k].position = m.MultiplyPoint3x4(q[k].position);
        }
        Color colors[4];
        bool visible = false, opaque = true;
        for (int k = 0; k < 4; ++k) {
          colors[k] = q[k].color * tint;
          colors[k].a *= alpha;
          // One corner above the threshold makes the quad visible, whereas opaque needs alpha
          // exactly 1 at all four corners, since the opaque material overwrites what lies beneath.
          visible = visible || colors[k].a > unseen;
          opaque = opaque && colors[k].a == 1;
        }
        // With the default material a quad that changes no pixel (a hit area) is not drawn at all.
        if (!visible && mat == rc.defaultMaterial) continue;
        if (st.clipped && !ClipQuad(q, st.clip)) continue;
        std::shared_ptr<Texture> quadTex = tex;
        std::shared_ptr<Material> quadMat = mat;
        // White times the vertex colour is that colour, so sampling can be dropped. Quads with a
        // texture of their own (ti of 0 or more) keep the default material.
        if (plainGraphic && ti < 0) {
          quadMat = opaque ? rc.opaqueMaterial : rc.plainMaterial;
          quadTex = whiteTex;
        }
        Rect box;
        {
          float x0 = q[0].position.x, y0 = q[0].position.y, x1 = x0, y1 = y0;
          for (int k = 1; k < 4; ++k) {
            x0 = std::min(x0, q[k].position.x);
            y0 = std::min(y0, q[k].position.y);
            x1 = std::max(x1, q[k].position.x);
            y1 = std::max(y1, q[k].position.y);
          }
          box = Rect::MinMaxRect(x0, y0, x1, y1);
        }
        // A run never spans two graphics, so a small one elsewhere on screen does not inflate the
        // bounds and block reordering. newGraphic also keeps back() from being called on an empty
        // list.
        if (newGraphic || rc.runs.back().texture != quadTex || rc.runs.back().material != quadMat) {
          QuadRun r;
          r.texture = quadTex;
          r.material = quadMat;
          r.firstQuad = quads;
          r.bounds = box;
          r.key = keyOf(quadTex.get(), quadMat.get());
          rc.runs.push_back(std::move(r));
          newGraphic = false;
        } else {
          QuadRun& r = rc.runs.back();
          // Bounds must enclose all quads of the run, or OrderRuns could miss an overlap and
          // change which is on top.
          r.bounds = Rect::MinMaxRect(std::min(r.bounds.xMin(), box.xMin()), std::min(r.bounds.yMin(), box.yMin()),
                                      std::max(r.bounds.xMax(), box.xMax()), std::max(r.bounds.yMax(), box.yMax()));
        }
        for (int k = 0; k < 4; ++k) {
          rc.runPositions.push_back(q[k].position);
          rc.runColors.push_back(colors[k]);
          rc.runUvs.push_back(q[k].uv0);
        }
        ++rc.runs.back().quadCount;
        ++quads;
      }
    }
    const Material* defaultLike[3] = {rc.defaultMaterial.get(), rc.plainMaterial.get(), rc.opaqueMaterial.get()};
    OrderRuns(rc.runs, rc.order, defaultLike);
    // Quads are now counted again in final order: a run's firstQuad points into the run arrays, a
    // batch's into the mesh.
    quads = 0;
    for (int ri : rc.order) {
      const QuadRun& r = rc.runs[static_cast<size_t>(ri)];
      if (cb.batches.empty() || cb.batches.back().texture != r.texture || cb.batches.back().material != r.material)
        cb.batches.push_back({r.texture, r.material, quads, 0});
      const size_t from = static_cast<size_t>(r.firstQuad) * 4, to = from + static_cast<size_t>(r.quadCount) * 4;
      rc.positions.insert(rc.positions.end(), rc.runPositions.begin() + from, rc.runPositions.begin() + to);
      rc.colors.insert(rc.colors.end(), rc.runColors.begin() + from, rc.runColors.begin() + to);
      rc.uvs.insert(rc.uvs.end(), rc.runUvs.begin() + from, rc.runUvs.begin() + to);
      cb.batches.back().quadCount += r.quadCount;
      quads += r.quadCount;
    }
    rc.runs.clear();
    if (quads > 0) {
      if (!cb.mesh) {
        cb.mesh = Mesh::Create("UI canvas");
        cb.mesh->MarkDynamic();
      }
      Mesh& mesh = *cb.mesh;
      mesh.Clear(false);
      mesh.SetVertices(rc.positions);
      mesh.SetColors(rc.colors);
      mesh.SetUVs(0, rc.uvs);
      mesh.setSubMeshCount(static_cast<int>(cb.batches.size()));
      for (size_t b = 0; b < cb.batches.size(); ++b) {
        rc.indices.clear();
        const Batch& bt = cb.batches[b];
        for (int q = bt.firstQuad; q < bt.firstQuad + bt.quadCount; ++q) {
          int base = q * 4;
          rc.indices.insert(rc.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        mesh.SetIndices(rc.indices, MeshTopology::Triangles, static_cast<int>(b), false);
      }
    }
    cb.valid = true;
  }
  rc.visible.clear();
  if (cb.batches.empty() || !cb.mesh) return;

  std::shared_ptr<RenderTexture> previous = RenderTexture::active();
  RenderTexture::setActive(TargetOf(canvas));
  Vector2 size = canvas->renderSize();
  // One unit is one pixel, matching the placement made by SizeRootCanvas; the wide depth range
  // keeps graphics with a z offset from being cut off.
  Matrix4x4 proj = Matrix4x4::Ortho(0, size.x, 0, size.y, -100000.0f, 100000.0f);
  for (size_t b = 0; b < cb.batches.size(); ++b) {
    Batch& bt = cb.batches[b];
    // Many batches may share one material, so its texture is set right before each draw. The two
    // plain materials are untextured and need none.
    if (bt.material != rc.plainMaterial && bt.material != rc.opaqueMaterial)
      bt.material->SetTexture("_MainTex", bt.texture);
    Graphics::DrawMeshNow(cb.mesh, proj, bt.material, static_cast<int>(b));
    ++gDrawCalls;
  }
  RenderTexture::setActive(previous);
}

}  // namespace

void UISystem::Install() {
  static bool installed = false;
  // Further calls do nothing; hooks added twice would lay out and draw the UI twice a frame.
  if (installed) return;
  installed = true;
  AddLoopHook(LoopHook::Layout, 0, [] { UISystem::LayoutPass(); });
  AddLoopHook(LoopHook::Render, kUIRenderOrder, [] { UISystem::RenderPass(); });
  // A reset drops the slots, which hold raw canvas pointers, along with pending layout work; the
  // materials in the cache stay.
  PlayerLoop::AddResetListener([] {
    LayoutRebuilder::Clear();
    Cache().canvases.clear();
  });
}

// Lists the canvases that are drawn by themselves, back to front. One nested in another belongs to
// its parent's tree unless it overrides sorting, and any disabled canvas above hides it either
// way.
std::vector<Canvas*> UISystem::DrawRoots() {
  std::vector<Canvas*> roots;
  for (Canvas* c : Canvas::enabledCanvases()) {
    if (!c->isActiveAndEnabled()) continue;
    bool hidden = false, nested = false;
    for (Transform* t = c->transform()->parent(); t && !hidden; t = t->parent())
      for (Canvas* p : t->gameObject()->GetComponents<Canvas>()) {
        if (!p->enabled())
          hidden = true;
        else
          nested = true;
      }
    if (hidden || (nested && !c->overrideSorting)) continue;
    roots.push_back(c);
  }
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->creationIndex() < b->creationIndex();
  });
  return roots;
}

void UISystem::LayoutPass() {
  static const int kSection = FrameProfile::Section("UI");
  FrameProfile::Scope profile(kSection);
  detail::BumpRectGeneration();
  std::vector<Canvas*> roots = DrawRoots();
  // Roots get their size before any layout, because children are placed against it, and before the
  // scales are gathered, since sizing runs the scaler.
  for (Canvas* c : roots)
    if (c->isRootCanvas()) UISystem::SizeRootCanvas(c);
  // Text measures in whole pixels at the canvas scale: a new scale lays every layout out whole once.
  static std::vector<float> lastScales;
  std::vector<float> scales;
  for (Canvas* c : roots)
    if (c->isRootCanvas()) scales.push_back(c->scaleFactor());
  if (scales != lastScales) {
    LayoutRebuilder::ForgetCleanLayouts();
    lastScales = std::move(scales);
  }
  // Rectangles follow their setters and the hierarchy as it changes; what changed since the last pass is on the
  // rebuilder's lists.
  LayoutRebuilder::RestorePlacements();
  LayoutRebuilder::NoticeSizeChanges();
  LayoutRebuilder::RebuildPending();
  LayoutRebuilder::RecordSizes();
}

void UISystem::RenderPass() {
  static const int kSection = FrameProfile::Section("UI");
  FrameProfile::Scope profile(kSection);
  gDrawCalls = 0;
  std::vector<Canvas*> roots = DrawRoots();
  // The UI draws into whatever context the app or its cameras made; it never starts one itself.
  if (roots.empty() || !RenderDevice::HasContext()) return;
  RenderCache& rc = Cache();
  if (!rc.defaultMaterial) {
    auto shader = Shader::Find("UI/Default");
    if (!shader) return;
    rc.defaultMaterial = Material::Create(shader);
    rc.plainMaterial = Material::Create(shader);
    rc.plainMaterial->EnableKeyword("_UI_UNTEXTURED");
    // Copied after the keyword is set, so it is untextured too. One and Zero replace the target's
    // colour with the source's, which suits quads without transparency.
    rc.opaqueMaterial = Material::Create(*rc.plainMaterial);
    rc.opaqueMaterial->SetFloat("_SrcBlend", static_cast<float>(BlendMode::One));
    rc.opaqueMaterial->SetFloat("_DstBlend", static_cast<float>(BlendMode::Zero));
  }
  size_t index = 0;
  for (Canvas* c : roots) {
    if (c->renderMode == RenderMode::WorldSpace) continue;
    DrawCanvas(c, index++);
  }
  // A profiled frame charges the GPU's work to the pass that issued it, not to the next read-back (on a software
  // renderer that is the filling of the UI's pixels).
  if (FrameProfile::enabled()) {
    static const int kFill = FrameProfile::Section("UI fill");
    FrameProfile::Scope fill(kFill);
    RenderDevice::Finish();
  }
}

// Returns hits from front to back. With canvas A below B, where B draws g1 then g2, hits on all
// give g2, g1, then A's. World-space canvases are left out, as in RenderPass.
std::vector<Graphic*> UISystem::RaycastAll(Vector2 screenPoint) {
  std::vector<Graphic*> hits;
  std::vector<Canvas*> roots = DrawRoots();
  // Topmost canvas first; within one, the later drawn first.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    Canvas* c = *it;
    if (c->renderMode == RenderMode::WorldSpace) continue;
    std::vector<Graphic*> inCanvas;
    // The state's alpha is not consulted, so a faded graphic that DrawCanvas skips can still be
    // hit.
    auto visit = [&](Graphic& g, const VisitState& st) {
      if (!g.raycastTarget || !st.blocks) return;
      if (st.clipped && !st.clip.Contains(screenPoint)) return;
      if (g.Raycast(screenPoint, nullptr)) inCanvas.push_back(&g);
    };
    Visit(c->gameObject(), c, VisitState{}, visit);
    hits.insert(hits.end(), inCanvas.rbegin(), inCanvas.rend());
  }
  return hits;
}

int UISystem::lastDrawCallCount() { return gDrawCalls; }

}  // namespace engine
