#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Task.h"
#include "src/arview/ARCameraImageContainer.h"
#include "src/markers/DynamicLibrary.h"
#include "src/markers/IModelLoadingInfo.h"
#include "src/markers/MarkerList.h"
#include "src/markers/QRCodeDecoder.h"
#include "src/markers/QRCodeEncoder.h"
#include "src/markers/QRCodePositioner.h"

namespace quillora {

enum class QRCodeTrackingPhase { NotDetected = 0, Detected = 1, Positioned = 2, Tracking = 3 };

// One distinct code: its id (also its reference-image name), where it stands, its measurements and re-drawn
// symbol. Records live for the app's life.
class QRCodeTrackingData {
 public:
  std::string id;
  QRCodeTrackingPhase phase = QRCodeTrackingPhase::Detected;
  QRCodePositioner positioner;
  std::shared_ptr<engine::Texture2D> texture;
  std::shared_ptr<ModelLoadingInfoFromQRCodeContents> modelLoadingInfo;
  // What the print stores, as first read: the redraw writes the same bits.
  QRCodeEncoder::StoredData storedData;
};

// Finds QR codes in the AR camera image, measures each one's printed width from several views, draws it again
// and adds it to the run-time image library, so that the platform's image tracking follows it from then on.
// Also registers the image markers of the marker list file and of the marker form. One pass at a time; all
// state and events belong to the main thread.
class QRCodeTracker : public engine::Behaviour {
 public:
  using TrackingEvent = engine::Event<ModelLoadingInfoPtr, std::string>;
  // A picture download for RegisterImageMarker: a CPU-readable texture, or a failure whose message is the
  // request's error text. Set by the scene; without one every download fails.
  using TextureDownloader = std::function<engine::Task<std::shared_ptr<engine::Texture2D>>(std::string url)>;

  engine::Ref<ARCameraImageContainer> arCameraImageContainer;
  engine::Ref<DynamicLibrary> dynamicLibrary;
  QRCodeDecoder qrCodeDecoder;
  QRCodeEncoder qrCodeEncoder;
  engine::SharedTask<void> TrackQRCodeTask;
  TextureDownloader markerImageDownloader;

  TrackingEvent OnQRCodeDetected;
  TrackingEvent OnQRCodePositioned;
  TrackingEvent OnQRCodeTracked;

  using TrackingDatas = std::unordered_map<QRCodeContents, std::shared_ptr<QRCodeTrackingData>>;
  const TrackingDatas& GetTrackingDatas() const { return qrCodeTrackingDatas; }
  // Records in the order the codes were first seen (the map has none of its own).
  const std::vector<std::shared_ptr<QRCodeTrackingData>>& GetTrackingDatasInOrder() const { return recordOrder_; }

  // One tracking pass over the current camera image.
  engine::Task<void> TrackQRCode();

  // Printed symbol width from the mean finder-centre distance of a version-V symbol.
  static float PrintedWidth(float size, int version);

  // The marker list file and image markers.
  static std::string ReadText(const std::string& path);
  engine::Task<bool> RegisterImageMarker(std::string modelURL, std::string markerURL, float physicalWidthSize);
  void RegisterImageMarkerIntenal(std::shared_ptr<engine::Texture2D> texture, std::string modelURI,
                                  float physicalWidthSize);
  void StartImageTracking(std::string modelURI, std::shared_ptr<engine::Texture2D> texture, std::string id,
                          float pictureSize);
  // Reads "Items/markers.json" in the persistent data folder and registers its markers.
  void ReadMarkerListFile();

  void Start() override;
  void Update() override;

 private:
  engine::Task<void> RunImageTracking(ModelLoadingInfoPtr info, std::shared_ptr<engine::Texture2D> texture,
                                      std::string id, float pictureSize);
  void Raise(TrackingEvent& event, const ModelLoadingInfoPtr& info, const std::string& id);
  // Throws with the reason when the entry's picture cannot be used.
  void RegisterMarkerListEntry(const std::filesystem::path& items, MarkerListEntry& entry);

  TrackingDatas qrCodeTrackingDatas;
  std::vector<std::shared_ptr<QRCodeTrackingData>> recordOrder_;
  // The camera image the last pass decoded: a frame the platform has not renewed is not decoded again.
  std::optional<double> lastImageTimestamp_;
  bool markerListRead_ = false;
};

}  // namespace quillora
