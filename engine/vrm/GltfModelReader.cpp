// The one translation unit that holds tinygltf's implementation (see CMakeLists.txt for why it is not the .so), so the
// reader below may use tinygltf's readers of single objects.
#include "engine/vrm/GltfModelReader.h"

#include <fstream>  // the writer uses it even without file access

#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>

namespace engine::vrm {

namespace {

// Calls read(element) for each element of root[key] when that is an array; false as soon as one fails. An element
// that is not an object is refused as tinygltf refuses it.
template <class Read>
bool EachObject(const nlohmann::json& root, const char* key, std::string& err, Read read) {
  // A missing key, or a value that is not an array, counts as an empty list and succeeds, so
  // optional lists need no test by the caller.
  auto it = root.find(key);
  if (it == root.end() || !it->is_array()) return true;
  // Elements are visited in array order, and the callers' read appends one entry for each it
  // accepts. That keeps a glTF index equal to the position in the model's list.
  for (const auto& o : *it) {
    if (!o.is_object()) {
      err += std::string("`") + key + "' does not contain an JSON object.";
      return false;
    }
    if (!read(o)) return false;
  }
  return true;
}

// A buffer that is the GLB's BIN chunk, left in place: its length is checked as tinygltf checks it.
bool ReadBorrowedBuffer(const nlohmann::json& o, const GltfBinChunk& bin, tinygltf::Buffer& buffer,
                        int64_t& chunkLength, std::string& err) {
  size_t byteLength = 0;
  // byteLength is required here: the property reader fails and fills err when it is absent.
  if (!tinygltf::ParseUnsignedProperty(&byteLength, &err, o, "byteLength", true, "Buffer")) return false;
  // Tested apart from the length, since a byteLength of 0 would pass the comparison below even
  // with no chunk.
  if (bin.bytes.empty()) {
    err += "Invalid binary data in `Buffer', or GLB with empty BIN chunk.\n";
    return false;
  }
  // A shorter buffer is fine because a GLB chunk is padded to four bytes: a byteLength of 10 in a
  // 12-byte chunk passes, and chunkLength becomes 10, leaving the padding out.
  if (byteLength > bin.bytes.size()) {
    err +=
        "Invalid `byteLength'. Must be equal or less than binary size: `byteLength' = " + std::to_string(byteLength) +
        ", binary size = " + std::to_string(bin.bytes.size()) + "\n";
    return false;
  }
  // These three are optional, so their results are ignored. buffer.data stays empty: whoever reads
  // this buffer must take its bytes from the chunk, using chunkLength.
  tinygltf::ParseStringProperty(&buffer.name, &err, o, "name", false);
  tinygltf::ParseExtensionsProperty(&buffer.extensions, &err, o);
  tinygltf::ParseExtrasProperty(&buffer.extras, o);
  chunkLength = static_cast<int64_t>(byteLength);
  return true;
}

}  // namespace

// Reads the lists in a fixed order: buffers, views, accessors and meshes, then the view targets,
// then everything else. model and chunkLengths are reset at the start, while err and warn are only
// appended to. On false, model keeps whatever was read before the failure, so the caller must not
// use it.
bool ReadGltfModel(const nlohmann::json& root, const GltfModelSources& sources, tinygltf::Model& model,
                   std::vector<int64_t>& chunkLengths, std::string& err, std::string& warn) {
  using namespace tinygltf;
  const GltfBinChunk& bin = sources.bin;
  model = Model();
  chunkLengths.clear();
  auto asset = root.find("asset");
  // The version must be a JSON string: "2.0" passes, the number 2.0 is refused with the message
  // below. Passing also proves that asset may be dereferenced afterwards.
  const bool versioned =
      asset != root.end() && asset->is_object() && asset->contains("version") && (*asset)["version"].is_string();
  if (!versioned) {
    err += "\"asset\" object not found in .gltf or not an object type\n";
    return false;
  }
  ParseAsset(&model.asset, &err, *asset, false);
  for (const char* list : {"extensionsUsed", "extensionsRequired"}) {
    auto it = root.find(list);
    if (it == root.end() || !it->is_array()) continue;
    auto& out = std::string_view(list) == "extensionsUsed" ? model.extensionsUsed : model.extensionsRequired;
    // A name that is not a string becomes an empty entry instead of being dropped, so the list
    // keeps the array's length.
    for (const auto& name : *it) out.push_back(name.is_string() ? name.get<std::string>() : std::string());
  }
  const bool buffersOk = EachObject(root, "buffers", err, [&](const nlohmann::json& o) {
    Buffer buffer;
    // Stays -1 for a buffer whose bytes tinygltf stores in buffer.data; 0 or more marks one left
    // in the BIN chunk. Exactly one entry is pushed per buffer, so chunkLengths shares the index
    // of model.buffers.
    int64_t chunkLength = -1;
    // A buffer with a uri goes to ParseBuffer even inside a GLB, since its bytes are not in the
    // chunk. Without borrow, ParseBuffer gets the chunk and makes its own copy.
    if (bin.binary && bin.borrow && !o.contains("uri")) {
      if (!ReadBorrowedBuffer(o, bin, buffer, chunkLength, err)) return false;
    } else if (!ParseBuffer(&buffer, &err, o, false, sources.fs, "", bin.binary, bin.bytes.data(), bin.bytes.size())) {
      return false;
    }
    model.buffers.push_back(std::move(buffer));
    chunkLengths.push_back(chunkLength);
    return true;
  });
  if (!buffersOk) return false;
  // The && chain stops at the first list that fails, so err describes that failure. All three
  // lists must be complete before the target pass, which goes from a primitive through its
  // accessor to a view.
  const bool ok = EachObject(root, "bufferViews", err,
                             [&](const nlohmann::json& o) {
                               BufferView view;
                               if (!ParseBufferView(&view, &err, o, false)) return false;
                               model.bufferViews.push_back(std::move(view));
                               return true;
                             }) &&
                  EachObject(root, "accessors", err,
                             [&](const nlohmann::json& o) {
                               Accessor accessor;
                               if (!ParseAccessor(&accessor, &err, o, false)) return false;
                               model.accessors.push_back(std::move(accessor));
                               return true;
                             }) &&
                  EachObject(root, "meshes", err, [&](const nlohmann::json& o) {
                    Mesh mesh;
                    if (!ParseMesh(&mesh, &model, &err, o, false)) return false;
                    model.meshes.push_back(std::move(mesh));
                    return true;
                  });
  if (!ok) return false;
  // Index lists must lie in a buffer view, and views without a target get the one their use gives, as tinygltf's load
  // does.
  auto target = [&](int accessor, int kind) {
    // An index out of range is passed over without an error, and so is an accessor without a
    // buffer view, which glTF allows for vertex attributes.
    if (accessor < 0 || static_cast<size_t>(accessor) >= model.accessors.size()) return;
    const int view = model.accessors[static_cast<size_t>(accessor)].bufferView;
    // Assigned whatever the view held before, so the last use visited decides: if a primitive's
    // indices and positions share a view, it ends as ARRAY_BUFFER, because attributes come after
    // indices.
    if (view >= 0 && static_cast<size_t>(view) < model.bufferViews.size())
      model.bufferViews[static_cast<size_t>(view)].target = kind;
  };
  for (const auto& mesh : model.meshes)
    for (const auto& p : mesh.primitives) {
      // A primitive drawn without indices has -1 here and skips these checks.
      if (p.indices >= 0) {
        if (static_cast<size_t>(p.indices) >= model.accessors.size()) {
          err += "primitive indices accessor out of bounds";
          return false;
        }
        const int view = model.accessors[static_cast<size_t>(p.indices)].bufferView;
        // Stricter than the lambda above: an index accessor with no buffer view has -1 here and
        // fails the whole read.
        if (view < 0 || static_cast<size_t>(view) >= model.bufferViews.size()) {
          err += "accessor[" + std::to_string(p.indices) + "] invalid bufferView";
          return false;
        }
        target(p.indices, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
      }
      for (const auto& [name, accessor] : p.attributes) target(accessor, TINYGLTF_TARGET_ARRAY_BUFFER);
      for (const auto& t : p.targets)
        for (const auto& [name, accessor] : t) target(accessor, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
  // Raised only after an image is stored, so during ParseImage it equals the position the image
  // will take in model.images.
  int imageIndex = 0;
  // These lists are stored as read: references between them, such as a node's mesh or a skin's
  // joints, are not compared with the list sizes in this function, so that has to happen before
  // they are used as indices.
  const bool rest = EachObject(root, "nodes", err,
                               [&](const nlohmann::json& o) {
                                 Node node;
                                 if (!ParseNode(&node, &err, o, false)) return false;
                                 model.nodes.push_back(std::move(node));
                                 return true;
                               }) &&
                    EachObject(root, "scenes", err,
                               [&](const nlohmann::json& o) {
                                 Scene scene;
                                 // Scenes are put together from single properties whose results
                                 // are ignored. A scene without nodes is still added, which keeps
                                 // the index of the scenes after it.
                                 ParseIntegerArrayProperty(&scene.nodes, &err, o, "nodes", false);
                                 ParseStringProperty(&scene.name, &err, o, "name", false);
                                 ParseExtensionsProperty(&scene.extensions, &err, o);
                                 ParseExtrasProperty(&scene.extras, o);
                                 model.scenes.push_back(std::move(scene));
                                 return true;
                               }) &&
                    EachObject(root, "materials", err,
                               [&](const nlohmann::json& o) {
                                 Material material;
                                 if (!ParseMaterial(&material, &err, o, false)) return false;
                                 model.materials.push_back(std::move(material));
                                 return true;
                               }) &&
                    EachObject(root, "images", err,
                               [&](const nlohmann::json& o) {
                                 // A buffer view's picture is read from the view when it is decoded; only a data: URI
                                 // is handed to the loader here.
                                 Image image;
                                 // A local copy, because ParseImage takes a non-const pointer to
                                 // the loader and sources is const.
                                 LoadImageDataFunction loader = sources.imageLoader;
                                 if (!ParseImage(&image, imageIndex, &err, &warn, o, false, "", sources.fs, &loader,
                                                 sources.imageLoaderData))
                                   return false;
                                 model.images.push_back(std::move(image));
                                 ++imageIndex;
                                 return true;
                               }) &&
                    EachObject(root, "textures", err,
                               [&](const nlohmann::json& o) {
                                 Texture texture;
                                 if (!ParseTexture(&texture, &err, o, false, "")) return false;
                                 model.textures.push_back(std::move(texture));
                                 return true;
                               }) &&
                    EachObject(root, "animations", err,
                               [&](const nlohmann::json& o) {
                                 Animation animation;
                                 if (!ParseAnimation(&animation, &err, o, false)) return false;
                                 model.animations.push_back(std::move(animation));
                                 return true;
                               }) &&
                    EachObject(root, "skins", err,
                               [&](const nlohmann::json& o) {
                                 Skin skin;
                                 if (!ParseSkin(&skin, &err, o, false)) return false;
                                 model.skins.push_back(std::move(skin));
                                 return true;
                               }) &&
                    EachObject(root, "samplers", err,
                               [&](const nlohmann::json& o) {
                                 Sampler sampler;
                                 if (!ParseSampler(&sampler, &err, o, false)) return false;
                                 model.samplers.push_back(std::move(sampler));
                                 return true;
                               }) &&
                    EachObject(root, "cameras", err, [&](const nlohmann::json& o) {
                      Camera camera;
                      if (!ParseCamera(&camera, &err, o, false)) return false;
                      model.cameras.push_back(std::move(camera));
                      return true;
                    });
  if (!rest) return false;
  // A missing scene, or one that is not an integer, such as 1.0, is no error and leaves
  // defaultScene at tinygltf's own -1. The number is not compared with the count of scenes here.
  if (auto scene = root.find("scene"); scene != root.end() && scene->is_number_integer())
    model.defaultScene = scene->get<int>();
  return true;
}

}  // namespace engine::vrm
