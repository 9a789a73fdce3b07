/*
 * Turns the bytes of a glTF or GLB file into a checked GltfDocument and stops with
 * VrmFormatException at the first defect found. Both Parse overloads go through ParseDocument: the
 * container is split into JSON and BIN, the JSON is parsed and pre-checked, the caller's hook
 * runs, the model is read, and Validator then walks the result. Buffer bytes are reached through
 * spans that point either into the BIN chunk or into the model's own data, so the lifetime of the
 * input matters. Image bytes stay encoded throughout.
 */
#include "engine/vrm/GltfDocument.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "engine/platform/JsonReader.h"
#include "engine/vrm/GltfModelReader.h"

namespace engine::vrm {
namespace {

// These constants hold the values as ReadU32 assembles them, so the lowest byte (0x67, 'g') is the
// first one in the file.
constexpr uint32_t kGlbMagic = 0x46546C67u;  // "glTF"
constexpr uint32_t kChunkJson = 0x4E4F534Au;
constexpr uint32_t kChunkBin = 0x004E4942u;

// Reads little-endian whatever the host's byte order. The casts come before the shifts because a
// uint8_t promotes to signed int, which a shift by 24 could overflow. Nothing is bounds-checked:
// the caller must know that b holds at + 4 bytes.
uint32_t ReadU32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

// rfind with position 0 can match only at the start, which makes this a prefix test. Case counts:
// "DATA:" is treated as external.
bool IsDataUri(const std::string& uri) { return uri.rfind("data:", 0) == 0; }

// Never returns, so the code after a failed check may rely on the condition it tested.
[[noreturn]] void Fail(const std::string& message) { throw VrmFormatException(message); }

// tinygltf reaches files only through these; a self-contained model never needs them.
bool RefuseFileExists(const std::string&, void*) { return false; }
std::string RefuseExpand(const std::string& path, void*) { return path; }
// The text goes into err, which ParseDocument puts into the exception after trimming the trailing
// newline.
bool RefuseRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
  if (err) *err += "external URI refused: \"" + path + "\"\n";
  return false;
}
bool RefuseWrite(std::string* err, const std::string& path, const std::vector<unsigned char>&, void*) {
  if (err) *err += "file write refused: \"" + path + "\"\n";
  return false;
}

// Keeps the encoded bytes of data: URI images; buffer-view images are read from their view later. Never decodes.
bool KeepImageBytes(tinygltf::Image* image, const int index, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void* user) {
  // Returning true tells tinygltf that the image is done; ImageBytes finds its bytes through the
  // buffer view.
  if (image->bufferView >= 0) return true;
  auto* store = static_cast<std::vector<std::vector<uint8_t>>*>(user);
  // The store is indexed by image number, and images held in buffer views are skipped. With image
  // 0 in a view and image 1 as a data URI, the store grows to two entries and entry 0 stays empty.
  if (store->size() <= static_cast<size_t>(index)) store->resize(static_cast<size_t>(index) + 1);
  (*store)[static_cast<size_t>(index)].assign(bytes, bytes + size);
  return true;
}

// A value of the wrong type counts as missing, and so does 3.0, which JSON parsing stores as a
// float. Callers pass -1 where a missing value must fail or be skipped.
int64_t JsonInt(const nlohmann::json& o, const char* key, int64_t fallback) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number_integer()) return fallback;
  return it->get<int64_t>();
}

// Checks what tinygltf reads while it loads, before it loads: external URIs and the ranges of image buffer views.
void PreCheck(const nlohmann::json& j) {
  // A named array rather than a temporary: both branches of the conditionals below are then
  // lvalues of the same type, so the references bind without copying the JSON or dangling. A
  // missing or non-array member is treated as having no entries.
  const nlohmann::json empty = nlohmann::json::array();
  const auto& buffers = j.contains("buffers") && j["buffers"].is_array() ? j["buffers"] : empty;
  const auto& views = j.contains("bufferViews") && j["bufferViews"].is_array() ? j["bufferViews"] : empty;
  const auto& images = j.contains("images") && j["images"].is_array() ? j["images"] : empty;
  for (size_t i = 0; i < buffers.size(); ++i) {
    if (!buffers[i].is_object()) Fail(fmt::format("buffer {}: not an object", i));
    auto uri = buffers[i].find("uri");
    if (uri != buffers[i].end() && uri->is_string() && !IsDataUri(uri->get<std::string>()))
      Fail(fmt::format("buffer {}: external URI refused: \"{}\"", i, uri->get<std::string>()));
  }
  for (size_t i = 0; i < images.size(); ++i) {
    if (!images[i].is_object()) Fail(fmt::format("image {}: not an object", i));
    auto uri = images[i].find("uri");
    if (uri != images[i].end() && uri->is_string() && !IsDataUri(uri->get<std::string>()))
      Fail(fmt::format("image {}: external URI refused: \"{}\"", i, uri->get<std::string>()));
    const int64_t v = JsonInt(images[i], "bufferView", -1);
    // No buffer view: the image has a data URI or no source, so there is no range to check.
    if (v < 0) continue;
    if (static_cast<size_t>(v) >= views.size() || !views[v].is_object())
      Fail(fmt::format("image {}: buffer view {} does not exist", i, v));
    const int64_t b = JsonInt(views[v], "buffer", -1);
    if (b < 0 || static_cast<size_t>(b) >= buffers.size())
      Fail(fmt::format("buffer view {}: buffer {} does not exist", v, b));
    const int64_t off = JsonInt(views[v], "byteOffset", 0), len = JsonInt(views[v], "byteLength", -1);
    const int64_t blen = JsonInt(buffers[b], "byteLength", -1);
    // A missing byteLength arrives as -1 and is refused here. Testing off against blen first keeps
    // blen - off from going negative.
    if (off < 0 || len < 0 || blen < 0 || off > blen || len > blen - off)
      Fail(fmt::format("buffer view {}: byte range {}..{} exceeds buffer {} (length {})", v, off, off + len, b, blen));
  }
}

// A loader must refuse a model that needs an extension it does not know.
void CheckRequiredExtensions(const nlohmann::json& j) {
  // The list covers extensionsRequired only; an extension that a model merely uses without
  // requiring it does not stop the load.
  static constexpr std::string_view kSupported[] = {"KHR_materials_unlit", "VRM"};
  auto required = j.find("extensionsRequired");
  if (required == j.end()) return;
  if (!required->is_array()) Fail("extensionsRequired is not an array");
  for (const auto& name : *required) {
    if (!name.is_string()) Fail("extensionsRequired: an entry is not a string");
    const auto& n = name.get_ref<const std::string&>();
    // Tested before the list so that a VRM 1.0 model gets this message instead of the general one
    // about an unsupported extension.
    if (n.rfind("VRMC_", 0) == 0) Fail("VRM 1.0 is not supported");
    if (std::find(std::begin(kSupported), std::end(kSupported), n) == std::end(kSupported))
      Fail(fmt::format("the model requires the extension \"{}\", which is not supported", n));
  }
}

// Checks the indices and byte ranges of the loaded model, so that later code can follow them
// without testing each one. It holds references only and must not outlive the model or the spans.
// The methods build on each other: Accessors needs views that passed Buffers, Meshes reads indices
// through accessors that passed Accessors, and Nodes follows mesh attributes that passed Meshes.
struct Validator {
  const tinygltf::Model& m;
  const std::vector<std::span<const uint8_t>>& buffers;  // each buffer's bytes, wherever they are held

  // True when i is a valid index into n items. The value -1, which tinygltf uses for "not set",
  // fails too, so callers test for it first where a reference is optional.
  bool Has(size_t n, int i) const { return i >= 0 && static_cast<size_t>(i) < n; }

  void Buffers() {
    for (size_t i = 0; i < m.buffers.size(); ++i)
      if (m.buffers[i].data.empty() && !m.buffers[i].uri.empty() && !IsDataUri(m.buffers[i].uri))
        Fail(fmt::format("buffer {}: external URI refused: \"{}\"", i, m.buffers[i].uri));
    for (size_t i = 0; i < m.bufferViews.size(); ++i) {
      const auto& v = m.bufferViews[i];
      if (!Has(m.buffers.size(), v.buffer)) Fail(fmt::format("buffer view {}: buffer {} does not exist", i, v.buffer));
      // The length comes from the span and not from the model's data vector, because a buffer of
      // the BIN chunk is seen through a view of that chunk.
      const size_t blen = buffers[static_cast<size_t>(v.buffer)].size();
      // Written as a subtraction so that a huge offset plus length cannot wrap around. With a
      // buffer of 120 bytes, offset 100 and length 30, the test is 30 > 20 and the view is
      // refused.
      if (v.byteOffset > blen || v.byteLength > blen - v.byteOffset)
        Fail(fmt::format("buffer view {}: byte range {}..{} exceeds buffer {} (length {})", i, v.byteOffset,
                         static_cast<uint64_t>(v.byteOffset) + v.byteLength, v.buffer, blen));
      // Zero means tightly packed. Otherwise glTF allows multiples of 4 from 4 to 252.
      if (v.byteStride != 0 && (v.byteStride < 4 || v.byteStride > 252 || v.byteStride % 4 != 0))
        Fail(fmt::format("buffer view {}: byteStride {} is invalid", i, v.byteStride));
    }
  }

  // Checks that count elements, stride bytes apart, fit into a buffer view. The last element needs
  // only its own size, not a full stride: offset 12, stride 16, element 12 and count 3 end at 12 +
  // 32 + 12 = 56, so a view of 56 bytes is enough.
  void Range(const std::string& what, int view, size_t offset, size_t stride, size_t elem, size_t count) {
    if (!Has(m.bufferViews.size(), view)) Fail(fmt::format("{}: buffer view {} does not exist", what, view));
    const auto& v = m.bufferViews[static_cast<size_t>(view)];
    if (count == 0) return;
    // 64-bit arithmetic: count and stride come from the file and may be huge.
    const unsigned __int128 end =
        static_cast<unsigned __int128>(offset) + static_cast<unsigned __int128>(stride) * (count - 1) + elem;
    if (end > v.byteLength) {
      // The clamp is for the message only; the comparison above uses the full width.
      const uint64_t shown = end > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max()
                                                                        : static_cast<uint64_t>(end);
      Fail(fmt::format("{}: byte range {}..{} exceeds buffer view {} (length {})", what, offset, shown, view,
                       v.byteLength));
    }
  }

  void Accessors() {
    for (size_t i = 0; i < m.accessors.size(); ++i) {
      const auto& a = m.accessors[i];
      const std::string what = fmt::format("accessor {}", i);
      const size_t elem = AccessorElementSize(a.componentType, a.type);
      // A size of 0 is how AccessorElementSize reports a component type or shape it does not
      // accept. Past this point elem is a usable size.
      if (elem == 0) Fail(fmt::format("{}: component type {} / type {} is invalid", what, a.componentType, a.type));
      // An accessor without a buffer view has no byte range to limit its count, so this cap of
      // 268,435,456 elements is what bounds it.
      if (a.count > (1u << 28)) Fail(fmt::format("{}: count {} is too large", what, a.count));
      if (a.bufferView >= 0) {
        if (!Has(m.bufferViews.size(), a.bufferView))
          Fail(fmt::format("{}: buffer view {} does not exist", what, a.bufferView));
        const size_t stride = m.bufferViews[static_cast<size_t>(a.bufferView)].byteStride;
        // With a stride below the element size, neighbouring elements would overlap.
        if (stride != 0 && stride < elem)
          Fail(fmt::format("{}: byteStride {} is smaller than its element ({} bytes)", what, stride, elem));
        // A packed view has stride 0, so the element size takes its place; otherwise Range would
        // let elements pile up at one offset.
        Range(what, a.bufferView, a.byteOffset, stride ? stride : elem, elem, a.count);
      }
      if (a.sparse.isSparse) {
        const auto& s = a.sparse;
        // Sparse entries replace elements of the accessor, so there cannot be more of them than
        // elements.
        if (s.count < 0 || static_cast<size_t>(s.count) > a.count)
          Fail(fmt::format("{}: sparse count {} is invalid", what, s.count));
        const size_t isz = AccessorElementSize(s.indices.componentType, TINYGLTF_TYPE_SCALAR);
        // Only unsigned types can be indices. The size test alone is not enough: BYTE, SHORT and
        // FLOAT have a size, and ReadIndex would misread their values.
        if (isz == 0 || s.indices.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
            s.indices.componentType == TINYGLTF_COMPONENT_TYPE_BYTE ||
            s.indices.componentType == TINYGLTF_COMPONENT_TYPE_SHORT ||
            s.indices.componentType == TINYGLTF_COMPONENT_TYPE_INT)
          Fail(fmt::format("{}: sparse index component type {} is invalid", what, s.indices.componentType));
        // Sparse indices and values are packed, so the element size serves as the stride and the
        // view's own byteStride is not used. The values have the accessor's type, hence elem for
        // them and isz for the indices.
        Range(what + " sparse indices", s.indices.bufferView, static_cast<size_t>(s.indices.byteOffset), isz, isz,
              static_cast<size_t>(s.count));
        Range(what + " sparse values", s.values.bufferView, static_cast<size_t>(s.values.byteOffset), elem, elem,
              static_cast<size_t>(s.count));
        const auto bytes = View(s.indices.bufferView).subspan(static_cast<size_t>(s.indices.byteOffset));
        for (int k = 0; k < s.count; ++k) {
          const uint64_t idx = ReadIndex(bytes, static_cast<size_t>(k) * isz, s.indices.componentType);
          // A larger index would make the replacement land outside the accessor's elements.
          if (idx >= a.count) Fail(fmt::format("{}: sparse index {} exceeds count {}", what, idx, a.count));
        }
      }
    }
  }

  // Has no checks of its own: the view must have passed Buffers, since an offset or length beyond
  // the buffer makes subspan undefined behaviour.
  std::span<const uint8_t> View(int view) const {
    const auto& v = m.bufferViews[static_cast<size_t>(view)];
    return buffers[static_cast<size_t>(v.buffer)].subspan(v.byteOffset, v.byteLength);
  }

  // Widens an unsigned component at a byte offset. Any other type falls into the default and is
  // read as four raw bytes, so callers must have narrowed componentType to the unsigned types
  // before.
  static uint64_t ReadIndex(std::span<const uint8_t> b, size_t at, int componentType) {
    switch (componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return b[at];
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return static_cast<uint64_t>(b[at]) | static_cast<uint64_t>(b[at + 1]) << 8;
      default: return ReadU32(b, at);
    }
  }

  // Checks the shape and component type of the attributes known by name. The prefix tests cover
  // every set number, such as TEXCOORD_0 and TEXCOORD_1; a name outside the list leaves ok true
  // and passes.
  void CheckAttribute(const std::string& where, const std::string& name, const tinygltf::Accessor& a) {
    auto is = [&](int type, std::initializer_list<int> comps) {
      if (a.type != type) return false;
      for (int c : comps)
        if (a.componentType == c) return true;
      return false;
    };
    constexpr int F = TINYGLTF_COMPONENT_TYPE_FLOAT, UB = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                  US = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    bool ok = true;
    if (name == "POSITION" || name == "NORMAL")
      ok = is(TINYGLTF_TYPE_VEC3, {F});
    else if (name == "TANGENT")
      ok = is(TINYGLTF_TYPE_VEC4, {F});
    else if (name.rfind("TEXCOORD_", 0) == 0)
      ok = is(TINYGLTF_TYPE_VEC2, {F, UB, US});
    else if (name.rfind("COLOR_", 0) == 0)
      ok = is(TINYGLTF_TYPE_VEC3, {F, UB, US}) || is(TINYGLTF_TYPE_VEC4, {F, UB, US});
    else if (name.rfind("JOINTS_", 0) == 0)
      ok = is(TINYGLTF_TYPE_VEC4, {UB, US});
    else if (name.rfind("WEIGHTS_", 0) == 0)
      ok = is(TINYGLTF_TYPE_VEC4, {F, UB, US});
    if (!ok)
      Fail(fmt::format("{}: attribute {} has an invalid type (component type {}, type {})", where, name,
                       a.componentType, a.type));
  }

  // Largest value of an integer accessor (indices, joints).
  uint64_t MaxValue(const tinygltf::Accessor& a) {
    if (a.bufferView < 0) return 0;  // all zero (sparse integer attributes are not allowed for these)
    const auto bytes = View(a.bufferView);
    const size_t csize = AccessorElementSize(a.componentType, TINYGLTF_TYPE_SCALAR);
    // Components per element, from the two sizes: a VEC4 of unsigned shorts gives 8 / 2 = 4.
    const size_t comps = AccessorElementSize(a.componentType, a.type) / csize;
    // Interleaved views step by their byteStride. With stride 32, component 3 of element 2 in a
    // VEC4 of unsigned shorts lies at 2 * 32 + 3 * 2 = 70 bytes past the accessor's offset.
    const size_t stride = m.bufferViews[static_cast<size_t>(a.bufferView)].byteStride
                              ? m.bufferViews[static_cast<size_t>(a.bufferView)].byteStride
                              : csize * comps;
    uint64_t best = 0;
    for (size_t i = 0; i < a.count; ++i)
      for (size_t c = 0; c < comps; ++c)
        best = std::max(best, ReadIndex(bytes, a.byteOffset + i * stride + c * csize, a.componentType));
    return best;
  }

  // Checks each primitive against the number of its POSITION elements, which is the vertex count
  // that the other attributes, the indices and the morph targets must agree with.
  void Meshes() {
    for (size_t mi = 0; mi < m.meshes.size(); ++mi)
      for (size_t pi = 0; pi < m.meshes[mi].primitives.size(); ++pi) {
        const auto& p = m.meshes[mi].primitives[pi];
        const std::string where = fmt::format("mesh {} primitive {}", mi, pi);
        // glTF numbers its seven topologies 0 (points) to 6 (triangle fan).
        if (p.mode < 0 || p.mode > 6) Fail(fmt::format("{}: mode {} is invalid", where, p.mode));
        if (p.material != -1 && !Has(m.materials.size(), p.material))
          Fail(fmt::format("{}: material {} does not exist", where, p.material));
        auto pos = p.attributes.find("POSITION");
        if (pos == p.attributes.end()) Fail(fmt::format("{}: no POSITION attribute", where));
        size_t vertices = 0;
        // Two passes are needed because the attributes are sorted by name: NORMAL is visited
        // before POSITION, when the vertex count is still 0. The first pass also proves that the
        // accessors exist, which lets the second index them directly.
        for (const auto& [name, acc] : p.attributes) {
          if (!Has(m.accessors.size(), acc))
            Fail(fmt::format("{}: attribute {} refers to accessor {}, which does not exist", where, name, acc));
          const auto& a = m.accessors[static_cast<size_t>(acc)];
          CheckAttribute(where, name, a);
          if (name == "POSITION") vertices = a.count;
        }
        for (const auto& [name, acc] : p.attributes) {
          const auto& a = m.accessors[static_cast<size_t>(acc)];
          if (a.count != vertices)
            Fail(fmt::format("{}: attribute {} has {} elements, POSITION has {}", where, name, a.count, vertices));
        }
        if (p.indices >= 0) {
          if (!Has(m.accessors.size(), p.indices))
            Fail(fmt::format("{}: indices accessor {} does not exist", where, p.indices));
          const auto& a = m.accessors[static_cast<size_t>(p.indices)];
          if (a.type != TINYGLTF_TYPE_SCALAR || (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                                                 a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                                                 a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
            Fail(fmt::format("{}: indices accessor {} is not unsigned scalar", where, p.indices));
          // MaxValue reads the buffer view only and would not see the replaced values, so the
          // range check below would prove nothing for them.
          if (a.sparse.isSparse) Fail(fmt::format("{}: sparse indices accessor {} is not supported", where, p.indices));
          const uint64_t top = a.count ? MaxValue(a) : 0;
          // The largest index stands for all of them: 24 vertices allow 0 to 23. An accessor with
          // no elements has nothing to compare.
          if (a.count && top >= vertices)
            Fail(fmt::format("{}: index {} in accessor {} is out of range (vertex count {})", where, top, p.indices,
                             vertices));
        }
        // Morph targets hold one displacement per vertex, so their counts must match the base
        // mesh.
        for (size_t t = 0; t < p.targets.size(); ++t)
          for (const auto& [name, acc] : p.targets[t]) {
            if (!Has(m.accessors.size(), acc))
              Fail(fmt::format("{} target {}: {} refers to accessor {}, which does not exist", where, t, name, acc));
            const auto& a = m.accessors[static_cast<size_t>(acc)];
            if (a.count != vertices)
              Fail(fmt::format("{} target {}: {} has {} elements, POSITION has {}", where, t, name, a.count, vertices));
            if ((name == "POSITION" || name == "NORMAL") &&
                (a.type != TINYGLTF_TYPE_VEC3 || a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT))
              Fail(fmt::format("{} target {}: {} is not float VEC3", where, t, name));
            // Three components here but four for the base attribute: the fourth is the tangent's
            // handedness, which a morph target does not change.
            if (name == "TANGENT" && (a.type != TINYGLTF_TYPE_VEC3 || a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT))
              Fail(fmt::format("{} target {}: TANGENT is not float VEC3", where, t));
          }
        // Morph weights belong to the mesh and apply to its primitives together, so target numbers
        // must mean the same in each. Only a primitive with targets of its own is compared with
        // primitive 0.
        if (!p.targets.empty() && pi > 0 && p.targets.size() != m.meshes[mi].primitives[0].targets.size())
          Fail(fmt::format("{}: {} morph targets, primitive 0 has {}", where, p.targets.size(),
                           m.meshes[mi].primitives[0].targets.size()));
      }
  }

  // Proves that the nodes form a forest and that what they refer to exists. It needs the attribute
  // accessors checked by Meshes, because the joint test at the end follows them without testing
  // again.
  void Nodes() {
    const size_t n = m.nodes.size();
    // The parent of each node, -1 for a root. Filled from the child lists, since glTF stores no
    // parent links.
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i) {
      const auto& node = m.nodes[i];
      if (node.mesh != -1 && !Has(m.meshes.size(), node.mesh))
        Fail(fmt::format("node {}: mesh {} does not exist", i, node.mesh));
      if (node.skin != -1 && !Has(m.skins.size(), node.skin))
        Fail(fmt::format("node {}: skin {} does not exist", i, node.skin));
      if (node.camera != -1 && !Has(m.cameras.size(), node.camera))
        Fail(fmt::format("node {}: camera {} does not exist", i, node.camera));
      // An empty matrix means that the file gave none.
      if (!node.matrix.empty() && node.matrix.size() != 16)
        Fail(fmt::format("node {}: matrix has {} values", i, node.matrix.size()));
      for (int c : node.children) {
        // Must come before the lookups in parent, which use c as an index.
        if (!Has(n, c)) Fail(fmt::format("node {}: child {} does not exist", i, c));
        // Also catches a child listed twice by the same node, as its parent is already set the
        // second time.
        if (parent[static_cast<size_t>(c)] != -1)
          Fail(fmt::format("node {}: child {} already has parent {}", i, c, parent[static_cast<size_t>(c)]));
        parent[static_cast<size_t>(c)] = static_cast<int>(i);
      }
    }
    // With one parent each, a cycle shows as a walk up that never reaches a root.
    for (size_t i = 0; i < n; ++i) {
      // Without a cycle a walk up has at most n - 1 steps. If nodes 0 and 1 are each other's
      // child, the walk from 0 visits 1, 0, 1, and the third step exceeds n = 2.
      size_t steps = 0;
      for (int p = parent[i]; p != -1; p = parent[static_cast<size_t>(p)])
        if (++steps > n) Fail(fmt::format("node {}: the node hierarchy has a cycle", i));
    }
    for (size_t s = 0; s < m.scenes.size(); ++s)
      for (int root : m.scenes[s].nodes) {
        if (!Has(n, root)) Fail(fmt::format("scene {}: node {} does not exist", s, root));
        // A scene entry that also has a parent would put the same node into the hierarchy at two
        // places.
        if (parent[static_cast<size_t>(root)] != -1) Fail(fmt::format("scene {}: node {} is not a root", s, root));
      }
    if (m.defaultScene != -1 && !Has(m.scenes.size(), m.defaultScene))
      Fail(fmt::format("default scene {} does not exist", m.defaultScene));
    // Joint numbers are checked here and not with the meshes, because only a node pairs a mesh
    // with a skin; one mesh may be used by several nodes with different skins.
    for (size_t i = 0; i < n; ++i) {
      const auto& node = m.nodes[i];
      if (node.mesh < 0) continue;
      const size_t joints = node.skin >= 0 ? m.skins[static_cast<size_t>(node.skin)].joints.size() : 0;
      for (const auto& p : m.meshes[static_cast<size_t>(node.mesh)].primitives)
        for (const auto& [name, acc] : p.attributes) {
          // Without a skin on the node, the joint numbers are not used to look anything up.
          if (name.rfind("JOINTS_", 0) != 0 || node.skin < 0) continue;
          const uint64_t top = MaxValue(m.accessors[static_cast<size_t>(acc)]);
          // A joint number is a position in the skin's joint list, not a node index: a skin with
          // 20 joints allows 0 to 19. The weights are not consulted.
          if (top >= joints)
            Fail(fmt::format("node {}: mesh {} uses joint {} but skin {} has {} joints", i, node.mesh, top, node.skin,
                             joints));
        }
    }
  }

  // Checks that joints and skeleton are existing nodes and that the optional inverse bind matrices
  // cover the joints.
  void Skins() {
    for (size_t i = 0; i < m.skins.size(); ++i) {
      const auto& s = m.skins[i];
      for (int j : s.joints)
        if (!Has(m.nodes.size(), j)) Fail(fmt::format("skin {}: joint node {} does not exist", i, j));
      if (s.skeleton != -1 && !Has(m.nodes.size(), s.skeleton))
        Fail(fmt::format("skin {}: skeleton node {} does not exist", i, s.skeleton));
      if (s.inverseBindMatrices != -1) {
        if (!Has(m.accessors.size(), s.inverseBindMatrices))
          Fail(fmt::format("skin {}: accessor {} does not exist", i, s.inverseBindMatrices));
        const auto& a = m.accessors[static_cast<size_t>(s.inverseBindMatrices)];
        if (a.type != TINYGLTF_TYPE_MAT4 || a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
          Fail(fmt::format("skin {}: inverse bind matrices accessor {} is not float MAT4", i, s.inverseBindMatrices));
        // More matrices than joints are accepted; fewer would leave a joint without one.
        if (a.count < s.joints.size())
          Fail(fmt::format("skin {}: {} inverse bind matrices for {} joints", i, a.count, s.joints.size()));
      }
    }
  }

  void MaterialsAndTextures() {
    // The value -1 means that the slot has no texture. The material number and slot name serve the
    // message only.
    auto tex = [&](size_t mi, const char* slot, int index) {
      if (index != -1 && !Has(m.textures.size(), index))
        Fail(fmt::format("material {}: {} texture {} does not exist", mi, slot, index));
    };
    for (size_t i = 0; i < m.materials.size(); ++i) {
      const auto& mat = m.materials[i];
      tex(i, "base colour", mat.pbrMetallicRoughness.baseColorTexture.index);
      tex(i, "metallic-roughness", mat.pbrMetallicRoughness.metallicRoughnessTexture.index);
      tex(i, "normal", mat.normalTexture.index);
      tex(i, "occlusion", mat.occlusionTexture.index);
      tex(i, "emissive", mat.emissiveTexture.index);
    }
    // A texture may lack an image or a sampler, so -1 passes for both.
    for (size_t i = 0; i < m.textures.size(); ++i) {
      const auto& t = m.textures[i];
      if (t.source != -1 && !Has(m.images.size(), t.source))
        Fail(fmt::format("texture {}: image {} does not exist", i, t.source));
      if (t.sampler != -1 && !Has(m.samplers.size(), t.sampler))
        Fail(fmt::format("texture {}: sampler {} does not exist", i, t.sampler));
    }
    for (size_t i = 0; i < m.images.size(); ++i) {
      const auto& img = m.images[i];
      if (!img.uri.empty() && !IsDataUri(img.uri))
        Fail(fmt::format("image {}: external URI refused: \"{}\"", i, img.uri));
      if (img.bufferView != -1 && !Has(m.bufferViews.size(), img.bufferView))
        Fail(fmt::format("image {}: buffer view {} does not exist", i, img.bufferView));
    }
  }

  // Checks references only: samplers must name existing accessors, and channels existing samplers
  // and nodes. Key times and value types are not examined.
  void Animations() {
    for (size_t i = 0; i < m.animations.size(); ++i) {
      const auto& an = m.animations[i];
      for (size_t s = 0; s < an.samplers.size(); ++s)
        if (!Has(m.accessors.size(), an.samplers[s].input) || !Has(m.accessors.size(), an.samplers[s].output))
          Fail(fmt::format("animation {} sampler {}: accessor does not exist", i, s));
      for (size_t c = 0; c < an.channels.size(); ++c) {
        // Sampler indices are local to the animation, hence the test against an.samplers and not a
        // list of the model.
        if (!Has(an.samplers.size(), an.channels[c].sampler))
          Fail(fmt::format("animation {} channel {}: sampler {} does not exist", i, c, an.channels[c].sampler));
        // A channel without a target node is accepted.
        if (an.channels[c].target_node != -1 && !Has(m.nodes.size(), an.channels[c].target_node))
          Fail(fmt::format("animation {} channel {}: node {} does not exist", i, c, an.channels[c].target_node));
      }
    }
  }
};

}  // namespace

// Bytes in one accessor element: component size times component count, so a float VEC3 takes 12
// and a float MAT4 takes 64. With TINYGLTF_TYPE_SCALAR it gives the size of a single component.
// The result is 0 for an unaccepted type, so check it before dividing by it.
size_t AccessorElementSize(int componentType, int type) {
  size_t c = 0;
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: c = 1; break;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: c = 2; break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: c = 4; break;
    // tinygltf also has constants for signed INT and DOUBLE; they end here, as glTF accessors do
    // not allow them.
    default: return 0;
  }
  switch (type) {
    case TINYGLTF_TYPE_SCALAR: return c;
    case TINYGLTF_TYPE_VEC2: return 2 * c;
    case TINYGLTF_TYPE_VEC3: return 3 * c;
    case TINYGLTF_TYPE_VEC4: return 4 * c;
    case TINYGLTF_TYPE_MAT2: return 4 * c;
    case TINYGLTF_TYPE_MAT3: return 9 * c;
    case TINYGLTF_TYPE_MAT4: return 16 * c;
    default: return 0;
  }
}

// Finds the JSON and BIN parts without copying: the results are views into bytes, which must stay
// alive as long as they are used.
GltfChunks SplitGltfContainer(std::span<const uint8_t> bytes) {
  GltfChunks out;
  // Without the magic, the whole input is taken as the JSON text of a plain glTF file; whether it
  // is JSON shows when it is parsed.
  if (bytes.size() < 4 || ReadU32(bytes, 0) != kGlbMagic) {
    if (bytes.empty()) Fail("empty file");
    out.json = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return out;
  }
  out.binary = true;
  // The 12-byte file header plus the 8-byte header of the first chunk.
  if (bytes.size() < 20)
    Fail(fmt::format("GLB: file of {} bytes is shorter than its header (truncated file)", bytes.size()));
  const uint32_t version = ReadU32(bytes, 4), length = ReadU32(bytes, 8);
  if (version != 2) Fail(fmt::format("GLB: version {} is not supported", version));
  if (length > bytes.size())
    Fail(fmt::format("GLB: header length {} exceeds the file size {} (truncated file)", length, bytes.size()));
  if (length < bytes.size()) bytes = bytes.first(length);
  const uint32_t jsonLen = ReadU32(bytes, 12), jsonType = ReadU32(bytes, 16);
  if (jsonType != kChunkJson) Fail(fmt::format("GLB: first chunk type 0x{:08x} is not JSON", jsonType));
  if (jsonLen > bytes.size() - 20)
    Fail(fmt::format("GLB: JSON chunk length {} exceeds the {} bytes after its header", jsonLen, bytes.size() - 20));
  out.json = std::string_view(reinterpret_cast<const char*>(bytes.data() + 20), jsonLen);
  size_t at = 20 + static_cast<size_t>(jsonLen);
  // Chunks start on 4-byte boundaries, so the position is rounded up: a JSON length of 21 gives
  // 41, which becomes 44.
  at = (at + 3) & ~size_t{3};
  // The BIN chunk is optional. If the file ends at the JSON, bin stays empty, while one to seven
  // leftover bytes are too few for a chunk header and are refused below.
  if (at + 8 <= bytes.size()) {
    const uint32_t binLen = ReadU32(bytes, at), binType = ReadU32(bytes, at + 4);
    if (binType != kChunkBin) Fail(fmt::format("GLB: second chunk type 0x{:08x} is not BIN", binType));
    if (binLen > bytes.size() - at - 8)
      Fail(
          fmt::format("GLB: BIN chunk length {} exceeds the {} bytes after its header", binLen, bytes.size() - at - 8));
    // Anything after the BIN chunk is ignored.
    out.bin = bytes.subspan(at + 8, binLen);
  } else if (at < bytes.size()) {
    Fail(fmt::format("GLB: {} stray bytes after the JSON chunk", bytes.size() - at));
  }
  return out;
}

// A bad index throws std::out_of_range through at(); a negative one becomes a huge size_t and
// throws as well. The range itself was checked by Validator::Buffers, so subspan needs no test.
std::span<const uint8_t> GltfDocument::BufferViewBytes(int view) const {
  const auto& v = model_.bufferViews.at(static_cast<size_t>(view));
  return buffers_.at(static_cast<size_t>(v.buffer)).subspan(v.byteOffset, v.byteLength);
}

// Counts the buffers whether the model holds them or they are views into the BIN chunk.
size_t GltfDocument::BufferBytes() const {
  size_t total = 0;
  for (const auto& b : buffers_) total += b.size();
  return total;
}

// The encoded bytes, from the buffer view if the image has one, otherwise from the data URI kept
// by KeepImageBytes. An image with neither gives an empty span. The document must outlive the
// result.
std::span<const uint8_t> GltfDocument::ImageBytes(int image) const {
  const auto& img = model_.images.at(static_cast<size_t>(image));
  if (img.bufferView >= 0) return BufferViewBytes(img.bufferView);
  if (static_cast<size_t>(image) < dataUriImages_.size()) return dataUriImages_[static_cast<size_t>(image)];
  return {};
}

GltfDocument ParseDocument(std::span<const uint8_t> bytes, const JsonCheckedHook& onJsonChecked, bool borrowBin) {
  const GltfChunks chunks = SplitGltfContainer(bytes);
  GltfDocument doc;
  doc.binary_ = chunks.binary;
  try {
    doc.json_ = JsonReader::Parse(chunks.json);
  } catch (const nlohmann::json::exception& e) {
    Fail(fmt::format("JSON: {}", e.what()));
  }
  if (!doc.json_.is_object()) Fail("JSON: the document is not an object");
  // Must run before ReadGltfModel, which already follows the references checked here.
  PreCheck(doc.json_);
  CheckRequiredExtensions(doc.json_);
  // In a GLB, a buffer without a uri stands for the BIN chunk, so such a buffer cannot be filled
  // when the chunk is absent or empty.
  if (chunks.binary && chunks.bin.empty() && doc.json_.contains("buffers") && doc.json_["buffers"].is_array()) {
    for (const auto& b : doc.json_["buffers"])
      if (b.is_object() && !b.contains("uri")) Fail("GLB: a buffer uses the BIN chunk, but the file has none");
  }
  // Runs before the model is read, so a caller can reject a file early by throwing. The call is
  // outside the try blocks, and its exceptions reach the caller unchanged.
  if (onJsonChecked) onJsonChecked(doc.json_, chunks);

  // A local that sources only points to; it has to live until ReadGltfModel returns.
  tinygltf::FsCallbacks fs{&RefuseFileExists, &RefuseExpand, &RefuseRead, &RefuseWrite, nullptr};
  GltfModelSources sources;
  sources.bin = GltfBinChunk{chunks.bin, chunks.binary, borrowBin};
  sources.fs = &fs;
  sources.imageLoader = &KeepImageBytes;
  // KeepImageBytes gets this as a void pointer and casts it back, so the type of dataUriImages_
  // and that cast must change together.
  sources.imageLoaderData = &doc.dataUriImages_;
  std::vector<int64_t> chunkLengths;
  std::string err, warn;
  bool ok = false;
  try {
    ok = ReadGltfModel(doc.json_, sources, doc.model_, chunkLengths, err, warn);
  } catch (const std::exception& e) {
    Fail(fmt::format("glTF: {}", e.what()));
  }
  // Failure can come as an exception or as false with text in err. The refusing callbacks end
  // their lines with a newline, which is trimmed to keep the message on one line.
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    Fail(fmt::format("glTF: {}", err.empty() ? "could not be parsed" : err));
  }
  // One span per buffer, in the model's order, so buffer indices work for both lists. A
  // chunkLengths entry of 0 or more marks a buffer lying at the start of the BIN chunk; a negative
  // one marks a buffer held in the model. Those spans point into the model's vectors, which must
  // not be resized afterwards.
  doc.buffers_.reserve(doc.model_.buffers.size());
  for (size_t i = 0; i < doc.model_.buffers.size(); ++i)
    doc.buffers_.push_back(chunkLengths[i] >= 0 ? chunks.bin.first(static_cast<size_t>(chunkLengths[i]))
                                                : std::span<const uint8_t>(doc.model_.buffers[i].data));
  // Keep this order: later checks index through what earlier ones have proved. Nodes, for example,
  // reads joint accessors that Accessors and Meshes must have passed.
  Validator v{doc.model_, doc.buffers_};
  v.Buffers();
  v.Accessors();
  v.Meshes();
  v.Skins();
  v.Nodes();
  v.MaterialsAndTextures();
  v.Animations();
  return doc;
}

// The caller keeps ownership of the bytes here, so borrowing of the BIN chunk is switched off.
GltfDocument Parse(std::span<const uint8_t> bytes, const JsonCheckedHook& onJsonChecked) {
  return ParseDocument(bytes, onJsonChecked, false);
}

// Shares ownership of the bytes, which allows the BIN chunk to be borrowed: the document keeps the
// pointer and with it the memory its spans refer to.
GltfDocument Parse(std::shared_ptr<const std::vector<uint8_t>> bytes, const JsonCheckedHook& onJsonChecked) {
  // A null pointer is a caller's mistake and not a bad file, hence a different exception type.
  if (!bytes) throw std::invalid_argument("Parse: no bytes");
  // Parsing comes before the pointer is moved into the document. Moving a shared_ptr leaves the
  // vector where it is, so the spans made here stay valid.
  GltfDocument doc = ParseDocument(std::span<const uint8_t>(*bytes), onJsonChecked, true);
  // The buffers of the BIN chunk are views into these bytes.
  doc.file_ = std::move(bytes);
  return doc;
}

}  // namespace engine::vrm
