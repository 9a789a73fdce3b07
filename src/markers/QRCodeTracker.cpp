/*
 * Follows QR codes from camera frame to tracked reference image, and registers picture markers
 * from a list file or a download. Update runs one pass at a time: a pass decodes a frame, gathers
 * rays for each usable code and, once a code is measured, draws it again and adds it to the image
 * library with its printed width. Each code has one record whose phase goes from Detected through
 * Positioned to Tracking, and listeners get an event at each stage. Picture markers raise the same
 * three events but come with their width, so they skip the measuring.
 */
#include "src/markers/QRCodeTracker.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/ar/XRReferenceImageLibrary.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageCodec.h"
#include "engine/tasks/Awaitables.h"
#include "src/markers/MarkerList.h"

namespace quillora {

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr float kImageMarkerAddDelaySeconds = 3.0f;
// Marker pictures are photos or prints: larger files or sides are refused before decoding.
constexpr uintmax_t kMaxMarkerPictureBytes = 32u << 20;
constexpr int kMaxMarkerPictureSide = 4096;

// The prefix keeps the ids of QR codes and of picture markers apart.
std::string NewId(const char* prefix) { return prefix + SerializableGuid::NewGuid().ToString(); }

// The re-drawn symbol takes only the add job's completion from the library; a failed job faults this task and
// the task library logs it, leaving the code Positioned.
Task<void> AwaitAdded(Ref<QRCodeTracker> tracker, std::shared_ptr<QRCodeTrackingData> record,
                      Task<AddReferenceImageJobStatus> add, std::function<void()> announce) {
  // The job may outlast the tracker, so the tracker is tested before the record changes or anyone
  // is told.
  co_await add;
  if (!tracker) co_return;
  record->phase = QRCodeTrackingPhase::Tracking;
  announce();
}

// Loads a picture file as an RGBA32 texture. Null stands for every refusal: a file that is
// missing, larger than 32 MiB or not decodable. The size is checked before any byte is read into
// memory.
std::shared_ptr<Texture2D> PictureTexture(const fs::path& path) {
  std::error_code ec;
  uintmax_t bytes = fs::file_size(path, ec);
  if (ec || bytes > kMaxMarkerPictureBytes) return nullptr;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return nullptr;
  std::optional<DecodedImage> image = ImageCodec::Decode(data, kMaxMarkerPictureSide);
  if (!image || image->width <= 0 || image->height <= 0) return nullptr;
  // Widened before multiplying, so that the pixel count is not computed in int.
  const size_t n = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  std::vector<uint8_t> rgba(n * 4);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = &image->pixels[i * static_cast<size_t>(image->channels)];
    // One channel is grey and two are grey with alpha; the grey value is repeated in red, green
    // and blue. Pictures without alpha become opaque. The default case copies four bytes a pixel.
    switch (image->channels) {
      case 1:
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = p[0];
        rgba[i * 4 + 3] = 255;
        break;
      case 2:
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = p[0];
        rgba[i * 4 + 3] = p[1];
        break;
      case 3:
        rgba[i * 4] = p[0];
        rgba[i * 4 + 1] = p[1];
        rgba[i * 4 + 2] = p[2];
        rgba[i * 4 + 3] = 255;
        break;
      default: std::copy(p, p + 4, &rgba[i * 4]); break;
    }
  }
  return Texture2D::CreateFromRawData(image->width, image->height, TextureFormat::RGBA32, false, std::move(rgba));
}

}  // namespace

// Finder centres lie 3.5 modules in from the symbol's edges, so they are 7 modules closer together
// than the full width. Version 1 has 21 modules with centres 14 apart: a measured 0.14 m gives a
// width of 0.21 m.
float QRCodeTracker::PrintedWidth(float size, int version) {
  const float modules = static_cast<float>(4 * version + 17);
  const float centreSpan = static_cast<float>(4 * version + 10);
  return modules / centreSpan * size;
}

void QRCodeTracker::Raise(TrackingEvent& event, const ModelLoadingInfoPtr& info, const std::string& id) {
  if (!event.empty()) event.Invoke(info, id);
}

// The flag keeps a second Start from registering the whole list again.
void QRCodeTracker::Start() {
  if (markerListRead_) return;
  markerListRead_ = true;
  ReadMarkerListFile();
}

// A pass can span several frames; frames that arrive meanwhile are not queued. The task is
// preserved because it is both kept here for the test and handed to Forget.
void QRCodeTracker::Update() {
  if (TrackQRCodeTask.Valid() && !TrackQRCodeTask.IsCompleted()) return;
  TrackQRCodeTask = TrackQRCode().Preserve();
  Forget(TrackQRCodeTask);
}

// One pass over the current camera image. Records are keyed by contents, so two prints with equal
// contents share one record and are measured as one code.
Task<void> QRCodeTracker::TrackQRCode() {
  // The tracker can be destroyed while this coroutine is suspended, so this handle is tested after
  // a wait before members are used again.
  Ref<QRCodeTracker> self(this);
  ARCameraImageContainer* container = arCameraImageContainer.get();
  if (!container) throw std::runtime_error("QRCodeTracker: no camera image container is set");
  std::shared_ptr<Texture2D> texture = container->GetCameraImage(TextureFormat::RGB24);
  if (!texture) co_return;
  // An image with the stamp of the last one is the same frame and would add nothing. Without a
  // stamp, every image is decoded.
  if (std::optional<double> stamp = container->lastImageTimestamp()) {
    if (lastImageTimestamp_ == stamp) co_return;
    lastImageTimestamp_ = stamp;
  }

  // This frame's view: the decode may take several frames while the camera moves on.
  Camera* camera = Camera::main();
  if (!camera) throw std::runtime_error("QRCodeTracker: the scene has no main camera");
  const Vector3 cameraPosition = camera->transform()->position();
  const Quaternion cameraRotation = camera->transform()->rotation();
  const Matrix4x4 projection = camera->projectionMatrix();
  const Vector2 imageSize(static_cast<float>(texture->width()), static_cast<float>(texture->height()));

  std::optional<std::vector<QRCodeResult>> results = co_await qrCodeDecoder.DecodeQRCode(texture);
  // No symbol: this runs on the decoder's worker thread, so nothing may be touched.
  if (!results) co_return;
  // A filled result arrives on the main thread, so members and the scene may be used from here on.
  if (!self) co_return;

  for (const QRCodeResult& result : *results) {
    // This reference stays valid across the waits below, because `results` lives in the
    // coroutine's frame.
    const QRCodeContents& contents = result.qrCodeContents;
    // Read directly in the bottom-first texture means the print itself is a mirror image.
    if (contents.isMirrored) continue;
    // The re-encoder writes one data segment (behind an ECI designator when the print has one); any other symbol
    // would not be drawn again module for module.
    int segments = 0, ecis = 0;
    qr::SegmentMode dataMode = qr::SegmentMode::Terminator;
    // ECI, one byte segment and a terminator count as one segment and one designator, so the code
    // is accepted with the byte mode as dataMode. A numeric segment followed by a byte segment
    // counts as two and is skipped.
    for (qr::SegmentMode mode : contents.modeNameList) {
      if (mode == qr::SegmentMode::ECI) {
        ++ecis;
      } else if (mode != qr::SegmentMode::Terminator) {
        ++segments;
        dataMode = mode;
      }
    }
    if (segments != 1 || ecis > 1) continue;

    std::shared_ptr<QRCodeTrackingData> record;
    if (auto found = qrCodeTrackingDatas.find(contents); found != qrCodeTrackingDatas.end()) {
      record = found->second;
    } else {
      // The first sighting fixes the id and the stored data for good. The record is in both
      // containers before the event is raised, so a listener can already find it.
      record = std::make_shared<QRCodeTrackingData>();
      record->id = NewId("QRCodeImage:");
      record->phase = QRCodeTrackingPhase::Detected;
      record->modelLoadingInfo = std::make_shared<ModelLoadingInfoFromQRCodeContents>(contents);
      record->storedData = {dataMode, result.bytes, result.eci};
      qrCodeTrackingDatas.emplace(contents, record);
      recordOrder_.push_back(record);
      Raise(OnQRCodeDetected, record->modelLoadingInfo, record->id);
    }
    // Codes already measured need no more rays.
    if (record->phase != QRCodeTrackingPhase::Detected) continue;

    // The view saved before the decode must be used here, as the points belong to that frame and
    // not to where the camera is now.
    record->positioner.Push(projection, result.positions, cameraPosition, cameraRotation, imageSize);
    std::optional<QRCodePosition> position = co_await record->positioner.EstimatePosition();
    if (!self) co_return;
    // Too few views so far, or no finite estimate: the record stays Detected and a later frame
    // tries again.
    if (!position) continue;

    // Set before the encoder's wait; from here the code is no longer measured, even when a step
    // below fails.
    record->phase = QRCodeTrackingPhase::Positioned;
    // Ten pixels a module: version 1 becomes 210 pixels a side. The stored mode, bytes and
    // designator make the drawn modules match the print.
    record->texture = co_await qrCodeEncoder.CreateQRCodeImageTexture(contents.text, contents.qrCodeVerstion,
                                                                      contents.errorCorrectionLevel,
                                                                      contents.maskPattern, 10, record->storedData);
    if (!self) co_return;
    // The measured size is the mean spacing of the finder centres, while the library is given the
    // width of the whole symbol, which is what the drawn texture shows.
    const float width = PrintedWidth(position->size(), contents.qrCodeVerstion);
    // The symbol's centre lies midway between the bottom-left and top-right finder centres.
    const Vector3 centre = (position->finderPosBL + position->finderPosTR) * 0.5f;
    Debug::Log(fmt::format("QR code positioned: \"{}\", measured width {:.4f} m, centre ({:.3f}, {:.3f}, {:.3f})",
                           contents.text, width, centre.x, centre.y, centre.z));
    // Raised before the library is touched, so listeners hear of the position before any tracking
    // event for this id.
    Raise(OnQRCodePositioned, record->modelLoadingInfo, record->id);

    DynamicLibrary* library = dynamicLibrary.get();
    if (!library) throw std::runtime_error("The reference image library is not mutable.");
    Task<AddReferenceImageJobStatus> add = library->AddImage(record->texture, record->id, width);
    // Copied for the callback, which can run after this loop and its locals are gone.
    ModelLoadingInfoPtr info = record->modelLoadingInfo;
    std::string id = record->id;
    // Runs on its own, so neither the other codes of this frame nor the next pass waits for the
    // library's job.
    Forget(AwaitAdded(self, record, std::move(add), [self, info, id] {
      if (QRCodeTracker* tracker = self.get()) tracker->Raise(tracker->OnQRCodeTracked, info, id);
    }));
  }
}

// Binary mode hands DecodeText the file's exact bytes. Failures throw, and ReadMarkerListFile logs
// them with the file's name.
std::string QRCodeTracker::ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return text;
}

// Registers the markers listed in Items/markers.json under the persistent data path. A missing
// file is normal and passes silently; a list that cannot be read or parsed is logged and registers
// nothing.
void QRCodeTracker::ReadMarkerListFile() {
  const fs::path items = fs::path(Paths::persistentDataPath()) / "Items";
  const fs::path file = items / "markers.json";
  std::error_code ec;
  if (!fs::exists(file, ec)) return;

  std::vector<MarkerListEntry> entries;
  try {
    // Measured before reading, so an oversized file is never loaded.
    uintmax_t bytes = fs::file_size(file, ec);
    if (ec) throw std::runtime_error(ec.message());
    if (bytes > MarkerList::kMaxFileBytes)
      throw std::runtime_error(
          fmt::format("the file is {} bytes long, more than the {} allowed", bytes, MarkerList::kMaxFileBytes));
    entries = MarkerList::Parse(MarkerList::DecodeText(ReadText(file.string())));
  } catch (const std::exception& e) {
    Debug::LogError(fmt::format("Failed to read the marker list {}: {}", file.string(), e.what()));
    return;
  }

  for (MarkerListEntry& entry : entries) {
    // One entry that cannot be used is skipped; the others still register.
    const std::string marker = entry.markerURI;
    try {
      // This call may move the strings out of the entry, which is why the warning below uses the
      // copy in `marker`.
      RegisterMarkerListEntry(items, entry);
    } catch (const std::exception& e) {
      Debug::LogWarning(fmt::format("Marker list {}: element {} (\"{}\") skipped: {}", file.string(), entry.element,
                                    marker, e.what()));
    }
  }
}

// An address without a file part goes to the download, which reports its own failures in the log.
// A file part is loaded at once, and its failures throw so that the caller can name the list
// element.
void QRCodeTracker::RegisterMarkerListEntry(const fs::path& items, MarkerListEntry& entry) {
  std::optional<std::string> part = MarkerList::FilePart(entry.markerURI);
  if (!part) {
    Forget(RegisterImageMarker(std::move(entry.modelURI), std::move(entry.markerURI), entry.physicalWidthSize));
    return;
  }
  // A relative part names a file in the Items folder; an absolute one is taken as it stands.
  std::error_code ec;
  const fs::path picture = items / *part;
  if (!fs::is_regular_file(picture, ec))
    throw std::runtime_error("the marker picture " + picture.string() + " does not exist or is no regular file");
  std::shared_ptr<Texture2D> texture = PictureTexture(picture);
  if (!texture)
    throw std::runtime_error("the marker picture " + picture.string() + " is no PNG or JPEG image of at most " +
                             std::to_string(kMaxMarkerPictureSide) + " pixels a side");
  RegisterImageMarkerIntenal(std::move(texture), std::move(entry.modelURI), entry.physicalWidthSize);
}

// Gives false for an address that is not HTTPS or when no picture arrives. True says that the
// picture was fetched, not that tracking has begun.
Task<bool> QRCodeTracker::RegisterImageMarker(std::string modelURL, std::string markerURL, float physicalWidthSize) {
  if (!MarkerList::IsHttps(markerURL)) co_return false;
  Ref<QRCodeTracker> self(this);
  std::shared_ptr<Texture2D> texture;
  // Stands when no downloader is set; the other failures replace it.
  std::string error = "no HTTP client is available";
  if (markerImageDownloader) {
    try {
      Task<std::shared_ptr<Texture2D>> download = markerImageDownloader(markerURL);
      texture = co_await download;
      if (!texture) error = "the response held no picture";
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (!texture) {
    Debug::LogWarning("Failed to download marker image: " + error);
    co_return false;
  }
  // The download may outlast the tracker; then the picture is dropped.
  if (QRCodeTracker* tracker = self.get())
    tracker->RegisterImageMarkerIntenal(std::move(texture), std::move(modelURL), physicalWidthSize);
  co_return true;
}

void QRCodeTracker::RegisterImageMarkerIntenal(std::shared_ptr<Texture2D> texture, std::string modelURI,
                                               float physicalWidthSize) {
  // Written as a negated comparison so that NaN is refused too, which a test for <= 0 would let
  // through.
  if (!(physicalWidthSize > 0) || modelURI.empty()) return;
  StartImageTracking(std::move(modelURI), std::move(texture), NewId("ImageMarker:"), physicalWidthSize);
}

// The width is given, so nothing has to be measured and both events follow at once. They are
// raised before the moves below hand info and id to the task, which uses the same id for the
// tracked event.
void QRCodeTracker::StartImageTracking(std::string modelURI, std::shared_ptr<Texture2D> texture, std::string id,
                                       float pictureSize) {
  ModelLoadingInfoPtr info = std::make_shared<ModelLoadingInfo>(std::move(modelURI));
  Raise(OnQRCodeDetected, info, id);
  Raise(OnQRCodePositioned, info, id);
  Forget(RunImageTracking(std::move(info), std::move(texture), std::move(id), pictureSize));
}

// Its arguments are held by value, as they must last through the delay and the library's job.
Task<void> QRCodeTracker::RunImageTracking(ModelLoadingInfoPtr info, std::shared_ptr<Texture2D> texture, std::string id,
                                           float pictureSize) {
  Ref<QRCodeTracker> self(this);
  co_await Delay(kImageMarkerAddDelaySeconds);
  if (!self) co_return;
  // Looked up after the delay, so a library set in the meantime is the one used.
  DynamicLibrary* library = dynamicLibrary.get();
  if (!library) throw std::runtime_error("The reference image library is not mutable.");
  Task<AddReferenceImageJobStatus> add = library->AddImage(std::move(texture), id, pictureSize);
  co_await add;
  // Tested once more, because the tracker can go away while the job runs.
  if (QRCodeTracker* tracker = self.get()) tracker->Raise(tracker->OnQRCodeTracked, info, id);
}

}  // namespace quillora
