/*
 * Supplies the importer tests with input: generated files read from the build directory, and tiny
 * glTF documents put together in memory. A test starts from a MiniGltf, adds data through View and
 * Accessor, edits the JSON in j directly and calls Bytes for the finished document. View and
 * Accessor return array indices, which is how glTF parts refer to each other, so a view is made
 * before the accessor that reads it. ExpectFormatError then checks that a broken document is
 * refused for the expected reason.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/vrm/GltfDocument.h"

namespace vrmtest {

inline std::string BuildDir() {
  const char* dir = std::getenv("QUILLORA_BUILD_DIR");
  return dir ? dir : ".";
}
inline std::string TestModel(const std::string& name) { return BuildDir() + "/test-models/" + name; }
inline std::string Asset(const std::string& name) { return BuildDir() + "/assets/" + name; }

// A missing file fails the test without stopping it; the caller goes on with an empty vector.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing generated model " << path;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Base64(const std::vector<uint8_t>& d) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  for (size_t i = 0; i < d.size(); i += 3) {
    // Bytes past the end count as zero here and show as '=' below: the single byte 0x4D gives v =
    // 0x4D0000 and the text "TQ==".
    const uint32_t v = (d[i] << 16) | ((i + 1 < d.size() ? d[i + 1] : 0) << 8) | (i + 2 < d.size() ? d[i + 2] : 0);
    s += t[(v >> 18) & 63];
    s += t[(v >> 12) & 63];
    s += i + 1 < d.size() ? t[(v >> 6) & 63] : '=';
    s += i + 2 < d.size() ? t[v & 63] : '=';
  }
  return s;
}

// A small self-contained glTF text document that tests mutate. Buffer bytes go into a data: URI.
struct MiniGltf {
  nlohmann::json j;
  std::vector<uint8_t> bin;

  // Starts data at the next multiple of 4, so that views of wider components stay aligned: after 6
  // bytes of indices the next view begins at 8. A stride of 0 leaves byteStride out, which glTF
  // reads as tightly packed.
  template <class T>
  int View(const std::vector<T>& data, int stride = 0) {
    while (bin.size() % 4) bin.push_back(0);
    const size_t at = bin.size();
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    bin.insert(bin.end(), p, p + data.size() * sizeof(T));
    nlohmann::json v = {{"buffer", 0}, {"byteOffset", at}, {"byteLength", data.size() * sizeof(T)}};
    if (stride) v["byteStride"] = stride;
    j["bufferViews"].push_back(v);
    return static_cast<int>(j["bufferViews"].size() - 1);
  }
  // count is in elements, not components or bytes, and is not compared with the view, so a test
  // can describe an accessor that overruns its data.
  int Accessor(int view, int componentType, size_t count, const char* type, size_t offset = 0) {
    nlohmann::json a = {{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}};
    if (offset) a["byteOffset"] = offset;
    j["accessors"].push_back(a);
    return static_cast<int>(j["accessors"].size() - 1);
  }

  // One triangle: positions, indices, a node and a scene.
  static MiniGltf Triangle() {
    MiniGltf g;
    g.j = {{"asset", {{"version", "2.0"}}},
           {"bufferViews", nlohmann::json::array()},
           {"accessors", nlohmann::json::array()}};
    const int pos = g.Accessor(g.View(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}), 5126, 3, "VEC3");
    // glTF requires min and max on POSITION accessors; they are written by hand and do not follow
    // later changes to the positions.
    g.j["accessors"][pos]["min"] = {0, 0, 0};
    g.j["accessors"][pos]["max"] = {1, 1, 0};
    const int idx = g.Accessor(g.View(std::vector<uint16_t>{0, 1, 2}), 5123, 3, "SCALAR");
    g.j["meshes"] = {{{"name", "Tri"}, {"primitives", {{{"attributes", {{"POSITION", pos}}}, {"indices", idx}}}}}};
    g.j["nodes"] = {{{"name", "Root"}, {"mesh", 0}}};
    g.j["scenes"] = {{{"nodes", {0}}}};
    g.j["scene"] = 0;
    return g;
  }

  // Works on copies, so a test can keep editing and call it again. A "buffers" entry that a test
  // put into j is replaced here.
  std::vector<uint8_t> Bytes() const {
    nlohmann::json out = j;
    std::vector<uint8_t> padded = bin;
    while (padded.size() % 4) padded.push_back(0);
    out["buffers"] = {
        {{"byteLength", padded.size()}, {"uri", "data:application/octet-stream;base64," + Base64(padded)}}};
    const std::string s = out.dump();
    return std::vector<uint8_t>(s.begin(), s.end());
  }
};

// Runs f, expecting a VrmFormatException whose message contains fragment.
template <class F>
void ExpectFormatError(F&& f, const std::string& fragment) {
  // Only VrmFormatException is caught; an exception of another type leaves this function.
  try {
    f();
    ADD_FAILURE() << "no exception; expected one naming \"" << fragment << "\"";
  } catch (const engine::vrm::VrmFormatException& e) {
    EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos)
        << "message: " << e.what() << "\nexpected: " << fragment;
  }
}

}  // namespace vrmtest
