/*
 * Keeps one wrapper per platform image from its added report to its removed report and passes its
 * start and finish to one of two handlers. Names announced by the tracker are collected first, and
 * the handler is chosen from them when an image is added. The start is held back until the image's
 * first update, with addedImages listing those still waiting. Added, updated and removed images
 * are processed in that order, so an image both added and updated in one report starts within that
 * call.
 */
#include "src/markers/MyTrackedImageInfoManager.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace quillora {

using namespace engine;

void MyTrackedImageInfoManager::Awake() {
  // Replaces whatever the field held, and must happen before OnEnable, which subscribes through
  // it.
  trackedImageManager = GetComponent<ARTrackedImageManager>();
  trackingTypeDic[characterMarkerName] = TrackingImageType::CharacterMarker;
}

void MyTrackedImageInfoManager::OnEnable() {
  if (ARTrackedImageManager* manager = trackedImageManager.get()) {
    platformToken_ = manager->trackedImagesChanged.Add(
        [this](const ARTrackedImagesChangedEventArgs& args) { OnTrackedImagesChanged(args); });
    // Remembers the object actually subscribed to, so OnDisable removes the token from that one
    // even if the public field has been changed since.
    subscribedManager_ = manager;
  }
  if (QRCodeTracker* tracker = qrCodeTracker.get()) {
    trackerToken_ = tracker->OnQRCodePositioned.Add(this, &MyTrackedImageInfoManager::OnQRCodePositioned);
    subscribedTracker_ = tracker;
  }
}

void MyTrackedImageInfoManager::OnDisable() {
  if (ARTrackedImageManager* manager = subscribedManager_.get()) manager->trackedImagesChanged.Remove(platformToken_);
  if (QRCodeTracker* tracker = subscribedTracker_.get()) tracker->OnQRCodePositioned.Remove(trackerToken_);
  subscribedManager_.reset();
  subscribedTracker_.reset();
  platformToken_ = trackerToken_ = 0;
}

void MyTrackedImageInfoManager::OnQRCodePositioned(ModelLoadingInfoPtr, std::string trackerId) {
  // The kind stored is QRCode for every announced id. An announcement must come before the image
  // is added, since later ones do not reroute a wrapper. Repeating an id just rewrites its entry.
  trackingTypeDic[std::move(trackerId)] = TrackingImageType::QRCode;
}

std::shared_ptr<ManagedTrackedImage> MyTrackedImageInfoManager::GetManagedTrackedImage(ARTrackedImage* image) const {
  auto it = trackedImageDic.find(image);
  return it != trackedImageDic.end() ? it->second : nullptr;
}

void MyTrackedImageInfoManager::Route(ManagedTrackedImage& image, const Ref<ITrackedImageHandler>& handler) {
  // The handler is looked up at each call: a handler destroyed meanwhile is skipped, not called.
  image.OnStartTrackingAction.Add([handler](ManagedTrackedImagePtr wrapper, const XRReferenceImage& reference) {
    if (ITrackedImageHandler* h = handler.get()) h->OnStartTracking(std::move(wrapper), reference);
  });
  image.OnFinishTrackingAction.Add([handler](ManagedTrackedImagePtr wrapper) {
    if (ITrackedImageHandler* h = handler.get()) h->OnFinishTracking(std::move(wrapper));
  });
}

void MyTrackedImageInfoManager::OnTrackedImagesChanged(const ARTrackedImagesChangedEventArgs& eventArgs) {
  // One time is taken for the whole report, so its images share the same timestamp.
  const float timestamp = static_cast<float>(Time::realtimeSinceStartup());

  for (ARTrackedImage* image : eventArgs.added) {
    if (!image) continue;
    auto wrapper = std::make_shared<ManagedTrackedImage>(image, timestamp);
    auto type = trackingTypeDic.find(image->referenceImage().name());
    // A name that was not announced falls through to the character-marker handler.
    const bool isCode = type != trackingTypeDic.end() && type->second == TrackingImageType::QRCode;
    Route(*wrapper, isCode ? qrModelLoaderMarkerImageManager : characterMarkerImageManager);
    trackedImageDic[image] = std::move(wrapper);
    addedImages.push_back(image);
  }

  for (ARTrackedImage* image : eventArgs.updated) {
    auto it = image ? trackedImageDic.find(image) : trackedImageDic.end();
    if (it == trackedImageDic.end()) {
      Debug::LogError("Tracked Image [" + (image ? image->referenceImage().name() : std::string()) +
                      "] is not contained in dictionary.");
      continue;
    }
    // This copy keeps the wrapper alive while handlers run, whatever happens to the dictionary
    // entry.
    std::shared_ptr<ManagedTrackedImage> wrapper = it->second;
    wrapper->OnUpdate(timestamp);
    if (auto added = std::find(addedImages.begin(), addedImages.end(), image); added != addedImages.end()) {
      // Taken off the waiting list before the handlers run, so later updates only move the
      // timestamp and the start is not announced twice.
      addedImages.erase(added);
      wrapper->InitializeTracking();
    }
  }

  for (ARTrackedImage* image : eventArgs.removed) {
    auto it = image ? trackedImageDic.find(image) : trackedImageDic.end();
    if (it == trackedImageDic.end()) {
      Debug::LogError("Tracked Image [" + (image ? image->referenceImage().name() : std::string()) +
                      "] is not contained in dictionary.");
      continue;
    }
    std::shared_ptr<ManagedTrackedImage> wrapper = it->second;
    if (auto added = std::find(addedImages.begin(), addedImages.end(), image); added != addedImages.end()) {
      // Removed before its first update, so no start was handed over and no finish may be.
      addedImages.erase(added);
    } else {
      wrapper->OnFinishTracking();
    }
    // Erased after the finish event, so GetManagedTrackedImage still finds the wrapper while
    // finish handlers run.
    trackedImageDic.erase(image);
  }
}

}  // namespace quillora
