#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/vrm/GltfImage.h"

namespace engine::vrm::import {

// A small model's pictures, decoded by whichever of two threads comes for each first: a helper on the worker pool,
// started as soon as the pictures' bytes are known, and the import's own worker once its other steps are done. That
// worker never waits for the helper to start (on a busy machine it may start late or not before the end): it takes
// what is left and waits only for the picture the helper has in hand.
class ImageDecodeQueue {
 public:
  struct Item {
    int image = -1;
    std::span<const uint8_t> bytes;
  };
  // `owner` keeps the items' bytes alive for as long as the helper may read them.
  ImageDecodeQueue(std::shared_ptr<const void> owner, std::vector<Item> items, ImageLimits limits, bool mipmaps);
  ImageDecodeQueue(const ImageDecodeQueue&) = delete;
  ImageDecodeQueue& operator=(const ImageDecodeQueue&) = delete;

  // Posts the helper to the worker pool.
  static void StartHelper(const std::shared_ptr<ImageDecodeQueue>& queue);
  // Decodes what is left on the calling thread, waits for the rest, and gives every picture by image index. Throws the
  // failure of the first item that failed.
  std::map<int, DecodedImage> Finish();
  // Takes nothing more, waits for the picture in hand and lets every decoded one go: after it nothing reads the bytes
  // and no texture of the queue is left.
  void Drain();

 private:
  // Takes items until none are left (decoding them unless drained).
  void Work();
  void WaitForAll();

  std::shared_ptr<const void> owner_;
  std::vector<Item> items_;
  ImageLimits limits_;
  bool mipmaps_;
  std::vector<DecodedImage> results_;
  std::vector<std::exception_ptr> errors_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> drained_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  size_t done_ = 0;
};

}  // namespace engine::vrm::import
