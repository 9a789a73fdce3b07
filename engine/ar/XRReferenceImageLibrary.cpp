/*
 * Keeps reference images in libraries, either filled directly or extended at run time through
 * jobs. Each picture is reduced to a grey copy, top row first, which decides whether an image can
 * be tracked. A scheduled image is judged at once but joins its library only from the next frame
 * on. No thread or callback does this: reading a run-time library's count, version or elements
 * first takes in the jobs that are due. The handle returned to the caller reads the same job and
 * compares the same frame number, so its status agrees with the library.
 */
#include "engine/ar/XRReferenceImageLibrary.h"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/Time.h"

namespace engine {

// The result is fixed when the job is scheduled; due() only decides when it may be seen.
struct AddReferenceImageJobState::Job {
  int dueFrame = 0;
  AddReferenceImageJobStatus result = AddReferenceImageJobStatus::ErrorUnknown;
  XRReferenceImage image;
  bool due() const { return Time::frameCount() >= dueFrame; }
};

namespace {

// The SplitMix64 generator. The state moves by an odd constant and so passes through all 64-bit
// values before repeating, and the mixing steps map different states to different results.
uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Whether the tracker could follow this picture: big enough and with some contrast.
bool Trackable(const ReferenceImagePicture* p) {
  // A null picture, from an unreadable texture or unusable pixels, is rejected here like one that
  // is too small.
  if (!p || p->width < 16 || p->height < 16) return false;
  double sum = 0, sq = 0;
  for (uint8_t g : p->grey) {
    sum += g;
    sq += static_cast<double>(g) * g;
  }
  double n = static_cast<double>(p->grey.size());
  // Variance is the mean of the squares minus the square of the mean. The limit of 4 asks for a
  // deviation of more than 2 grey levels: half 100 and half 104 gives exactly 4 and fails, while
  // 100 and 106 gives 9 and passes.
  double var = sq / n - (sum / n) * (sum / n);
  return var > 4.0;
}

}  // namespace

// Prints the usual 8-4-4-4-12 groups, the high half filling the first three. High 1 and low 2 give
// 00000000-0000-0001-0000-000000000002.
std::string SerializableGuid::ToString() const {
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", guidHigh >> 32, (guidHigh >> 16) & 0xFFFF,
                     guidHigh & 0xFFFF, guidLow >> 48, guidLow & 0xFFFFFFFFFFFFull);
}

SerializableGuid SerializableGuid::NewGuid() {
  static uint64_t state = 0x51554C4C4F5241ull;
  // Values in braces are evaluated from left to right, so the order of the two draws is fixed. The
  // state starts from the same constant in every run, so the ids repeat in the same order of
  // calls.
  return {SplitMix(state), SplitMix(state)};
}

XRReferenceImage::XRReferenceImage(SerializableGuid guid, std::string name, std::optional<Vector2> size,
                                   std::shared_ptr<Texture2D> texture,
                                   std::shared_ptr<const ReferenceImagePicture> picture)
    : guid_(guid), name_(std::move(name)), size_(size), texture_(std::move(texture)), picture_(std::move(picture)) {}

// Matches by guid, not by name or address, so an image is also found in a run-time library copied
// from the one it came from.
int IReferenceImageLibrary::indexOf(const XRReferenceImage& image) const {
  for (int i = 0; i < count(); ++i)
    if ((*this)[i].guid() == image.guid()) return i;
  return -1;
}

std::shared_ptr<const ReferenceImagePicture> ReferenceImagePictureFrom(std::span<const uint8_t> px, int w, int h,
                                                                       TextureFormat format) {
  int bpp = format == TextureFormat::R8                                            ? 1
            : format == TextureFormat::RGB24                                       ? 3
            : (format == TextureFormat::RGBA32 || format == TextureFormat::ARGB32) ? 4
                                                                                   : 0;
  // Gives null for an unsupported format, an empty size or too few bytes. Surplus bytes are
  // ignored.
  if (bpp == 0 || w <= 0 || h <= 0 || px.size() < static_cast<size_t>(w) * h * bpp) return nullptr;
  auto pic = std::make_shared<ReferenceImagePicture>();
  pic->width = w;
  pic->height = h;
  pic->grey.resize(static_cast<size_t>(w) * h);
  // ARGB32 has its alpha byte first; skipping it lets p[0] to p[2] be R, G and B for each colour
  // format.
  int off = format == TextureFormat::ARGB32 ? 1 : 0;
  for (int y = 0; y < h; ++y) {
    // The input starts with the bottom row: for h = 4, output row 0 reads input row 3.
    const uint8_t* row = px.data() + static_cast<size_t>(h - 1 - y) * w * bpp;  // top row first
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * bpp + off;
      // R8 is taken as it is. Colour uses weights that add up to 256, so white stays 255.
      pic->grey[static_cast<size_t>(y) * w + x] =
          bpp == 1 ? p[0] : static_cast<uint8_t>((77u * p[0] + 150u * p[1] + 29u * p[2] + 128u) >> 8);
    }
  }
  return pic;
}

namespace {
std::shared_ptr<const ReferenceImagePicture> PictureOf(const Texture2D& t) {
  if (!t.isReadable()) return nullptr;
  auto raw = t.GetRawTextureData();
  return ReferenceImagePictureFrom(raw, t.width(), t.height(), t.format());
}
// A height of zero or less means it should follow from the picture's proportions: a size of (0.2,
// 0) for 400 x 300 pixels becomes (0.2, 0.15). With no size given, none is made up.
std::optional<Vector2> FullSize(std::optional<Vector2> size, int w, int h) {
  if (size && size->y <= 0.0f && w > 0) size->y = size->x * static_cast<float>(h) / static_cast<float>(w);
  return size;
}
}  // namespace

const XRReferenceImage& XRReferenceImageLibrary::Add(std::string name, std::shared_ptr<Texture2D> texture,
                                                     std::optional<Vector2> size) {
  // The picture and the dimensions must be read before the texture is moved into the new entry
  // below.
  auto pic = texture ? PictureOf(*texture) : nullptr;
  int w = texture ? texture->width() : 0, h = texture ? texture->height() : 0;
  images_.emplace_back(SerializableGuid::NewGuid(), std::move(name), FullSize(size, w, h), std::move(texture),
                       std::move(pic));
  return images_.back();
}

const XRReferenceImage& XRReferenceImageLibrary::Add(std::string name, std::span<const uint8_t> pixels, Vector2Int dim,
                                                     TextureFormat format, std::optional<Vector2> size) {
  images_.emplace_back(SerializableGuid::NewGuid(), std::move(name), FullSize(size, dim.x, dim.y), nullptr,
                       ReferenceImagePictureFrom(pixels, dim.x, dim.y, format));
  return images_.back();
}

const XRReferenceImage& XRReferenceImageLibrary::operator[](int i) const {
  if (i < 0 || i >= count()) throw std::out_of_range("reference image index out of range");
  return images_[static_cast<size_t>(i)];
}

// Jobs are appended with a due frame that does not decrease, so it is enough to look at the front
// and stop at the first that is not due. Being const, it lets plain reads bring the library up to
// date.
void RuntimeReferenceImageLibrary::ProcessJobs() const {
  while (!pending_.empty() && pending_.front()->due()) {
    // The pointer is copied first because erasing destroys the element in the list.
    auto job = pending_.front();
    pending_.erase(pending_.begin());
    if (job->result == AddReferenceImageJobStatus::Success) {
      images_.push_back(job->image);
      // Failed jobs are dropped without changing the version, so a new version means that an image
      // was really added.
      ++version_;
    }
  }
}

int RuntimeReferenceImageLibrary::count() const {
  ProcessJobs();
  return static_cast<int>(images_.size());
}

const XRReferenceImage& RuntimeReferenceImageLibrary::operator[](int i) const {
  // The call to count() also takes in due jobs, so an image that became due this frame can be
  // reached by its index at once.
  if (i < 0 || i >= count()) throw std::out_of_range("reference image index out of range");
  return images_[static_cast<size_t>(i)];
}

uint64_t RuntimeReferenceImageLibrary::version() const {
  ProcessJobs();
  return version_;
}

AddReferenceImageJobStatus AddReferenceImageJobState::status() const {
  if (!job_) return AddReferenceImageJobStatus::None;
  // Depends on the frame number alone, so the status changes even if nobody has read the library
  // yet.
  return job_->due() ? job_->result : AddReferenceImageJobStatus::Pending;
}

bool AddReferenceImageJobState::IsDone() const {
  AddReferenceImageJobStatus s = status();
  // A handle without a job has status None and therefore counts as done.
  return s != AddReferenceImageJobStatus::Pending;
}

// Copies keep their guids. Jobs still waiting in the source are not taken over. The version starts
// at the number of images, as if each had been added: 3 images give 3, and the next addition makes
// it 4.
MutableRuntimeReferenceImageLibrary::MutableRuntimeReferenceImageLibrary(const IReferenceImageLibrary& source) {
  for (int i = 0; i < source.count(); ++i) images_.push_back(source[i]);
  version_ = images_.size();
}

AddReferenceImageJobState MutableRuntimeReferenceImageLibrary::ScheduleAddImageWithValidationJob(
    std::shared_ptr<Texture2D> texture, std::string name, std::optional<float> width) {
  if (!texture) throw std::invalid_argument("ScheduleAddImageWithValidationJob: texture is null");
  auto pic = PictureOf(*texture);
  // Read before the texture is moved into Schedule; afterwards the pointer would be empty.
  int w = texture->width(), h = texture->height();
  return Schedule(std::move(texture), std::move(pic), w, h, std::move(name), width);
}

AddReferenceImageJobState MutableRuntimeReferenceImageLibrary::ScheduleAddImageWithValidationJob(
    std::span<const uint8_t> pixels, Vector2Int dim, TextureFormat format, std::string name,
    std::optional<float> width) {
  // Schedule divides by the width, so an empty size is refused here. Too few bytes or an
  // unsupported format do not throw but end as ErrorInvalidImage. The pixels are turned into a
  // grey copy during the call, so the caller may release them afterwards.
  if (dim.x <= 0 || dim.y <= 0) throw std::invalid_argument("ScheduleAddImageWithValidationJob: empty picture");
  return Schedule(nullptr, ReferenceImagePictureFrom(pixels, dim.x, dim.y, format), dim.x, dim.y, std::move(name),
                  width);
}

AddReferenceImageJobState MutableRuntimeReferenceImageLibrary::Schedule(
    std::shared_ptr<Texture2D> texture, std::shared_ptr<const ReferenceImagePicture> pic, int w, int h,
    std::string name, std::optional<float> width) {
  if (name.empty()) throw std::invalid_argument("ScheduleAddImageWithValidationJob: name is empty");
  // NaN and infinity are refused too. Leaving the width out is allowed and gives an image without
  // a size.
  if (width && !(std::isfinite(*width) && *width > 0.0f))
    throw std::invalid_argument("ScheduleAddImageWithValidationJob: width must be a positive number of metres");
  auto job = std::make_shared<AddReferenceImageJobState::Job>();
  // Although the check below finishes at once, the job stays Pending for the rest of this frame.
  job->dueFrame = Time::frameCount() + 1;
  // Must come before the picture is moved into the image below.
  job->result =
      Trackable(pic.get()) ? AddReferenceImageJobStatus::Success : AddReferenceImageJobStatus::ErrorInvalidImage;
  std::optional<Vector2> size;
  // The height follows the picture's proportions: a width of 0.3 for 600 x 400 pixels gives 0.2.
  if (width) size = Vector2(*width, *width * static_cast<float>(h) / static_cast<float>(w));
  job->image = XRReferenceImage(SerializableGuid::NewGuid(), std::move(name), size, std::move(texture), std::move(pic));
  pending_.push_back(job);
  return AddReferenceImageJobState(job);
}

}  // namespace engine
