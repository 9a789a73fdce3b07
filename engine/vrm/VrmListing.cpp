/*
 * Gets a model's meta and thumbnail by seeking to small ranges of the file: the first 20 bytes,
 * the JSON chunk, then the BIN chunk's header and the thumbnail's own bytes. A file without the
 * GLB magic is read whole as JSON and yields the meta alone. File refuses a range outside the file
 * before it allocates for it, and Int and At turn missing or mistyped JSON into fallbacks, so a
 * broken reference means no thumbnail rather than a failure.
 */
#include "engine/vrm/VrmListing.h"

#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "engine/platform/JsonReader.h"
#include "engine/vrm/VrmFormatException.h"

namespace engine::vrm {
namespace {

constexpr uint32_t kGlbMagic = 0x46546C67u;
constexpr uint32_t kChunkJson = 0x4E4F534Au;
constexpr uint32_t kChunkBin = 0x004E4942u;

// Builds the value from little-endian bytes one at a time, so neither host byte order nor
// alignment matters. The caller must have four bytes at b.
uint32_t U32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

class File {
 public:
  explicit File(const std::string& path) : in_(path, std::ios::binary), path_(path) {
    if (!in_) throw VrmFormatException(fmt::format("cannot open \"{}\"", path));
    in_.seekg(0, std::ios::end);
    // tellg gives -1 on failure; clamping makes that an empty file instead of a huge unsigned
    // size.
    size_ = static_cast<uint64_t>(std::max<std::streamoff>(0, in_.tellg()));
  }
  uint64_t size() const { return size_; }
  std::vector<uint8_t> Read(uint64_t at, uint64_t length) {
    // Compares by subtraction because at + length could wrap in 64 bits; the first test keeps
    // size_ - at from going below zero.
    if (at > size_ || length > size_ - at)
      throw VrmFormatException(
          fmt::format("{} bytes at {} lie beyond the end of the file ({} bytes)", length, at, size_));
    std::vector<uint8_t> out(static_cast<size_t>(length));
    in_.seekg(static_cast<std::streamoff>(at));
    in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length));
    if (static_cast<uint64_t>(in_.gcount()) != length)
      throw VrmFormatException(fmt::format("cannot read \"{}\"", path_));
    return out;
  }

 private:
  std::ifstream in_;
  std::string path_;
  uint64_t size_ = 0;
};

// A value stored as 3.0 is not an integer to the parser and gives the fallback too.
int64_t Int(const nlohmann::json& o, const char* key, int64_t fallback) {
  if (!o.is_object()) return fallback;
  auto it = o.find(key);
  return it != o.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

// The result points into o, so the parsed document must outlive it.
const nlohmann::json* At(const nlohmann::json& o, const char* key, int64_t index) {
  if (!o.is_object() || index < 0) return nullptr;
  auto it = o.find(key);
  if (it == o.end() || !it->is_array() || static_cast<uint64_t>(index) >= it->size()) return nullptr;
  return &(*it)[static_cast<size_t>(index)];
}

}  // namespace

VrmListing VrmListing::Read(const std::string& path, const ListingLimits& limits) {
  File file(path);
  // The minimum lets a file shorter than four bytes reach the text branch instead of throwing
  // here.
  const std::vector<uint8_t> magic = file.Read(0, std::min<uint64_t>(file.size(), 4));
  if (magic.size() < 4 || U32(magic.data()) != kGlbMagic) {
    // A glTF text file: all of it is the JSON (its images are data: URIs, not listed).
    if (file.size() > limits.maxJsonBytes)
      throw VrmFormatException(
          fmt::format("glTF: the file of {} bytes is larger than the {} allowed", file.size(), limits.maxJsonBytes));
    VrmListing out;
    out.meta = ReadVrmMeta(file.Read(0, file.size()), false).meta;
    return out;
  }
  if (file.size() < 20)
    throw VrmFormatException(fmt::format("file of {} bytes is no GLB (truncated file)", file.size()));
  const std::vector<uint8_t> header = file.Read(0, 20);
  if (U32(header.data() + 4) != 2)
    throw VrmFormatException(fmt::format("GLB: version {} is not supported", U32(header.data() + 4)));
  const uint64_t length = std::min<uint64_t>(U32(header.data() + 8), file.size());
  const uint64_t jsonLength = U32(header.data() + 12);
  if (U32(header.data() + 16) != kChunkJson) throw VrmFormatException("GLB: the first chunk is not JSON");
  if (jsonLength > limits.maxJsonBytes)
    throw VrmFormatException(
        fmt::format("GLB: the JSON chunk of {} bytes is larger than the {} allowed", jsonLength, limits.maxJsonBytes));
  if (jsonLength > length - 20)
    throw VrmFormatException(fmt::format("GLB: JSON chunk length {} exceeds the file (truncated file)", jsonLength));
  std::vector<uint8_t> json = file.Read(20, jsonLength);

  // The meta is read as from a file of the JSON chunk alone.
  std::vector<uint8_t> alone;
  // The file's own header cannot be reused, as its total length also counts the BIN chunk. With
  // 100 bytes of JSON the total written here is 120.
  alone.reserve(20 + json.size());
  PutU32(alone, kGlbMagic);
  PutU32(alone, 2);
  PutU32(alone, static_cast<uint32_t>(20 + json.size()));
  PutU32(alone, static_cast<uint32_t>(json.size()));
  PutU32(alone, kChunkJson);
  alone.insert(alone.end(), json.begin(), json.end());
  VrmListing out;
  out.meta = ReadVrmMeta(alone, false).meta;
  if (out.meta.texture < 0) return out;

  // The thumbnail's bytes, when they are in the BIN chunk (data: URIs and external files are not listed).
  const nlohmann::json doc =
      JsonReader::Parse(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()));
  // Follows texture, image, buffer view and buffer. A missing key reads as -1, which At refuses,
  // and the null then passes down to the single test below.
  const nlohmann::json* texture = At(doc, "textures", out.meta.texture);
  const nlohmann::json* image = texture ? At(doc, "images", Int(*texture, "source", -1)) : nullptr;
  const nlohmann::json* view = image ? At(doc, "bufferViews", Int(*image, "bufferView", -1)) : nullptr;
  const nlohmann::json* buffer = view ? At(doc, "buffers", Int(*view, "buffer", -1)) : nullptr;
  if (!buffer || buffer->contains("uri")) return out;
  // Chunks start on multiples of four: a jsonLength of 101 ends at 121, so the BIN chunk is looked
  // for at 124.
  const uint64_t binAt = (20 + jsonLength + 3) & ~uint64_t{3};
  if (binAt + 8 > length) throw VrmFormatException("GLB: the thumbnail's buffer is in a BIN chunk the file lacks");
  const std::vector<uint8_t> binHeader = file.Read(binAt, 8);
  const uint64_t binLength = U32(binHeader.data());
  if (U32(binHeader.data() + 4) != kChunkBin || binLength > length - binAt - 8)
    throw VrmFormatException("GLB: the BIN chunk's header is damaged");
  const int64_t offset = Int(*view, "byteOffset", 0), size = Int(*view, "byteLength", -1);
  // The offset is tested first so the subtraction cannot wrap, and a missing byteLength arrives as
  // -1 and is refused. With a 100-byte chunk and offset 90, a size of 20 exceeds the 10 left and
  // throws.
  if (offset < 0 || size < 0 || static_cast<uint64_t>(offset) > binLength ||
      static_cast<uint64_t>(size) > binLength - static_cast<uint64_t>(offset))
    throw VrmFormatException("thumbnail: its buffer view lies outside the BIN chunk");
  if (static_cast<uint64_t>(size) > limits.maxThumbnailBytes)
    throw VrmFormatException(
        fmt::format("thumbnail: {} bytes, more than the {} allowed", size, limits.maxThumbnailBytes));
  // View offsets count from the chunk's data, hence the 8 bytes of chunk header added to binAt.
  const std::vector<uint8_t> bytes = file.Read(binAt + 8 + static_cast<uint64_t>(offset), static_cast<uint64_t>(size));
  out.thumbnail = DecodeImageBytes(bytes, "thumbnail", limits.image);
  return out;
}

}  // namespace engine::vrm
