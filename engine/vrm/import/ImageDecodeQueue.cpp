/*
 * Shares picture decoding between a pool thread and the importing thread. Both run Work, which
 * claims items through an atomic counter, so each result and error slot has a single writer;
 * done_, guarded by the mutex, tells when all are settled.
 */
#include "engine/vrm/import/ImageDecodeQueue.h"

#include <fmt/format.h>

#include "engine/tasks/ThreadPool.h"

namespace engine::vrm::import {

ImageDecodeQueue::ImageDecodeQueue(std::shared_ptr<const void> owner, std::vector<Item> items, ImageLimits limits,
                                   bool mipmaps)
    : owner_(std::move(owner)),
      items_(std::move(items)),
      limits_(limits),
      mipmaps_(mipmaps),
      results_(items_.size()),
      errors_(items_.size()) {}

void ImageDecodeQueue::StartHelper(const std::shared_ptr<ImageDecodeQueue>& queue) {
  if (queue->items_.size() < 2) return;  // the import's worker takes a lone picture sooner than a helper wakes
  // The captured pointer keeps the queue alive for a helper that starts after the import has
  // ended.
  ThreadPool::Post([queue] { queue->Work(); });
}

void ImageDecodeQueue::Work() {
  for (;;) {
    const size_t k = next_.fetch_add(1);
    if (k >= items_.size()) return;
    if (!drained_.load()) {
      try {
        results_[k] =
            DecodeImageToTexture(items_[k].bytes, fmt::format("image {}", items_[k].image), limits_, mipmaps_);
      } catch (...) {
        errors_[k] = std::current_exception();
      }
    }
    // Failed and skipped items count as well, or WaitForAll would never return. The lock also
    // makes the slot written above visible to the waiting thread.
    const std::lock_guard lock(mutex_);
    if (++done_ == items_.size()) cv_.notify_all();
  }
}

void ImageDecodeQueue::WaitForAll() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return done_ == items_.size(); });
}

std::map<int, DecodedImage> ImageDecodeQueue::Finish() {
  Work();
  WaitForAll();
  for (const auto& e : errors_)
    if (e) std::rethrow_exception(e);
  std::map<int, DecodedImage> out;
  for (size_t k = 0; k < items_.size(); ++k) out.emplace(items_[k].image, std::move(results_[k]));
  return out;
}

void ImageDecodeQueue::Drain() {
  drained_.store(true);
  Work();
  WaitForAll();
  std::vector<DecodedImage>().swap(results_);  // no thread writes them any more
}

}  // namespace engine::vrm::import
